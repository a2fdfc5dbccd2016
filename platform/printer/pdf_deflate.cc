#include "platform/printer/pdf_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>

namespace eoc::platform {
namespace {

// A thread's compressor, kept from one stream to the next: setting one up
// takes a quarter of a megabyte, which a small stream would pay for again
// each time.
class Compressor {
 public:
  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (ready_) deflateEnd(&z_);
  }

  bool Compress(std::string_view data, int level, std::string& out) {
    if (!ready_) {
      z_ = z_stream{};
      if (deflateInit(&z_, level) != Z_OK) return false;
      ready_ = true;
      level_ = level;
    } else if (deflateReset(&z_) != Z_OK) {
      return false;
    }
    // Another level on the same memory: before any input, a change of
    // level takes effect at once.
    if (level != level_) {
      if (deflateParams(&z_, level, Z_DEFAULT_STRATEGY) != Z_OK) return false;
      level_ = level;
    }
    out.resize(deflateBound(&z_, static_cast<uLong>(data.size())));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = static_cast<uInt>(out.size());
    // With deflateBound's room, one call finishes the stream.
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(z_.total_out);
    return true;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  int level_ = 0;
};

// A thread's libdeflate compressors, one a level, kept like zlib's.
class Compressors {
 public:
  Compressors() = default;
  Compressors(const Compressors&) = delete;
  Compressors& operator=(const Compressors&) = delete;
  ~Compressors() {
    for (libdeflate_compressor* c : by_level_)
      if (c) libdeflate_free_compressor(c);
  }

  bool Compress(std::string_view data, int level, std::string& out) {
    if (level < 1 || level > 9) level = 6;
    libdeflate_compressor*& c = by_level_[static_cast<std::size_t>(level)];
    if (!c) c = libdeflate_alloc_compressor(level);
    if (!c) return false;
    out.resize(libdeflate_zlib_compress_bound(c, data.size()));
    const std::size_t n =
        libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
    if (n == 0) return false;
    out.resize(n);
    return true;
  }

 private:
  std::array<libdeflate_compressor*, 10> by_level_{};
};

}  // namespace

bool Deflate(std::string_view data, int level, std::string& out) {
  thread_local Compressors compressors;
  if (compressors.Compress(data, level, out)) return true;
  out.clear();
  return false;
}

bool DeflateWithZlib(std::string_view data, int level, std::string& out) {
  thread_local Compressor compressor;
  if (compressor.Compress(data, level, out)) return true;
  out.clear();
  return false;
}

}  // namespace eoc::platform

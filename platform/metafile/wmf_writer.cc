// WriteMetafile: a page as a placeable Windows metafile.
//
// The page is drawn in logical units of one thousandth of an inch: an
// anisotropic mapping whose window is the paper size, transparent text
// background, text aligned at its top-left corner. Object table: the pen in
// one slot and the current font in another; a font is created only when it
// differs from the one selected, and the old one is deleted after the new
// one is selected, so the table never holds more than three objects.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "platform/metafile/page.h"
#include "platform/metafile/wmf_format.h"

namespace eoc::platform {
namespace {

bool FitsInt16(std::int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Appends records to a little-endian byte buffer, keeping the size of the
// largest record for the header. The buffer grows by doubling and is written
// through a pointer, not byte by byte through the vector.
class RecordBuffer {
 public:
  explicit RecordBuffer(std::size_t capacity = 64) : bytes_(capacity) {}
  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }
  // The bytes written, the buffer given up.
  std::vector<std::uint8_t> Take() {
    bytes_.resize(size_);
    size_ = 0;
    return std::move(bytes_);
  }
  std::uint32_t max_record_words() const { return max_record_words_; }

  void U16(std::uint16_t v) {
    std::uint8_t* p = Room(2);
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  void I16(int v) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U8(std::uint8_t v) { *Room(1) = v; }
  void Append(const std::uint8_t* p, std::size_t n) {
    if (n > 0) std::memcpy(Room(n), p, n);
  }
  void Skip(std::size_t n) { Room(n); }
  void PadToWord() {
    if (size_ % 2 != 0) U8(0);
  }

  void Begin(std::uint16_t function) {
    start_ = size_;
    U32(0);  // size, patched by End
    U16(function);
  }
  void End() {
    PadToWord();
    const auto words = static_cast<std::uint32_t>((size_ - start_) / 2);
    for (int i = 0; i < 4; ++i) bytes_[start_ + i] = static_cast<std::uint8_t>(words >> (8 * i));
    max_record_words_ = std::max(max_record_words_, words);
  }

  // Records of a few 16-bit parameters, given in file order.
  void Record(std::uint16_t function, std::initializer_list<int> params) {
    Begin(function);
    for (int p : params) I16(p);
    End();
  }

 private:
  // `n` bytes more at the end of what is written.
  std::uint8_t* Room(std::size_t n) {
    if (size_ + n > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), size_ + n));
    std::uint8_t* p = bytes_.data() + size_;
    size_ += n;
    return p;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::size_t start_ = 0;
  std::uint32_t max_record_words_ = 0;
};

// Slots of the object table, filled lowest free first as a player does.
class ObjectSlots {
 public:
  int Create() {
    auto it = std::find(used_.begin(), used_.end(), false);
    const int index = static_cast<int>(it - used_.begin());
    if (it == used_.end()) {
      used_.push_back(true);
    } else {
      *it = true;
    }
    return index;
  }
  void Delete(int index) { used_[index] = false; }
  int count() const { return static_cast<int>(used_.size()); }

 private:
  std::vector<bool> used_;
};

Status CheckPage(const PageDrawing& page) {
  auto point = [](std::int64_t x, std::int64_t y) { return FitsInt16(x) && FitsInt16(y); };
  if (page.width <= 0 || page.height <= 0 || !point(page.width, page.height)) {
    return Status::InvalidInput("tama\xF1o de p\xE1gina fuera de rango");
  }
  for (const DrawText& t : page.texts) {
    if (!point(t.x, t.y)) return Status::InvalidInput("posici\xF3n de texto fuera de rango");
    if (t.text.size() > static_cast<std::size_t>(INT16_MAX))
      return Status::InvalidInput("texto demasiado largo");
    if (t.font.size_pt <= 0 || t.font.size_pt > 1000)
      return Status::InvalidInput("tama\xF1o de fuente fuera de rango");
    if (t.font.weight < 0 || t.font.weight > 1000)
      return Status::InvalidInput("grosor de fuente fuera de rango");
  }
  for (const DrawLine& l : page.lines) {
    if (!point(l.x1, l.y1) || !point(l.x2, l.y2))
      return Status::InvalidInput("l\xEDnea fuera de rango");
  }
  for (const DrawImage& im : page.images) {
    if (!point(im.x, im.y) || !point(im.w, im.h))
      return Status::InvalidInput("lugar de imagen fuera de rango");
    if (im.pixel_w <= 0 || im.pixel_h <= 0 || !point(im.pixel_w, im.pixel_h)) {
      return Status::InvalidInput("tama\xF1o en p\xEDxeles de la imagen fuera de rango");
    }
    const std::int64_t expected = wmf::DibStride(im.pixel_w) * im.pixel_h;
    if (static_cast<std::int64_t>(im.bgr.size()) != expected) {
      return Status::InvalidInput("los p\xEDxeles de la imagen no corresponden a su tama\xF1o");
    }
  }
  return Status::Ok();
}

void WriteFont(RecordBuffer& out, const PageFont& f) {
  out.Begin(wmf::kCreateFontIndirect);
  out.I16(wmf::FontHeight(f.size_pt));
  out.I16(0);  // width: from the aspect ratio
  out.I16(0);  // escapement
  out.I16(0);  // orientation
  out.I16(f.weight);
  out.U8(f.italic ? 1 : 0);
  out.U8(f.underline ? 1 : 0);
  out.U8(0);  // strike-out
  out.U8(0);  // ANSI character set: the texts are Windows-1252
  out.U8(0);  // output precision: default
  out.U8(0);  // clip precision: default
  out.U8(0);  // quality: default
  out.U8(0);  // pitch and family: default
  std::uint8_t face[wmf::kFaceNameBytes] = {};
  const std::size_t n = std::min<std::size_t>(f.typeface.size(), wmf::kFaceNameBytes - 1);
  std::copy_n(f.typeface.begin(), n, face);
  out.Append(face, sizeof face);
  out.End();
}

void WriteImage(RecordBuffer& out, const DrawImage& im) {
  out.Begin(wmf::kStretchDib);
  out.U32(wmf::kSrcCopy);
  out.U16(wmf::kDibRgbColors);
  out.I16(im.pixel_h);  // source rectangle: the whole bitmap
  out.I16(im.pixel_w);
  out.I16(0);
  out.I16(0);
  out.I16(im.h);  // destination rectangle
  out.I16(im.w);
  out.I16(im.y);
  out.I16(im.x);
  out.U32(wmf::kBitmapInfoHeaderBytes);
  out.I32(im.pixel_w);
  out.I32(im.pixel_h);  // positive: rows bottom-up
  out.U16(1);           // planes
  out.U16(24);          // bits per pixel
  out.U32(0);           // no compression
  out.U32(static_cast<std::uint32_t>(im.bgr.size()));
  out.I32(0);  // pixels per metre: unknown
  out.I32(0);
  out.U32(0);  // no colour table
  out.U32(0);
  out.Append(im.bgr.data(), im.bgr.size());
  out.End();
}

// Room for the headers in front of the records, filled in at the end, and
// for the records of a page of a few hundred texts without growing.
constexpr std::size_t kFrontBytes = wmf::kPlaceableBytes + wmf::kHeaderBytes;
constexpr std::size_t kPageBytes = 16 * 1024;

std::vector<std::uint8_t> Encode(const PageDrawing& page) {
  RecordBuffer out(kPageBytes);
  out.Skip(kFrontBytes);
  ObjectSlots slots;

  out.Record(wmf::kSetMapMode, {wmf::kMapAnisotropic});
  out.Record(wmf::kSetWindowOrg, {0, 0});
  out.Record(wmf::kSetWindowExt, {page.height, page.width});
  out.Record(wmf::kSetBkMode, {wmf::kBkTransparent});
  out.Record(wmf::kSetTextAlign, {wmf::kAlignTopLeft});

  for (const DrawImage& im : page.images) WriteImage(out, im);

  if (!page.lines.empty()) {
    out.Begin(wmf::kCreatePenIndirect);
    out.U16(wmf::kPenSolid);
    out.I16(wmf::kPenWidth);
    out.I16(0);
    out.U32(0);  // black
    out.End();
    out.Record(wmf::kSelectObject, {slots.Create()});
    for (const DrawLine& l : page.lines) {
      out.Record(wmf::kMoveTo, {l.y1, l.x1});
      out.Record(wmf::kLineTo, {l.y2, l.x2});
    }
  }

  std::optional<PageFont> selected;
  int selected_slot = -1;
  for (const DrawText& t : page.texts) {
    if (!selected || !(*selected == t.font)) {
      WriteFont(out, t.font);
      const int slot = slots.Create();
      out.Record(wmf::kSelectObject, {slot});
      if (selected_slot >= 0) {
        out.Record(wmf::kDeleteObject, {selected_slot});
        slots.Delete(selected_slot);
      }
      selected = t.font;
      selected_slot = slot;
    }
    out.Begin(wmf::kTextOut);
    out.I16(static_cast<int>(t.text.size()));
    out.Append(reinterpret_cast<const std::uint8_t*>(t.text.data()), t.text.size());
    out.PadToWord();
    out.I16(t.y);
    out.I16(t.x);
    out.End();
  }

  out.Begin(wmf::kEof);
  out.End();

  // Both headers go in front of the records, in the room kept for them.
  RecordBuffer head;
  head.U32(wmf::kPlaceableKey);
  head.U16(0);  // handle
  head.I16(0);  // bounding box: the paper
  head.I16(0);
  head.I16(page.width);
  head.I16(page.height);
  head.U16(wmf::kUnitsPerInch);
  head.U32(0);  // reserved
  std::uint16_t checksum = 0;
  for (int i = 0; i < 10; ++i) {
    checksum ^= static_cast<std::uint16_t>(head.data()[2 * i] | head.data()[2 * i + 1] << 8);
  }
  head.U16(checksum);

  const auto total_words = static_cast<std::uint32_t>((out.size() - wmf::kPlaceableBytes) / 2);
  head.U16(1);  // memory metafile
  head.U16(wmf::kHeaderWords);
  head.U16(wmf::kVersion3);
  head.U32(total_words);
  head.U16(static_cast<std::uint16_t>(slots.count()));
  head.U32(out.max_record_words());
  head.U16(0);  // no members

  std::memcpy(out.data(), head.data(), head.size());
  return out.Take();
}

}  // namespace

Status EncodeMetafile(const PageDrawing& page, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (Status s = CheckPage(page); !s.ok()) return s;
  bytes = Encode(page);
  return Status::Ok();
}

Status WriteMetafile(const PageDrawing& page, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (Status encoded = EncodeMetafile(page, bytes); !encoded.ok())
    return Status::InvalidInput("imagen de p\xE1gina " + path + ": " + encoded.message());
  AtomicFile out(AtomicFile::kWorkFile);
  Status s = out.Begin(path);
  if (s.ok())
    s = out.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (s.ok()) s = out.Commit();
  // A limit reached is told as it is, naming the file and the limit.
  if (s.code() == StatusCode::kLimitReached) return s;
  return s.Prefixed("imagen de página " + path + ": ");
}

}  // namespace eoc::platform

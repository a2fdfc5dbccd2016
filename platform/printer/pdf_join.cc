/*
 * Concatenates the objects of several PDFs into one file, giving them new numbers so that those of
 * different parts do not collide. For each part in turn, ReadPart takes the object positions and
 * page list from the cross-reference table, then JoinPdfParts copies the objects through Output
 * and notes where each one lands. The page tree, cross-reference table and trailer come last,
 * because they need the numbers and offsets gathered during the copying. Parts are read by
 * absolute position and their descriptors are never closed here.
 */
#include "platform/printer/pdf_join.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eoc::platform {
namespace {

// The objects numbered the same in every part; the joined file has its own.
constexpr long kInfo = 1, kCatalog = 2, kPageTree = 3, kFirstShared = 4;

// Reads exactly `size` bytes or fails. pread may return fewer than asked, hence the loop; an error
// and the end of the file both count as failure, and `out` is then only partly filled.
bool ReadAt(int fd, long offset, std::size_t size, std::string& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One part: where each of its objects starts, in the order of the file.
struct Part {
  // Borrowed from the caller, who must keep it open until the join is over.
  int fd = -1;
  long size = 0;  // objects 0 .. size-1
  // Offset and number of each object, the table's offset last; a part
  // stays below 2 GiB, so 32 bits hold them.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> objects;
  // An end of 0 means the object was not found, since no object can end at the start of a file.
  long info_start = 0, info_end = 0;  // the document information
  std::vector<long> kids;             // its pages' object numbers, in order
  // With a first part of size 10 (objects 4 to 9), the second part gets 6, so its object 4 becomes
  // 10.
  long renumber = 0;                  // added to its object numbers >= kFirstShared
};

// The number of objects the trailer of `fd` gives; 0 when it cannot be read.
long TrailerSize(int fd) {
  const off_t length = ::lseek(fd, 0, SEEK_END);
  std::string tail;
  const long tail_at = std::max<long>(0, static_cast<long>(length) - 256);
  if (length <= 0 || !ReadAt(fd, tail_at, static_cast<std::size_t>(length - tail_at), tail))
    return 0;
  // The last match is taken, as the trailer ends the file; 6 is the length of the text searched
  // for.
  const std::size_t size = tail.rfind("/Size ");
  return size == std::string::npos ? 0 : std::strtol(tail.c_str() + size + 6, nullptr, 10);
}

// The cross-reference table of `fd`, and the page tree's list of pages.
bool ReadPart(int fd, Part& p) {
  p.fd = fd;
  const off_t length = ::lseek(fd, 0, SEEK_END);
  if (length < 64) return false;
  std::string text;
  const long tail_at = std::max<long>(0, static_cast<long>(length) - 256);
  if (!ReadAt(fd, tail_at, static_cast<std::size_t>(length - tail_at), text)) return false;
  const std::size_t sx = text.rfind("startxref");
  if (sx == std::string::npos) return false;
  const long xref = std::strtol(text.c_str() + sx + 9, nullptr, 10);
  if (xref <= 0 || xref >= length || length > 0x7fffffff || !ReadAt(fd, xref, 64, text))
    return false;
  long first = -1;
  // The table must be one section starting at object 0, and must hold at least one object beyond
  // the shared ones.
  if (std::sscanf(text.c_str(), "xref\n%ld %ld", &first, &p.size) != 2 || first != 0 ||
      p.size <= kFirstShared)
    return false;
  // The table's entries, 20 bytes each, a block at a time.
  long at =
      xref + static_cast<long>(text.find('\n', text.find('\n') + 1) + 1);  // after "xref\n0 N\n"
  p.objects.clear();
  p.objects.reserve(static_cast<std::size_t>(p.size));
  constexpr long kBlock = 4096;
  for (long n = 0; n < p.size; n += kBlock) {
    const long count = std::min(kBlock, p.size - n);
    if (!ReadAt(fd, at + n * 20, static_cast<std::size_t>(count) * 20, text)) return false;
    for (long i = 0; i < count; ++i) {
      const char* entry = text.c_str() + i * 20;
      // An entry is ten digits, a space, five digits, a space and then the letter at index 17: n
      // for an object in use, f for a free one.
      if (n + i == 0 || entry[17] != 'n') continue;  // a number never used
      p.objects.emplace_back(static_cast<std::uint32_t>(std::strtol(entry, nullptr, 10)),
                             static_cast<std::uint32_t>(n + i));
    }
  }
  // The table's own offset closes the list, so that every object, the last one included, ends
  // where the next entry starts.
  p.objects.emplace_back(static_cast<std::uint32_t>(xref), 0);
  std::sort(p.objects.begin(), p.objects.end());
  // After sorting, the table must still come last; an object placed beyond it would have no known
  // end.
  if (p.objects.back().first != xref) return false;
  long tree_start = 0, tree_end = 0;
  for (std::size_t i = 0; i + 1 < p.objects.size(); ++i) {
    if (p.objects[i].second == kInfo)
      p.info_start = p.objects[i].first, p.info_end = p.objects[i + 1].first;
    if (p.objects[i].second == kPageTree)
      tree_start = p.objects[i].first, tree_end = p.objects[i + 1].first;
  }
  if (p.info_end == 0 || tree_end == 0) return false;
  if (!ReadAt(fd, tree_start, static_cast<std::size_t>(tree_end - tree_start), text)) return false;
  std::size_t k = text.find("/Kids");
  if (k == std::string::npos) return false;
  const std::size_t close = text.find(']', k);
  // Each turn reads one number and skips past its R: "[5 0 R 9 0 R]" gives 5, then 9. The closing
  // bracket yields no number and ends the loop.
  for (k = text.find('[', k) + 1; k < close;) {
    char* after = nullptr;
    const long kid = std::strtol(text.c_str() + k, &after, 10);
    if (after == text.c_str() + k) break;
    p.kids.push_back(kid);
    k = text.find('R', static_cast<std::size_t>(after - text.c_str())) + 1;
  }
  return true;
}

// Numbers 1 to 3 mean the same object in every part and stay as they are, so a page's reference to
// its parent, object 3, reaches the joined page tree.
long Renumbered(const Part& p, long n) { return n < kFirstShared ? n : n + p.renumber; }

// `text` with every reference "N 0 R" renumbered (no stream data in it).
void AppendRenumbered(std::string& out, const Part& p, std::string_view text) {
  // Finds each " 0 R" and walks back over the digits before it: with 6 to add, "/Contents 5 0 R"
  // becomes "/Contents 11 0 R". Text between references is copied unchanged.
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t r = text.find(" 0 R", i);
    if (r == std::string_view::npos) break;
    std::size_t digits = r;
    while (digits > i && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    out.append(text.substr(i, digits - i));
    if (digits < r) {
      out += std::to_string(Renumbered(
          p, std::strtol(std::string(text.substr(digits, r - digits)).c_str(), nullptr, 10)));
    }
    out += " 0 R";
    i = r + 4;
  }
  out.append(text.substr(i));
}

// The joined file is written in pieces of about this size.
constexpr std::size_t kFlushAt = 128 << 10;

// Collects output and counts it, so offset() gives the position in the file of the next byte
// appended, whether or not the earlier ones have been flushed. Take the offset before appending
// the object it belongs to.
class Output {
 public:
  Output(AtomicFile& file) : file_(file) {}
  long offset() const { return written_ + static_cast<long>(buffer_.size()); }
  std::string& buffer() { return buffer_; }
  bool Flush(bool always = false) {
    if (!always && buffer_.size() < kFlushAt) return true;
    written_ += static_cast<long>(buffer_.size());
    const bool ok = file_.Write(buffer_).ok();
    buffer_.clear();
    return ok;
  }

 private:
  AtomicFile& file_;
  std::string buffer_;
  long written_ = 0;
};

}  // namespace

Status JoinPdfParts(const std::vector<int>& fds, const std::vector<JoinedPage>& pages,
                    AtomicFile& file, const std::string& unwritable) {
  Status unreadable = Status::IoError(unwritable + ": no se pudo leer una parte del PDF");
  // One part's table at a time: of each part only its pages stay.
  std::vector<Part> parts(fds.size());
  // By object number in the joined file, which stays below 2 GiB.
  std::vector<std::uint32_t> offsets(kFirstShared, 0);
  std::size_t objects = kFirstShared;
  // A first pass over the trailers only sizes the reservation; an unreadable one adds nothing
  // here, and the numbering relies on what ReadPart finds.
  for (const int fd : fds)
    objects += static_cast<std::size_t>(std::max(0L, TrailerSize(fd) - kFirstShared));
  offsets.reserve(objects);
  Output out(file);
  out.buffer() = "%PDF-1.4\n%\xC3\xA2\xC3\xA3\n";
  std::string object, dictionary;
  long total = kFirstShared;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    Part& p = parts[i];
    if (!ReadPart(fds[i], p)) return unreadable;
    p.renumber = total - kFirstShared;
    total += p.size - kFirstShared;
    // New slots start at 0, which marks a number without an object: the file begins with the
    // header, so no object can have offset 0.
    offsets.resize(static_cast<std::size_t>(total), 0);
    if (i == 0) {
      if (!ReadAt(p.fd, p.info_start, static_cast<std::size_t>(p.info_end - p.info_start), object))
        return unreadable;
      offsets[kInfo] = static_cast<std::uint32_t>(out.offset());
      out.buffer() += object;
      offsets[kCatalog] = static_cast<std::uint32_t>(out.offset());
      out.buffer() += "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n";
    }
    for (std::size_t o = 0; o + 1 < p.objects.size(); ++o) {
      const long n = static_cast<long>(p.objects[o].second);
      if (n < kFirstShared) continue;
      const long start = static_cast<long>(p.objects[o].first);
      if (!ReadAt(p.fd, start, static_cast<std::size_t>(p.objects[o + 1].first - start), object))
        return unreadable;
      // "N 0 obj" and the dictionary before any stream data are renumbered.
      const std::size_t header = object.find(" 0 obj");
      // Stream data starts after the first dictionary's end and is copied byte for byte, since
      // chance matches inside it would otherwise be altered and its length would no longer hold.
      // An object without a stream is renumbered whole.
      std::size_t data = object.find(">>\nstream\n");
      data = data == std::string::npos ? object.size() : data;
      if (header == std::string::npos || header > data) return unreadable;
      // Checked before the offset is narrowed to 32 bits, which would otherwise record a wrong
      // position.
      if (out.offset() > 0x7fffffff) return Status::IoError(unwritable + ": el PDF pasa de 2 GiB");
      offsets[static_cast<std::size_t>(Renumbered(p, n))] =
          static_cast<std::uint32_t>(out.offset());
      // The new number is written separately because the text from " 0 obj" on holds no reference
      // pattern for the object's own number.
      dictionary = std::to_string(Renumbered(p, n));
      AppendRenumbered(dictionary, p, std::string_view(object).substr(header, data - header));
      out.buffer() += dictionary;
      out.buffer().append(object, data, std::string::npos);
      if (!out.Flush()) return Status::IoError(unwritable);
    }
    p.objects = {};
  }
  // Written after all parts, when every page has its final number; the order of `pages`, not that
  // of the parts, sets the page order.
  offsets[kPageTree] = static_cast<std::uint32_t>(out.offset());
  out.buffer() += "3 0 obj\n<<\n/Type /Pages\n/Kids \n[\n";
  for (const JoinedPage& page : pages) {
    const Part& p = parts[static_cast<std::size_t>(page.part)];
    if (page.index >= static_cast<int>(p.kids.size())) return unreadable;
    out.buffer() +=
        std::to_string(Renumbered(p, p.kids[static_cast<std::size_t>(page.index)])) + " 0 R\n";
    if (!out.Flush()) return Status::IoError(unwritable);
  }
  out.buffer() += "]\n/Count " + std::to_string(pages.size()) +
                  "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n";
  // Taken before the table is appended, as startxref must point at the word xref itself.
  const long xref = out.offset();
  out.buffer() += "xref\n0 " + std::to_string(total) + "\n0000000000 65535 f \n";
  char entry[32];
  for (long n = 1; n < total; ++n) {
    const long offset = static_cast<long>(offsets[static_cast<std::size_t>(n)]);
    // Both forms are exactly 20 bytes long, as readers find an entry by multiplying its number by
    // 20.
    if (offset)
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offset);
    else
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    out.buffer() += entry;
    if (!out.Flush()) return Status::IoError(unwritable);
  }
  out.buffer() += "trailer\n<<\n/Size " + std::to_string(total) +
                  " \n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + std::to_string(xref) +
                  " \n%%EOF\n";
  // Forces out the remainder below the flush size. The file is not committed here; that is left to
  // the caller.
  if (!out.Flush(true)) return Status::IoError(unwritable);
  return Status::Ok();
}

}  // namespace eoc::platform

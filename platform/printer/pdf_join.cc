#include "platform/printer/pdf_join.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eoc::platform {
namespace {

// The objects Qt numbers the same in every file; the joined file has its own.
constexpr long kInfo = 1, kCatalog = 2, kPageTree = 3, kFirstShared = 4;

bool ReadAt(int fd, long offset, std::size_t size, std::string& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One part: where each of its objects starts and ends.
struct Part {
  int fd = -1;
  long size = 0;                  // objects 0 .. size-1
  std::vector<long> start, end;   // by object number
  std::vector<long> kids;         // its pages' object numbers, in order
  long renumber = 0;              // added to its object numbers >= kFirstShared
};

bool ReadPart(int fd, Part& p) {
  p.fd = fd;
  const off_t length = ::lseek(fd, 0, SEEK_END);
  if (length < 64) return false;
  std::string tail;
  const long tail_at = std::max<long>(0, static_cast<long>(length) - 256);
  if (!ReadAt(fd, tail_at, static_cast<std::size_t>(length - tail_at), tail)) return false;
  const std::size_t sx = tail.rfind("startxref");
  if (sx == std::string::npos) return false;
  const long xref = std::strtol(tail.c_str() + sx + 9, nullptr, 10);
  std::string table;
  if (xref <= 0 || xref >= length || !ReadAt(fd, xref, static_cast<std::size_t>(length - xref), table)) return false;
  long first = -1;
  if (std::sscanf(table.c_str(), "xref\n%ld %ld", &first, &p.size) != 2 || first != 0 || p.size <= kFirstShared)
    return false;
  std::size_t at = table.find('\n', table.find('\n') + 1) + 1;  // after "xref\n0 N\n"
  if (at + static_cast<std::size_t>(p.size) * 20 > table.size()) return false;
  p.start.assign(static_cast<std::size_t>(p.size), 0);
  p.end.assign(static_cast<std::size_t>(p.size), 0);
  std::vector<std::pair<long, long>> by_offset;  // offset, object
  for (long n = 0; n < p.size; ++n, at += 20) {
    if (n == 0) continue;
    if (table[at + 17] != 'n') continue;  // a number never used
    p.start[static_cast<std::size_t>(n)] = std::strtol(table.c_str() + at, nullptr, 10);
    by_offset.emplace_back(p.start[static_cast<std::size_t>(n)], n);
  }
  std::sort(by_offset.begin(), by_offset.end());
  if (p.start[kInfo] == 0 || p.start[kPageTree] == 0) return false;
  for (std::size_t i = 0; i < by_offset.size(); ++i)
    p.end[static_cast<std::size_t>(by_offset[i].second)] = i + 1 < by_offset.size() ? by_offset[i + 1].first : xref;
  std::string tree;
  if (!ReadAt(fd, p.start[kPageTree], static_cast<std::size_t>(p.end[kPageTree] - p.start[kPageTree]), tree))
    return false;
  std::size_t k = tree.find("/Kids");
  if (k == std::string::npos) return false;
  const std::size_t close = tree.find(']', k);
  for (k = tree.find('[', k) + 1; k < close;) {
    char* after = nullptr;
    const long kid = std::strtol(tree.c_str() + k, &after, 10);
    if (after == tree.c_str() + k) break;
    p.kids.push_back(kid);
    k = tree.find('R', static_cast<std::size_t>(after - tree.c_str())) + 1;
  }
  return true;
}

long Renumbered(const Part& p, long n) { return n < kFirstShared ? n : n + p.renumber; }

// `text` with every reference "N 0 R" renumbered (no stream data in it).
void AppendRenumbered(std::string& out, const Part& p, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t r = text.find(" 0 R", i);
    if (r == std::string_view::npos) break;
    std::size_t digits = r;
    while (digits > i && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    out.append(text.substr(i, digits - i));
    if (digits < r) {
      out += std::to_string(Renumbered(p, std::strtol(std::string(text.substr(digits, r - digits)).c_str(), nullptr, 10)));
    }
    out += " 0 R";
    i = r + 4;
  }
  out.append(text.substr(i));
}

// Each part names its font subsets with tags of its own choosing ("ABCDEF+"
// before the font's name), which may repeat between parts for different
// subsets: every subset of the joined file gets a tag of its own.
void RetagFontSubset(std::string& object, long& subsets) {
  const std::size_t name = object.find("/FontName /");
  if (name == std::string::npos) return;
  const std::size_t tag = name + 11;
  if (tag + 7 > object.size() || object[tag + 6] != '+') return;
  for (std::size_t i = 0; i < 6; ++i)
    if (object[tag + i] < 'A' || object[tag + i] > 'Z') return;
  long n = subsets++;
  for (std::size_t i = 6; i-- > 0; n /= 26) object[tag + i] = static_cast<char>('A' + n % 26);
}

class Output {
 public:
  Output(AtomicFile& file) : file_(file) {}
  long offset() const { return written_ + static_cast<long>(buffer_.size()); }
  std::string& buffer() { return buffer_; }
  bool Flush(bool always = false) {
    if (!always && buffer_.size() < (1 << 20)) return true;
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

Status JoinPdfParts(const std::vector<int>& fds, const std::vector<JoinedPage>& pages, AtomicFile& file,
                    const std::string& unwritable) {
  const Status unreadable = Status::Error(unwritable + ": no se pudo leer una parte del PDF");
  std::vector<Part> parts(fds.size());
  long total = kFirstShared;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!ReadPart(fds[i], parts[i])) return unreadable;
    parts[i].renumber = total - kFirstShared;
    total += parts[i].size - kFirstShared;
  }
  std::vector<long> offsets(static_cast<std::size_t>(total), 0);
  Output out(file);
  out.buffer() = "%PDF-1.4\n%\xC3\xA2\xC3\xA3\n";
  std::string object;
  const Part& first = parts.front();
  if (!ReadAt(first.fd, first.start[kInfo], static_cast<std::size_t>(first.end[kInfo] - first.start[kInfo]), object))
    return unreadable;
  offsets[kInfo] = out.offset();
  out.buffer() += object;
  offsets[kCatalog] = out.offset();
  out.buffer() += "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n";
  offsets[kPageTree] = out.offset();
  out.buffer() += "3 0 obj\n<<\n/Type /Pages\n/Kids \n[\n";
  for (const JoinedPage& page : pages) {
    const Part& p = parts[static_cast<std::size_t>(page.part)];
    if (page.index >= static_cast<int>(p.kids.size())) return unreadable;
    out.buffer() += std::to_string(Renumbered(p, p.kids[static_cast<std::size_t>(page.index)])) + " 0 R\n";
  }
  out.buffer() += "]\n/Count " + std::to_string(pages.size()) + "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n";
  std::string dictionary;
  long subsets = 0;
  for (const Part& p : parts) {
    for (long n = kFirstShared; n < p.size; ++n) {
      const std::size_t at = static_cast<std::size_t>(n);
      if (p.start[at] == 0) continue;
      if (!ReadAt(p.fd, p.start[at], static_cast<std::size_t>(p.end[at] - p.start[at]), object)) return unreadable;
      // "N 0 obj" and the dictionary before any stream data are renumbered.
      const std::size_t header = object.find(" 0 obj");
      std::size_t data = object.find(">>\nstream\n");
      data = data == std::string::npos ? object.size() : data;
      if (header == std::string::npos || header > data) return unreadable;
      offsets[static_cast<std::size_t>(Renumbered(p, n))] = out.offset();
      dictionary = std::to_string(Renumbered(p, n));
      AppendRenumbered(dictionary, p, std::string_view(object).substr(header, data - header));
      RetagFontSubset(dictionary, subsets);
      out.buffer() += dictionary;
      out.buffer().append(object, data, std::string::npos);
      if (!out.Flush()) return Status::Error(unwritable);
    }
  }
  const long xref = out.offset();
  out.buffer() += "xref\n0 " + std::to_string(total) + "\n0000000000 65535 f \n";
  char entry[32];
  for (long n = 1; n < total; ++n) {
    const long offset = offsets[static_cast<std::size_t>(n)];
    std::snprintf(entry, sizeof entry, offset ? "%010ld 00000 n \n" : "%010ld 65535 f \n", offset);
    out.buffer() += entry;
  }
  out.buffer() += "trailer\n<<\n/Size " + std::to_string(total) + " \n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" +
                  std::to_string(xref) + " \n%%EOF\n";
  if (!out.Flush(true)) return Status::Error(unwritable);
  return Status::Ok();
}

}  // namespace eoc::platform

#include "platform/report/font_metrics.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dictionary/cp1252.h"

namespace eoc::platform {
namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation/";

// The character of a Windows-1252 byte; 0 for the five bytes that name none.
std::uint16_t UnicodeOf1252(int byte) {
  const auto b = static_cast<unsigned char>(byte);
  return IsUndefined1252(b) ? 0 : static_cast<std::uint16_t>(CharOf1252(b));
}

struct Bytes {
  std::vector<std::uint8_t> data;
  bool Has(std::size_t off, std::size_t n) const { return off <= data.size() && n <= data.size() - off; }
  std::uint16_t U16(std::size_t off) const {
    return Has(off, 2) ? static_cast<std::uint16_t>(data[off] << 8 | data[off + 1]) : 0;
  }
  std::int16_t S16(std::size_t off) const { return static_cast<std::int16_t>(U16(off)); }
  std::uint32_t U32(std::size_t off) const {
    return static_cast<std::uint32_t>(U16(off)) << 16 | U16(off + 2);
  }
};

bool ReadFile(const std::string& path, Bytes& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.data.insert(out.data.end(), buf, buf + n);
  std::fclose(f);
  return !out.data.empty();
}

// Offset of a table, 0 when absent.
std::size_t FindTable(const Bytes& b, const char tag[4]) {
  const int count = b.U16(4);
  for (int i = 0; i < count; ++i) {
    const std::size_t rec = 12 + static_cast<std::size_t>(i) * 16;
    if (!b.Has(rec, 16)) return 0;
    if (std::equal(tag, tag + 4, b.data.begin() + static_cast<std::ptrdiff_t>(rec))) {
      const std::size_t off = b.U32(rec + 8);
      return b.Has(off, b.U32(rec + 12)) ? off : 0;
    }
  }
  return 0;
}

// Glyph of a character through a format 4 subtable; 0 (missing glyph) when none.
std::uint16_t GlyphOf(const Bytes& b, std::size_t sub, std::uint16_t ch) {
  const int seg2 = b.U16(sub + 6);
  const std::size_t ends = sub + 14;
  const std::size_t starts = ends + static_cast<std::size_t>(seg2) + 2;
  const std::size_t deltas = starts + static_cast<std::size_t>(seg2);
  const std::size_t ranges = deltas + static_cast<std::size_t>(seg2);
  for (int s = 0; s < seg2; s += 2) {
    const std::size_t i = static_cast<std::size_t>(s);
    if (ch > b.U16(ends + i)) continue;
    const std::uint16_t start = b.U16(starts + i);
    if (ch < start) return 0;
    const std::uint16_t delta = b.U16(deltas + i);
    const std::uint16_t range = b.U16(ranges + i);
    if (range == 0) return static_cast<std::uint16_t>(ch + delta);
    const std::size_t at = ranges + i + range + 2u * (ch - start);
    const std::uint16_t g = b.U16(at);
    return g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
  }
  return 0;
}

bool LoadFace(const std::string& path, FontFace& face) {
  Bytes b;
  if (!ReadFile(path, b)) return false;
  const std::size_t head = FindTable(b, "head");
  const std::size_t hhea = FindTable(b, "hhea");
  const std::size_t cmap = FindTable(b, "cmap");
  const std::size_t hmtx = FindTable(b, "hmtx");
  if (!head || !hhea || !cmap || !hmtx) return false;
  face.units_per_em = b.U16(head + 18);
  if (face.units_per_em <= 0) return false;
  face.ascent = b.S16(hhea + 4);
  face.descent = -b.S16(hhea + 6);
  face.line_gap = b.S16(hhea + 8);
  const int metrics = b.U16(hhea + 34);
  if (metrics == 0) return false;

  // The Unicode BMP subtable: Windows (3, 1) or Unicode (0, *), format 4.
  std::size_t sub = 0;
  const int tables = b.U16(cmap + 2);
  for (int i = 0; i < tables && !sub; ++i) {
    const std::size_t rec = cmap + 4 + static_cast<std::size_t>(i) * 8;
    const int platform = b.U16(rec), encoding = b.U16(rec + 2);
    const std::size_t off = cmap + b.U32(rec + 4);
    if (((platform == 3 && encoding == 1) || platform == 0) && b.U16(off) == 4) sub = off;
  }
  if (!sub) return false;

  for (int byte = 0; byte < 256; ++byte) {
    const std::uint16_t ch = UnicodeOf1252(byte);
    std::uint16_t g = ch ? GlyphOf(b, sub, ch) : 0;
    if (g >= metrics) g = static_cast<std::uint16_t>(metrics - 1);  // shares the last advance
    face.advance[static_cast<std::size_t>(byte)] = b.U16(hmtx + 4u * g);
  }
  face.from_file = true;
  return true;
}

FontFace HalfEmFace() {
  FontFace f;
  f.ascent = 1854;
  f.descent = 434;
  f.line_gap = 67;
  f.advance.fill(1024);
  return f;
}

enum Family { kSans, kSerif, kMono, kFamilies };
constexpr const char* kFamilyFiles[kFamilies] = {"LiberationSans", "LiberationSerif",
                                                 "LiberationMono"};
constexpr const char* kStyleSuffix[4] = {"-Regular.ttf", "-Bold.ttf", "-Italic.ttf",
                                         "-BoldItalic.ttf"};

struct FaceTable {
  FontFace faces[kFamilies][4];
};

const FaceTable& Faces() {
  static const FaceTable* table = [] {
    auto* t = new FaceTable;
    for (int f = 0; f < kFamilies; ++f)
      for (int s = 0; s < 4; ++s) {
        const std::string path = std::string(kFontDir) + kFamilyFiles[f] + kStyleSuffix[s];
        if (!LoadFace(path, t->faces[f][s])) t->faces[f][s] = HalfEmFace();
      }
    return t;
  }();
  return *table;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct FamilyName {
  const char* name;
  Family family;
};
constexpr FamilyName kFamilyNames[] = {
    {"Times New Roman", kSerif}, {"Times", kSerif},           {"Liberation Serif", kSerif},
    {"Courier New", kMono},      {"Courier", kMono},          {"Liberation Mono", kMono},
};

}  // namespace

const FontFace& FindFace(std::string_view typeface, bool bold, bool italic) {
  while (!typeface.empty() && typeface.back() == ' ') typeface.remove_suffix(1);
  Family family = kSans;
  for (const FamilyName& n : kFamilyNames)
    if (SameName(typeface, n.name)) family = n.family;
  return Faces().faces[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

int FontMeasure::TextWidth(std::string_view text) const {
  std::int64_t units = 0;
  for (unsigned char c : text) units += face->advance[c];
  const std::int64_t den = 72LL * face->units_per_em;
  return static_cast<int>((units * size_pt * 1000 + den / 2) / den);
}

int FontMeasure::TextHeight() const {
  const std::int64_t den = 72LL * face->units_per_em;
  return static_cast<int>((static_cast<std::int64_t>(face->ascent + face->descent) * size_pt * 1000 + den / 2) / den);
}

int FontMeasure::LineSpacing() const {
  const std::int64_t den = 72LL * face->units_per_em;
  const std::int64_t units = face->ascent + face->descent + face->line_gap;
  return static_cast<int>((units * size_pt * 1000 + den / 2) / den);
}

}  // namespace eoc::platform

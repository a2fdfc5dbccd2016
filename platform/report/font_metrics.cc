#include "platform/report/font_metrics.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "eoc/host_api/windows1252.h"
#include "eoc/types.h"
#include "platform/report/font_file.h"

namespace eoc::platform {
namespace {

// The character of a Windows-1252 byte; 0 for the five bytes that name none.
std::uint16_t UnicodeOf1252(int byte) {
  const auto b = static_cast<unsigned char>(byte);
  return IsUndefined1252(b) ? 0 : static_cast<std::uint16_t>(CharOf1252(b));
}

// Glyph of a character through a format 4 subtable; 0 (missing glyph) when none.
std::uint16_t GlyphOf(const FontFile& b, std::size_t sub, std::uint16_t ch) {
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

// Font `index` of a TrueType or OpenType file or collection.
bool LoadFace(const std::string& path, int index, FontFace& face) {
  FontFile b;
  if (!b.Load(path, index)) return false;
  const std::size_t head = b.Find("head").offset;
  const std::size_t hhea = b.Find("hhea").offset;
  const std::size_t cmap = b.Find("cmap").offset;
  const std::size_t hmtx = b.Find("hmtx").offset;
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
    const std::uint16_t g = ch ? GlyphOf(b, sub, ch) : 0;
    face.glyph[static_cast<std::size_t>(byte)] = g;
    // Glyphs past the last full metric share its advance.
    const int metric = g < metrics ? g : metrics - 1;
    face.advance[static_cast<std::size_t>(byte)] = b.U16(hmtx + 4u * static_cast<unsigned>(metric));
  }
  face.from_file = true;
  face.file = path;
  face.index = index;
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

// Faces that fontconfig stands in for with a family of the same metrics:
// not missing, though their name differs from the face drawn.
struct MetricAlias {
  const char* asked;
  const char* drawn;
};
// clang-format off
constexpr MetricAlias kMetricAliases[] = {
    {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
    {"Arial", "Arimo"},                   {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},        {"Times New Roman", "Tinos"},
    {"Courier New", "Liberation Mono"},   {"Courier", "Liberation Mono"},
    {"Courier New", "Cousine"},
};
// clang-format on

bool StandsFor(std::string_view asked, std::string_view drawn) {
  if (host::SameTextIgnoringCase(asked, drawn)) return true;
  for (const MetricAlias& a : kMetricAliases)
    if (host::SameTextIgnoringCase(asked, a.asked) && host::SameTextIgnoringCase(drawn, a.drawn))
      return true;
  return false;
}

// The file fontconfig gives for a face, as the renderer (Qt, through
// fontconfig) will draw it. Empty when fontconfig finds nothing at all.
struct Match {
  std::string file;
  int index = 0;
  std::string family;  // UTF-8
};

Match MatchFace(const std::string& family_utf8, bool bold, bool italic) {
  static std::once_flag init;
  std::call_once(init, [] { FcInit(); });
  Match m;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  if (found) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      m.file = reinterpret_cast<const char*>(file);
    }
    if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch) {
      m.family = reinterpret_cast<const char*>(family);
    }
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  return m;
}

// Faces are looked up once per process, by name and style; their storage
// never moves, so measures may keep pointers to them.
struct FaceCache {
  std::mutex mu;
  std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<FontFace>> faces;  // guarded by mu
  std::map<std::string, bool> told;                                                // guarded by mu
  MissingFaceNotice notice;                                                        // guarded by mu
};

FaceCache& Cache() {
  static FaceCache* cache = new FaceCache;  // kept until exit: faces outlive every report
  return *cache;
}

}  // namespace

void SetMissingFaceNotice(MissingFaceNotice notice) {
  FaceCache& c = Cache();
  std::lock_guard<std::mutex> lock(c.mu);
  c.notice = std::move(notice);
}

const FontFace& FindFace(std::string_view typeface, bool bold, bool italic) {
  std::string name(host::TrimRight(typeface));
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  FaceCache& c = Cache();
  std::lock_guard<std::mutex> lock(c.mu);
  auto& slot = c.faces[{name, bold, italic}];
  if (slot) return *slot;

  const std::string asked = Utf8From1252(typeface.empty() ? std::string_view("Arial") : typeface);
  const Match m = MatchFace(asked, bold, italic);
  auto face = std::make_unique<FontFace>();
  if (m.file.empty() || !LoadFace(m.file, m.index, *face)) *face = HalfEmFace();
  face->family = face->from_file ? m.family : std::string();
  // A face that is not there is named once per process, with the face
  // measured (and drawn) instead.
  if (!StandsFor(asked, m.family) && !c.told[name]) {
    c.told[name] = true;
    if (c.notice) {
      bool lossy = false;
      c.notice("No se encontr\xF3 el tipo de letra \"" + std::string(typeface) + "\"; se usa \"" +
               Utf8To1252(m.family.empty() ? "ninguno" : m.family, lossy) + "\"");
    }
  }
  slot = std::move(face);
  return *slot;
}

int FontMeasure::TextWidth(std::string_view text) const {
  std::int64_t units = 0;
  for (unsigned char c : text) units += face->advance[c];
  const std::int64_t den = 72LL * face->units_per_em;
  return static_cast<int>((units * size_pt * 1000 + den / 2) / den);
}

int FontMeasure::TextHeight() const {
  const std::int64_t den = 72LL * face->units_per_em;
  return static_cast<int>(
      (static_cast<std::int64_t>(face->ascent + face->descent) * size_pt * 1000 + den / 2) / den);
}

int FontMeasure::LineSpacing() const {
  const std::int64_t den = 72LL * face->units_per_em;
  const std::int64_t units = face->ascent + face->descent + face->line_gap;
  return static_cast<int>((units * size_pt * 1000 + den / 2) / den);
}

}  // namespace eoc::platform

#include "platform/fonts/font_metrics.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "eoc/host_api/windows1252.h"
#include "eoc/types.h"
#include "platform/fonts/face_reading.h"
#include "platform/runtime/mutex.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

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

// For a face there that cannot be used: the standard face in the same
// style, named in the page drawings so that the renderer draws it too.
// `face` stays empty when even that cannot be read.
void UseStandardFace(bool bold, bool italic, FontFace& face) {
  const Match standard = MatchFace(std::string(kStandardFace), bold, italic);
  if (host::SameTextIgnoringCase(standard.family, kStandardFace) &&
      ReadFace(standard.file, standard.index, face) == FaceVerdict::kUsable) {
    face.family = standard.family;
    face.drawn_typeface = kStandardFace;
  }
}

// Faces are looked up once per process, by name and style; their storage
// never moves, so measures may keep pointers to them.
struct FaceCache {
  Mutex mu;
  std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<FontFace>> faces EOC_GUARDED_BY(mu);
  std::map<std::string, bool> told EOC_GUARDED_BY(mu);      // faces missing, by name asked
  std::map<std::string, bool> replaced EOC_GUARDED_BY(mu);  // faces replaced, by family and why
  MissingFaceNotice notice EOC_GUARDED_BY(mu);
};

FaceCache& Cache() {
  static FaceCache* cache = new FaceCache;  // kept until exit: faces outlive every report
  return *cache;
}

}  // namespace

void SetMissingFaceNotice(MissingFaceNotice notice) {
  FaceCache& c = Cache();
  MutexLock lock(&c.mu);
  c.notice = std::move(notice);
}

const FontFace& FindFace(std::string_view typeface, bool bold, bool italic) {
  std::string name(host::TrimRight(typeface));
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  FaceCache& c = Cache();
  MutexLock lock(&c.mu);
  auto& slot = c.faces[{name, bold, italic}];
  if (slot) return *slot;

  const std::string asked = Utf8From1252(typeface.empty() ? std::string_view("Arial") : typeface);
  const Match m = MatchFace(asked, bold, italic);
  auto face = std::make_unique<FontFace>();
  const FaceVerdict verdict =
      m.file.empty() ? FaceVerdict::kUnreadable : ReadFace(m.file, m.index, *face);
  if (verdict == FaceVerdict::kUsable) {
    face->family = m.family;
  } else if (!m.file.empty()) {
    const std::string why = verdict == FaceVerdict::kNotEmbeddable
                                ? "no se puede incrustar (licencia)"
                                : "no se puede leer (archivo da\361ado)";
    UseStandardFace(bold, italic, *face);
    if (!c.replaced[m.family + why] && c.notice) {
      c.notice("La fuente \"" + HostText(m.family) + "\" " + why + "; se usa \"" +
               (face->from_file ? std::string(kStandardFace) : std::string("ninguna")) + "\"");
    }
    c.replaced[m.family + why] = true;
  }
  if (!face->from_file) *face = HalfEmFace();
  // A face that is not there is named once per process, with the face
  // measured (and drawn) instead.
  if (!StandsFor(asked, m.family) && !c.told[name]) {
    c.told[name] = true;
    if (c.notice) {
      c.notice("No se encontr\xF3 el tipo de letra \"" + std::string(typeface) + "\"; se usa \"" +
               HostText(m.family.empty() ? "ninguno" : m.family) + "\"");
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

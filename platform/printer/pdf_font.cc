#include "platform/printer/pdf_font.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "eoc/host_api/windows1252.h"
#include "platform/printer/pdf_deflate.h"
#include "platform/printer/truetype_subset.h"
#include "platform/report/font_file.h"
#include "platform/report/font_metrics.h"

namespace eoc::platform {
namespace {

constexpr std::uint16_t kMacStyleBold = 1, kMacStyleItalic = 2;
constexpr int kFlagFixedPitch = 1, kFlagNonsymbolic = 32, kFlagItalic = 64;

// The face's PostScript name (name 6), in the characters a PDF name and
// every reader take; empty when the font gives none.
std::string PostScriptName(const FontFile& f) {
  const FontTable t = f.Find("name");
  if (!t) return {};
  const int count = f.U16(t.offset + 2);
  const std::size_t strings = t.offset + f.U16(t.offset + 4);
  for (int i = 0; i < count; ++i) {
    const std::size_t rec = t.offset + 6 + 12 * static_cast<std::size_t>(i);
    const int platform = f.U16(rec), id = f.U16(rec + 6);
    const std::size_t length = f.U16(rec + 8), at = strings + f.U16(rec + 10);
    if (id != 6 || (platform != 1 && platform != 3) || !f.Has(at, length)) continue;
    const std::size_t step = platform == 3 ? 2 : 1;  // Windows names are UTF-16BE
    std::string name;
    for (std::size_t k = step - 1; k < length; k += step) {
      const auto c = static_cast<char>(f.data()[at + k]);
      const bool wide = step == 2 && f.data()[at + k - 1] != 0;
      if (!wide && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_'))
        name += c;
    }
    if (!name.empty()) return name;
  }
  return {};
}

// Six capitals naming the cut-down font, the same for the same codes.
std::string SubsetTag(const std::string& name, const std::string& codes) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](unsigned v) { h = (h ^ v) * 1099511628211ULL; };
  for (const char c : name) mix(static_cast<unsigned char>(c));
  for (const char c : codes) mix(static_cast<unsigned char>(c));
  std::string tag(6, 'A');
  for (char& c : tag) c = static_cast<char>('A' + (h /= 26, h % 26));
  return tag;
}

int Thousandths(int units, int per_em) {
  return static_cast<int>(std::lround(1000.0 * units / per_em));
}

std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// Codes to characters, for copying and searching the text.
std::string ToUnicodeCMap() {
  std::vector<std::string> entries;
  for (int byte = 0x20; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    if (!IsUndefined1252(b))
      entries.push_back("<" + Hex4(b) + "> <" + Hex4(static_cast<unsigned>(CharOf1252(b))) + ">\n");
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) cmap += entries[k];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// The standard Helvetica in the face's widths, for a face that cannot be
// embedded.
void Standard(const FontFace& face, bool bold, bool italic, PdfFont& out) {
  out.embedded = false;
  out.name = std::string("Helvetica") + (bold && italic ? "-BoldOblique"
                                         : bold         ? "-Bold"
                                         : italic       ? "-Oblique"
                                                        : "");
  out.widths = "[";
  for (int b = 0; b < 256; ++b) {
    out.advance[static_cast<std::size_t>(b)] =
        Thousandths(face.advance[static_cast<std::size_t>(b)], face.units_per_em);
    out.widths +=
        std::to_string(out.advance[static_cast<std::size_t>(b)]) + (b % 16 == 15 ? "\n" : " ");
  }
  out.widths += "]";
  out.ascent = Thousandths(face.ascent, face.units_per_em);
  out.underline_position = -100;
  out.underline_thickness = 50;
}

bool Embed(const FontFace& face, bool bold, bool italic, PdfFont& out) {
  FontFile f;
  if (!face.from_file || !f.Load(face.file, face.index)) return false;
  const FontTable head = f.Find("head"), hhea = f.Find("hhea"), post = f.Find("post"),
                  os2 = f.Find("OS/2");
  const int em = face.units_per_em;
  if (!head || !hhea) return false;
  // A face whose outlines cannot be cut is drawn in the standard font.
  if (SubsetTrueType(f, {}).empty()) return false;
  out.embedded = true;
  out.name = PostScriptName(f);
  if (out.name.empty()) out.name = "Font";
  out.glyph = face.glyph;
  out.cid_to_gid.resize(512);
  for (int b = 0; b < 256; ++b) {
    const auto i = static_cast<std::size_t>(b);
    out.cid_to_gid[2 * i] = static_cast<char>(face.glyph[i] >> 8);
    out.cid_to_gid[2 * i + 1] = static_cast<char>(face.glyph[i] & 0xFF);
    out.advance[i] = Thousandths(face.advance[i], em);
  }
  if (!Deflate(ToUnicodeCMap(), 9, out.to_unicode)) return false;

  const std::uint16_t style = f.U16(head.offset + 44);
  out.slant = italic && !(style & kMacStyleItalic);
  out.embolden = bold && !(style & kMacStyleBold);
  const double italic_angle =
      post ? static_cast<std::int32_t>(f.U32(post.offset + 4)) / 65536.0 : 0;
  out.ascent = Thousandths(face.ascent, em);
  out.underline_position = post ? Thousandths(f.S16(post.offset + 8), em) : -100;
  out.underline_thickness = post ? std::max(1, Thousandths(f.S16(post.offset + 10), em)) : 50;
  const int cap =
      os2 && f.U16(os2.offset) >= 2 && os2.length >= 90 ? f.S16(os2.offset + 88) : face.ascent;
  int flags = kFlagNonsymbolic;
  if (post && f.U32(post.offset + 12) != 0) flags |= kFlagFixedPitch;
  if (italic_angle != 0 || (style & kMacStyleItalic)) flags |= kFlagItalic;
  // The angle written whatever the locale's decimal point (printf's follows it).
  char angle[32];
  *std::to_chars(angle, angle + sizeof angle - 1, italic_angle, std::chars_format::fixed, 2).ptr =
      '\0';
  char d[512];
  std::snprintf(d, sizeof d,
                "/Flags %d\n/FontBBox [%d %d %d %d]\n"
                "/ItalicAngle %s\n/Ascent %d\n/Descent %d\n/CapHeight %d\n/StemV %d\n",
                flags, Thousandths(f.S16(head.offset + 36), em),
                Thousandths(f.S16(head.offset + 38), em), Thousandths(f.S16(head.offset + 40), em),
                Thousandths(f.S16(head.offset + 42), em), angle, out.ascent,
                -Thousandths(face.descent, em), Thousandths(cap, em),
                (style & kMacStyleBold) ? 140 : 80);
  out.descriptor = d;
  out.file = std::move(f);
  return true;
}

// Codes are embedded in blocks of this many.
constexpr std::size_t kCodesABlock = 32;
// Cut-down fonts kept per face; past that many, the kept ones are let go.
constexpr std::size_t kSubsetsKept = 256;

struct FontCache {
  std::mutex mu;
  std::map<std::tuple<const FontFace*, bool, bool>, std::unique_ptr<PdfFont>>
      fonts;  // guarded by mu
};

}  // namespace

std::shared_ptr<const PdfFontSubset> PdfFont::Subset(const PdfCodes& drawn) const {
  // Whole blocks of codes: documents of the same kinds of characters (digits,
  // capitals, accented small letters, ...) share one cut-down font, made
  // once, at the cost of a few glyphs more in each.
  PdfCodes codes;
  for (std::size_t block = 0; block < 256; block += kCodesABlock) {
    bool any = false;
    for (std::size_t i = block; i < block + kCodesABlock; ++i) any = any || drawn[i];
    for (std::size_t i = block; any && i < block + kCodesABlock; ++i) codes.set(i);
  }
  // The codes a bit each, the first code highest: the set's key and the
  // descriptor's set of codes.
  std::string set(32, '\0');
  for (std::size_t i = 0; i < 256; ++i)
    if (codes[i]) set[i / 8] = static_cast<char>(set[i / 8] | (0x80 >> (i % 8)));
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = subsets.find(set); it != subsets.end()) return it->second;
  }
  auto made = std::make_shared<PdfFontSubset>();
  std::vector<std::uint16_t> glyphs;
  made->widths = "[";
  for (std::size_t i = 0; i < 256; ++i) {
    if (!codes[i]) continue;
    glyphs.push_back(glyph[i]);
    // Runs of codes: "first [w w ...]".
    if (i == 0 || !codes[i - 1]) made->widths += std::to_string(i) + " [";
    made->widths += std::to_string(advance[i]);
    made->widths += (i == 255 || !codes[i + 1]) ? "]\n" : " ";
  }
  made->widths += "]";
  std::string program = SubsetTrueType(file, glyphs);
  made->font_file_length = program.size();
  made->compressed = Deflate(program, 6, made->font_file);
  if (!made->compressed) made->font_file = std::move(program);
  made->name = SubsetTag(name, set) + "+" + name;
  made->cid_set = set;
  std::lock_guard<std::mutex> lock(mu);
  if (subsets.size() >= kSubsetsKept) subsets.clear();
  return subsets.try_emplace(std::move(set), std::move(made)).first->second;
}

const PdfFont& PdfFontFor(const PageFont& font) {
  const bool bold = font.weight >= 600;
  const FontFace& face = FindFace(font.typeface, bold, font.italic);
  static FontCache* cache = new FontCache;  // kept until exit, as the faces are
  std::lock_guard<std::mutex> lock(cache->mu);
  auto& slot = cache->fonts[{&face, bold, font.italic}];
  if (!slot) {
    slot = std::make_unique<PdfFont>();
    if (!Embed(face, bold, font.italic, *slot)) {
      slot = std::make_unique<PdfFont>();
      Standard(face, bold, font.italic, *slot);
    }
  }
  return *slot;
}

}  // namespace eoc::platform

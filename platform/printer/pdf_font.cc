#include "platform/printer/pdf_font.h"

#include <hb-ot.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "eoc/host_api/windows1252.h"
#include "platform/fonts/font_metrics.h"
#include "platform/fonts/font_subset.h"
#include "platform/fonts/open_face.h"
#include "platform/printer/pdf_deflate.h"

namespace eoc::platform {
namespace {

constexpr int kFlagFixedPitch = 1, kFlagNonsymbolic = 32, kFlagItalic = 64;
// A PDF name's bytes at most, and what a subset's tag takes of them ("ABCDEF+").
constexpr std::size_t kNameMax = 127, kTagBytes = 7;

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

// Codes to CIDs, for a font whose CIDs are its glyph numbers.
std::string CodesToGlyphsCMap(const std::array<std::uint16_t, 256>& glyph) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "/CMapName /EOC-Windows1252-Glyphs def\n/CMapType 1 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < 256; i += 64) {
    cmap += "64 begincidchar\n";
    for (std::size_t k = i; k < i + 64; ++k)
      cmap += "<" + Hex4(static_cast<unsigned>(k)) + "> " + std::to_string(glyph[k]) + "\n";
    cmap += "endcidchar\n";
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
  if (!face.from_file || !face.open) return false;
  const OpenFace& f = *face.open;
  const std::string head = f.Table("head"), post = f.Table("post");
  const int em = face.units_per_em;
  if (head.size() < 54) return false;
  out.embedded = true;
  out.face = &face;
  out.name = PdfFontName(face.postscript_name);
  out.glyph = face.glyph;
  for (int b = 0; b < 256; ++b) {
    const auto i = static_cast<std::size_t>(b);
    out.advance[i] = Thousandths(face.advance[i], em);
  }
  if (face.outlines == Outlines::kCff) {
    out.cids_are_glyphs = true;
    out.cid_font_type = "CIDFontType0";
    out.font_file_key = "FontFile3";
    out.font_file_subtype = "/Subtype /CIDFontType0C\n";
    if (!Deflate(CodesToGlyphsCMap(face.glyph), 9, out.encoding)) return false;
  } else {
    out.cid_to_gid.resize(512);
    for (std::size_t i = 0; i < 256; ++i) {
      out.cid_to_gid[2 * i] = static_cast<char>(face.glyph[i] >> 8);
      out.cid_to_gid[2 * i + 1] = static_cast<char>(face.glyph[i] & 0xFF);
    }
  }
  if (!Deflate(ToUnicodeCMap(), 9, out.to_unicode)) return false;

  const bool bold_face = hb_style_get_value(f.font(), HB_STYLE_TAG_WEIGHT) >= 600;
  const bool italic_face = hb_style_get_value(f.font(), HB_STYLE_TAG_ITALIC) > 0;
  out.slant = italic && !italic_face;
  out.embolden = bold && !bold_face;
  const double italic_angle = hb_style_get_value(f.font(), HB_STYLE_TAG_SLANT_ANGLE);
  hb_position_t underline = -100 * em / 1000, thickness = 50 * em / 1000, cap = face.ascent;
  hb_ot_metrics_get_position(f.font(), HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &underline);
  hb_ot_metrics_get_position(f.font(), HB_OT_METRICS_TAG_UNDERLINE_SIZE, &thickness);
  if (!hb_ot_metrics_get_position(f.font(), HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) || cap <= 0)
    cap = face.ascent;
  // The baseline where the renderer draws it.
  out.ascent = Thousandths(face.drawn_ascent, em);
  out.underline_position = Thousandths(underline, em);
  out.underline_thickness = std::max(1, Thousandths(thickness, em));
  int flags = kFlagNonsymbolic;
  if (post.size() >= 16 && (U16At(post, 12) != 0 || U16At(post, 14) != 0)) flags |= kFlagFixedPitch;
  if (italic_angle != 0 || italic_face) flags |= kFlagItalic;
  // The angle written whatever the locale's decimal point (printf's follows it).
  char angle[32];
  *std::to_chars(angle, angle + sizeof angle - 1, italic_angle, std::chars_format::fixed, 2).ptr =
      '\0';
  char d[512];
  std::snprintf(d, sizeof d,
                "/Flags %d\n/FontBBox [%d %d %d %d]\n"
                "/ItalicAngle %s\n/Ascent %d\n/Descent %d\n/CapHeight %d\n/StemV %d\n",
                flags, Thousandths(S16At(head, 36), em), Thousandths(S16At(head, 38), em),
                Thousandths(S16At(head, 40), em), Thousandths(S16At(head, 42), em), angle,
                Thousandths(face.ascent, em), -Thousandths(face.descent, em), Thousandths(cap, em),
                bold_face ? 140 : 80);
  out.descriptor = d;
  return true;
}

// Codes are embedded in blocks of this many.
constexpr std::size_t kCodesABlock = 32;
// Cut-down fonts kept per face; past that many, the kept ones are let go.
constexpr std::size_t kSubsetsKept = 256;

struct FontCache {
  Mutex mu;
  std::map<std::tuple<const FontFace*, bool, bool>, std::unique_ptr<PdfFont>> fonts
      EOC_GUARDED_BY(mu);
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
    MutexLock lock(&mu);
    if (auto it = subsets.find(set); it != subsets.end()) return it->second;
  }
  auto made = std::make_shared<PdfFontSubset>();
  std::vector<std::uint16_t> glyphs;
  // Widths by CID: the codes themselves, or the glyphs they draw.
  std::map<unsigned, int> widths;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!codes[i]) continue;
    glyphs.push_back(glyph[i]);
    widths[cids_are_glyphs ? glyph[i] : static_cast<unsigned>(i)] = advance[i];
  }
  made->widths = "[";
  unsigned next = 0;  // the CID after the last written
  for (const auto& [cid, w] : widths) {
    // Runs of CIDs: "first [w w ...]".
    if (made->widths.size() == 1 || cid != next)
      made->widths += (made->widths.size() == 1 ? "" : "]\n") + std::to_string(cid) + " [";
    else
      made->widths += ' ';
    made->widths += std::to_string(w);
    next = cid + 1;
  }
  made->widths += widths.empty() ? "]" : "]\n]";
  unsigned held = 0;
  std::string program = SubsetFace(*face, glyphs, &held);
  // The CIDs the font program holds. Glyph numbers are kept, so a CFF
  // program holds every glyph up to the last kept, those left out empty.
  std::string cids = set;
  if (cids_are_glyphs) {
    cids.assign((held + 7) / 8, '\0');
    for (unsigned cid = 0; cid < held; ++cid)
      cids[cid / 8] = static_cast<char>(cids[cid / 8] | (0x80 >> (cid % 8)));
  }
  made->font_file_length = program.size();
  made->compressed = Deflate(program, 6, made->font_file);
  if (!made->compressed) made->font_file = std::move(program);
  made->name = SubsetTag(name, set) + "+" + name;
  made->cid_set = std::move(cids);
  MutexLock lock(&mu);
  if (subsets.size() >= kSubsetsKept) subsets.clear();
  return subsets.try_emplace(std::move(set), std::move(made)).first->second;
}

const PdfFont& PdfFontFor(const PageFont& font) {
  const bool bold = font.weight >= 600;
  const FontFace& face = FindFace(font.typeface, bold, font.italic);
  static FontCache* cache = new FontCache;  // kept until exit, as the faces are
  MutexLock lock(&cache->mu);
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

std::string PdfFontName(std::string_view postscript_name) {
  std::string name;
  for (const char c : postscript_name) {
    if (name.size() == kNameMax - kTagBytes) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_')
      name += c;
  }
  return name.empty() ? "Font" : name;
}

}  // namespace eoc::platform

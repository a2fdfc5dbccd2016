#include "platform/fonts/face_reading.h"

#include <hb-ot.h>

#include "eoc/host_api/windows1252.h"
#include "platform/fonts/font_subset.h"
#include "platform/fonts/open_face.h"

namespace eoc::platform {
namespace {

// The character of a Windows-1252 byte; 0 for the five bytes that name none.
hb_codepoint_t UnicodeOf1252(int byte) {
  const auto b = static_cast<unsigned char>(byte);
  return IsUndefined1252(b) ? 0 : static_cast<hb_codepoint_t>(CharOf1252(b));
}

Outlines OutlinesOf(const OpenFace& f) {
  if (f.Has("glyf") && f.Has("loca")) return Outlines::kTrueType;
  if (f.Has("CFF ")) return Outlines::kCff;
  return Outlines::kNone;
}

// The ascent the renderer draws with (Qt's choice, on the OS/2 table).
int DrawnAscent(std::string_view os2, int hhea_ascent) {
  constexpr std::uint16_t kUseTypoMetrics = 0x0080;
  if (os2.size() < 78) return hhea_ascent;
  if (U16At(os2, 62) & kUseTypoMetrics) return S16At(os2, 68);
  if (U16At(os2, 74) == 0 && U16At(os2, 76) == 0) return hhea_ascent;
  return U16At(os2, 74);
}

std::string NameOf(const OpenFace& f, hb_ot_name_id_t id) {
  unsigned size = 0;
  const unsigned length = hb_ot_name_get_utf8(f.face(), id, HB_LANGUAGE_INVALID, &size, nullptr);
  if (length == 0) return {};
  std::string name(length + 1, '\0');
  size = static_cast<unsigned>(name.size());
  hb_ot_name_get_utf8(f.face(), id, HB_LANGUAGE_INVALID, &size, name.data());
  name.resize(size);
  return name;
}

}  // namespace

FaceVerdict ReadFace(const std::string& path, int index, FontFace& face) {
  const std::shared_ptr<const OpenFace> f = OpenFace::Open(path, index);
  if (!f || f->Table("head").size() < 54) return FaceVerdict::kUnreadable;
  FontFace read;
  read.units_per_em = static_cast<int>(hb_face_get_upem(f->face()));
  // The line's extent as the layout has always placed it: the horizontal
  // header's ascender, descender and gap, whatever the OS/2 table says.
  const std::string hhea = f->Table("hhea");
  if (hhea.size() < 36 || U16At(hhea, 34) == 0) return FaceVerdict::kUnreadable;
  read.ascent = S16At(hhea, 4);
  read.descent = -S16At(hhea, 6);
  read.line_gap = S16At(hhea, 8);
  read.outlines = OutlinesOf(*f);
  if (read.outlines == Outlines::kNone) return FaceVerdict::kUnreadable;

  const unsigned glyphs = f->glyph_count();
  bool letters = false;
  for (int byte = 0; byte < 256; ++byte) {
    const hb_codepoint_t ch = UnicodeOf1252(byte);
    hb_codepoint_t g = 0;
    // A map to a glyph past the font's last draws the missing glyph.
    if (!ch || !hb_font_get_nominal_glyph(f->font(), ch, &g) || g >= glyphs || g > 0xFFFF) g = 0;
    const auto i = static_cast<std::size_t>(byte);
    read.glyph[i] = static_cast<std::uint16_t>(g);
    read.advance[i] = static_cast<std::uint16_t>(hb_font_get_glyph_h_advance(f->font(), g));
    // The letters are the test of a face's outlines: a letter the face
    // maps must have ink, or its glyph data is not all there.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
      hb_glyph_extents_t ink{};
      if (g != 0 && !(hb_font_get_glyph_extents(f->font(), g, &ink) && ink.width && ink.height))
        return FaceVerdict::kUnreadable;
      letters = letters || g != 0;
    }
  }
  if (!letters) return FaceVerdict::kUnreadable;

  const std::string os2 = f->Table("OS/2");
  read.drawn_ascent = DrawnAscent(os2, read.ascent);
  read.embedding = EmbeddingOf(os2.size() >= 10 ? U16At(os2, 8) : 0);
  if (read.embedding == Embedding::kForbidden) return FaceVerdict::kNotEmbeddable;
  read.postscript_name = NameOf(*f, HB_OT_NAME_ID_POSTSCRIPT_NAME);
  read.from_file = true;
  read.file = path;
  read.index = index;
  read.open = f;
  // A face that cannot be cut down cannot be embedded either: measured
  // with, it would print in another face.
  if (SubsetFace(read, {}).empty()) return FaceVerdict::kUnreadable;
  face = std::move(read);
  return FaceVerdict::kUsable;
}

}  // namespace eoc::platform

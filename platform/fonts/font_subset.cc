#include "platform/fonts/font_subset.h"

#include <hb-subset.h>

#include "platform/fonts/open_face.h"

namespace eoc::platform {
namespace {

// Glyphs keep their numbers, and the missing glyph its outline: the renderer
// draws it for a character the face lacks, and so must the print file.
constexpr unsigned kKeep = HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE;

}  // namespace

std::string SubsetFont(const FontFace& face, const std::vector<std::uint16_t>& glyphs) {
  if (!face.open || face.outlines == Outlines::kNone) return {};
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return {};
  // A print file draws glyphs by number: the face's shaping tables, kerning
  // and glyph names are never read from it.
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "BASE", "JSTF", "MATH", "FFTM"})
    hb_set_add(dropped, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  hb_set_t* kept = hb_subset_input_glyph_set(input);
  hb_set_add(kept, 0);
  if (face.embedding == Embedding::kWhole) {
    // The licence forbids cutting the font: every glyph, hinting and all.
    hb_set_add_range(kept, 0, face.open->glyph_count() - 1);
    hb_subset_input_set_flags(input, kKeep);
  } else {
    for (const std::uint16_t g : glyphs) hb_set_add(kept, g);
    hb_subset_input_set_flags(input, kKeep | HB_SUBSET_FLAGS_NO_HINTING);
  }
  hb_face_t* cut = hb_subset_or_fail(face.open->face(), input);
  hb_subset_input_destroy(input);
  if (!cut) return {};
  hb_blob_t* blob = hb_face_reference_blob(cut);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string font = data ? std::string(data, length) : std::string();
  hb_blob_destroy(blob);
  hb_face_destroy(cut);
  return font;
}

std::string SubsetFace(const FontFace& face, const std::vector<std::uint16_t>& glyphs,
                       unsigned* glyph_count) {
  std::string font = SubsetFont(face, glyphs);
  const std::shared_ptr<const OpenFace> cut = font.empty() ? nullptr : OpenFace::FromBytes(font);
  if (glyph_count) *glyph_count = cut ? cut->glyph_count() : 0;
  if (face.outlines != Outlines::kCff || !cut) return cut ? font : std::string();
  return cut->Table("CFF ");
}

}  // namespace eoc::platform

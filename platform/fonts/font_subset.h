// A face cut down to some of its glyphs through HarfBuzz, for embedding into
// a print file. Glyphs keep their numbers (the ones left out are empty), so
// the print file's maps from codes to glyphs need no renumbering. Hinting is
// left out: readers and printers draw outlines at their own resolution, and
// it would be more than half the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts/font_metrics.h"

namespace eoc::platform {

// The font of `face` with `glyphs`, the missing glyph (0) and every glyph
// they are made of; with Embedding::kWhole every glyph. Empty when HarfBuzz
// cannot cut the face.
std::string SubsetFont(const FontFace& face, const std::vector<std::uint16_t>& glyphs);

// The font program a print file embeds: SubsetFont's font for a TrueType
// face, its bare 'CFF ' table for a CFF face. `glyph_count`, when given, is
// set to the glyphs the program holds (those left out count, empty).
std::string SubsetFace(const FontFace& face, const std::vector<std::uint16_t>& glyphs,
                       unsigned* glyph_count = nullptr);

}  // namespace eoc::platform

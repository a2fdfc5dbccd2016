// A TrueType font cut down to some of its glyphs, for embedding into a PDF.
// Glyphs keep their numbers: the glyphs left out are empty (no outline, no
// advance), so composite glyphs and the PDF's map from characters to glyphs
// need no renumbering, and the empty ones cost a few bytes each. Hinting
// (the font's programs and each glyph's instructions) is left out, as PDF
// readers and printers draw outlines at their own resolution: it would be
// more than half the font's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/font_file.h"

namespace eoc::platform {

// The font of `font` with the glyphs of `glyphs`, the missing glyph (0) and
// every glyph their composites are made of; empty when the font has no
// TrueType outlines (or tables that do not hold together).
std::string SubsetTrueType(const FontFile& font, const std::vector<std::uint16_t>& glyphs);

}  // namespace eoc::platform

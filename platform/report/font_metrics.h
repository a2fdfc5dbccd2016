// Text measurement with the metrics of real TrueType fonts, read straight
// from the font files ('head', 'hhea', 'cmap' format 4 and 'hmtx'), so that
// laying out a page gives the same result on every machine that has the
// fonts, from any thread, without a window system.
//
// Typefaces map to the metric-compatible Liberation families: "Arial" (and
// any face not listed) to Liberation Sans, "Times New Roman" to Liberation
// Serif, "Courier New" to Liberation Mono. Each family is read once per
// process; when a font file is missing the face measures every character as
// half an em, so layout still works (and stays deterministic).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace eoc::platform {

struct FontFace {
  int units_per_em = 2048;
  int ascent = 0;    // above the baseline, font units
  int descent = 0;   // below the baseline, font units (positive)
  int line_gap = 0;
  std::array<std::uint16_t, 256> advance{};  // per Windows-1252 byte, font units
  bool from_file = false;
};

// The face for a typeface name and style; never fails (see above).
const FontFace& FindFace(std::string_view typeface, bool bold, bool italic);

// Measures in thousandths of an inch (1 pt = 1000/72).
struct FontMeasure {
  const FontFace* face = nullptr;
  int size_pt = 8;

  // Width of a Windows-1252 text.
  int TextWidth(std::string_view text) const;
  // Height of one line of text: ascent plus descent.
  int TextHeight() const;
  // Distance between the tops of two lines of a text block.
  int LineSpacing() const;
};

}  // namespace eoc::platform

// Text measurement with the metrics of real TrueType and OpenType fonts,
// read straight from the font files ('head', 'hhea', 'cmap' format 4 and
// 'hmtx'), from any thread, without a window system.
//
// A typeface is found through fontconfig, as the renderer draws it: "Arial"
// becomes the metric-compatible Liberation Sans (or Arimo), a face that is
// not installed becomes fontconfig's choice, and text is measured with the
// face that will be drawn. A face that is not there is named once per
// process, with the face used instead. Each face is read once per process;
// when no font file can be read the face measures every character as half
// an em, so layout still works (and stays deterministic).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace eoc::platform {

struct FontFace {
  int units_per_em = 2048;
  int ascent = 0;   // above the baseline, font units
  int descent = 0;  // below the baseline, font units (positive)
  int line_gap = 0;
  std::array<std::uint16_t, 256> advance{};  // per Windows-1252 byte, font units
  std::array<std::uint16_t, 256> glyph{};    // per Windows-1252 byte; 0 the missing glyph
  bool from_file = false;
  std::string file;  // the font file read, and its font in a collection
  int index = 0;
  std::string family;  // the family read (UTF-8); empty when none was
};

// The face for a Windows-1252 typeface name and style; never fails (see
// above).
const FontFace& FindFace(std::string_view typeface, bool bold, bool italic);

// Where the name of a face that is not there goes (a Windows-1252 text);
// until set, nowhere.
using MissingFaceNotice = std::function<void(std::string_view)>;
void SetMissingFaceNotice(MissingFaceNotice notice);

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

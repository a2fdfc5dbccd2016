// Text measurement with the metrics of real TrueType and OpenType fonts,
// read through HarfBuzz from the font files, from any thread, without a
// window system.
//
// A typeface is found through fontconfig, as the renderer draws it: "Arial"
// becomes the metric-compatible Liberation Sans (or Arimo), a face that is
// not installed becomes fontconfig's choice, and text is measured with the
// face that will be drawn. A face that is not there is named once per
// process, with the face used instead. A face found whose file is damaged
// (no glyphs, no metrics, no characters) or whose licence forbids embedding
// it is replaced by the standard face, Liberation Sans in the style asked,
// also named once: page drawings then name the standard face, so the
// preview draws what the print file embeds. Each face is read once per
// process; when no font file can be read the face measures every character
// as half an em, so layout still works (and stays deterministic).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fonts/embedding_rights.h"

namespace eoc::platform {

class OpenFace;

// The face replacing one that cannot be used: what the eoc package depends on.
inline constexpr std::string_view kStandardFace = "Liberation Sans";

// How the face's glyphs are drawn.
enum class Outlines { kNone, kTrueType, kCff };

struct FontFace {
  int units_per_em = 2048;
  int ascent = 0;   // above the baseline, font units
  int descent = 0;  // below the baseline, font units (positive)
  int line_gap = 0;
  // Where the renderer puts the baseline below the top of a text, font
  // units: the OS/2 table's Windows ascent, or its typographic one when the
  // face asks for it, else `ascent`. The layout keeps `ascent`.
  int drawn_ascent = 0;
  std::array<std::uint16_t, 256> advance{};  // per Windows-1252 byte, font units
  std::array<std::uint16_t, 256> glyph{};    // per Windows-1252 byte; 0 the missing glyph
  bool from_file = false;
  std::string file;  // the font file read, and its font in a collection
  int index = 0;
  std::string family;           // the family read (UTF-8); empty when none was
  std::string postscript_name;  // as the font names itself (UTF-8); may be empty
  Outlines outlines = Outlines::kNone;
  Embedding embedding = Embedding::kSubset;
  // The typeface page drawings name for this face (Windows-1252): empty
  // when it is the one asked for, the standard face's when that replaced it.
  std::string drawn_typeface;
  std::shared_ptr<const OpenFace> open;  // from_file: the face, for what embeds it
};

// The face for a Windows-1252 typeface name and style; never fails (see
// above).
const FontFace& FindFace(std::string_view typeface, bool bold, bool italic);

// Where the name of a face that is not there, or was replaced, goes (a
// Windows-1252 text); until set, nowhere.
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

// The fonts of the PDF print files: each face the report draws with,
// embedded as a TrueType font cut down to the glyphs a document uses. A
// document's text is its own codes: code = Windows-1252 byte (the report's
// character set), two bytes a code (Identity-H). What does not depend on
// the document (the face read, its widths and maps) is made once per
// process; each cut-down font once per process and set of blocks of codes,
// so that documents with the same kinds of characters share it, and a
// document's file is the same whichever documents came before it.
#pragma once

#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/metafile/page.h"
#include "platform/report/font_file.h"

namespace eoc::platform {

// Codes (Windows-1252 bytes) a document draws in one font.
using PdfCodes = std::bitset<256>;

// The objects of a font that depend on the codes it holds.
struct PdfFontSubset {
  std::string name;                  // PostScript name with the subset's tag
  std::string font_file;             // the cut-down font, compressed (FlateDecode) ...
  bool compressed = true;            // ... unless zlib had no memory for it
  std::size_t font_file_length = 0;  // its length uncompressed
  std::string cid_set;               // a bit a code, first code highest bit
  std::string widths;                // the CIDFont's /W array
};

struct PdfFont {
  // False when the face cannot be embedded (no TrueType outlines, no font
  // file at all): the text is then set in the standard Helvetica, one byte
  // a code, with the face's widths.
  bool embedded = false;
  std::string name;        // PostScript name (the standard font's, when not embedded)
  std::string widths;      // not embedded: the simple font's /Widths
  std::string cid_to_gid;  // two bytes a code: the glyph it draws
  std::string to_unicode;  // CMap from codes to characters, compressed
  std::string descriptor;  // the descriptor's entries but its name and font file

  // Glyph space, thousandths of an em.
  std::array<int, 256> advance{};
  int ascent = 0;              // above the baseline, as the layout places text
  int underline_position = 0;  // below the baseline: negative
  int underline_thickness = 0;
  // What the face lacks of the style asked for, drawn by the writer.
  bool slant = false;
  bool embolden = false;

  // Embedded: the face cut down to the blocks of codes `drawn` has codes
  // of. Any thread.
  std::shared_ptr<const PdfFontSubset> Subset(const PdfCodes& drawn) const;

  // The face's file and glyphs, for Subset.
  FontFile file;
  std::array<std::uint16_t, 256> glyph{};
  mutable std::mutex mu;
  mutable std::map<std::string, std::shared_ptr<const PdfFontSubset>> subsets;  // guarded by mu
};

// The font for `font` (its typeface, weight and slant; not its size), the
// face the report measured text with. Any thread; kept for the process.
const PdfFont& PdfFontFor(const PageFont& font);

}  // namespace eoc::platform

// The fonts of the PDF print files: each face the report draws with,
// embedded cut down to the glyphs a document uses, a TrueType face as a
// TrueType font (CIDFontType2), a CFF face as its CFF program
// (CIDFontType0). A document's text is its own codes: code = Windows-1252
// byte (the report's character set), two bytes a code. What does not depend on
// the document (the face read, its widths and maps) is made once per
// process; each cut-down font once per process and set of blocks of codes,
// so that documents with the same kinds of characters share it, and a
// document's file is the same whichever documents came before it.
#pragma once

#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <string>

#include "platform/fonts/font_metrics.h"
#include "platform/metafile/page.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {

// Codes (Windows-1252 bytes) a document draws in one font.
using PdfCodes = std::bitset<256>;

// The objects of a font that depend on the codes it holds.
struct PdfFontSubset {
  std::string name;                  // PostScript name with the subset's tag
  std::string font_file;             // the cut-down font, compressed (FlateDecode) ...
  bool compressed = true;            // ... unless zlib had no memory for it
  std::size_t font_file_length = 0;  // its length uncompressed
  std::string cid_set;               // a bit a CID, first CID highest bit
  std::string widths;                // the CIDFont's /W array, by CID
};

struct PdfFont {
  // False when there is no font file at all (not even the standard face's):
  // the text is then set in the standard Helvetica, one byte a code, with
  // the face's widths.
  bool embedded = false;
  // PostScript name (the standard font's, when not embedded), short enough
  // for a PDF name with the subset's tag before it.
  std::string name;
  std::string widths;      // not embedded: the simple font's /Widths
  std::string to_unicode;  // CMap from codes to characters, compressed
  std::string descriptor;  // the descriptor's entries but its name and font file

  // How the CIDFont is written. TrueType: Identity-H (CID = code) and a map
  // from CIDs to glyphs. CFF: CIDs are glyph numbers, so the encoding is a
  // CMap of our own from codes to glyphs.
  bool cids_are_glyphs = false;
  std::string cid_font_type = "CIDFontType2";
  std::string font_file_key = "FontFile2";
  std::string font_file_subtype;  // the font file's /Subtype entry, or empty
  std::string cid_to_gid;         // TrueType: two bytes a code: the glyph it draws
  std::string encoding;           // CFF: the CMap from codes to CIDs, compressed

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

  // The face and its glyphs, for Subset.
  const FontFace* face = nullptr;
  std::array<std::uint16_t, 256> glyph{};
  mutable Mutex mu;
  mutable std::map<std::string, std::shared_ptr<const PdfFontSubset>> subsets EOC_GUARDED_BY(mu);
};

// The font for `font` (its typeface, weight and slant; not its size), the
// face the report measured text with. Any thread; kept for the process.
const PdfFont& PdfFontFor(const PageFont& font);

// A PostScript name as a PDF font name takes it: its letters, digits, '-'
// and '_' only, cut so that the subset's tag and '+' before it keep the
// whole within the 127 bytes of a PDF name; "Font" when nothing is left.
std::string PdfFontName(std::string_view postscript_name);

}  // namespace eoc::platform

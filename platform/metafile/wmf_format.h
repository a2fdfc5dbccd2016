// The parts of the Windows metafile format that our page images use: record
// function numbers, fixed sizes and constants. Shared by the writer, the
// reader and the renderer; not part of the platform's interface.
#pragma once

#include <cstdint>
#include <string>

#include "eoc/status.h"

namespace eoc::platform::wmf {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr int kPlaceableBytes = 22;
inline constexpr int kHeaderWords = 9;
inline constexpr int kHeaderBytes = kHeaderWords * 2;
inline constexpr int kRecordHeadWords = 3;  // size (2 words) + function
inline constexpr std::uint16_t kVersion3 = 0x0300;
inline constexpr int kUnitsPerInch = 1000;  // one logical unit per thousandth

// Record functions.
inline constexpr std::uint16_t kEof = 0x0000;
inline constexpr std::uint16_t kSetBkMode = 0x0102;
inline constexpr std::uint16_t kSetMapMode = 0x0103;
inline constexpr std::uint16_t kSetTextAlign = 0x012E;
inline constexpr std::uint16_t kSelectObject = 0x012D;
inline constexpr std::uint16_t kDeleteObject = 0x01F0;
inline constexpr std::uint16_t kSetWindowOrg = 0x020B;
inline constexpr std::uint16_t kSetWindowExt = 0x020C;
inline constexpr std::uint16_t kLineTo = 0x0213;
inline constexpr std::uint16_t kMoveTo = 0x0214;
inline constexpr std::uint16_t kCreatePenIndirect = 0x02FA;
inline constexpr std::uint16_t kCreateFontIndirect = 0x02FB;
inline constexpr std::uint16_t kTextOut = 0x0521;
inline constexpr std::uint16_t kExtTextOut = 0x0A32;
inline constexpr std::uint16_t kStretchDib = 0x0F43;
// Object-creating records we do not draw with, but which take a slot in the
// object table all the same.
inline constexpr std::uint16_t kCreateBrushIndirect = 0x02FC;
inline constexpr std::uint16_t kCreatePalette = 0x00F7;
inline constexpr std::uint16_t kCreatePatternBrush = 0x01F9;
inline constexpr std::uint16_t kCreateRegion = 0x06FF;
inline constexpr std::uint16_t kDibCreatePatternBrush = 0x0142;

inline constexpr std::uint16_t kMapAnisotropic = 8;
inline constexpr std::uint16_t kBkTransparent = 1;
inline constexpr std::uint16_t kAlignTopLeft = 0;  // TA_TOP | TA_LEFT | TA_NOUPDATECP
inline constexpr std::uint16_t kPenSolid = 0;
inline constexpr int kPenWidth = 10;  // a thin line: 1/100 inch
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
inline constexpr std::uint16_t kDibRgbColors = 0;
inline constexpr int kBitmapInfoHeaderBytes = 40;
inline constexpr int kFaceNameBytes = 32;  // LOGFONT face name, with its zero
inline constexpr int kLogFontFixedBytes = 18;
inline constexpr std::uint16_t kEtoOpaque = 0x0002;
inline constexpr std::uint16_t kEtoClipped = 0x0004;

// Bytes of one bottom-up 24-bit DIB row, padded to 4 bytes.
inline constexpr std::int64_t DibStride(std::int64_t pixel_w) { return (pixel_w * 3 + 3) / 4 * 4; }

// Font height in logical units for a size in points (negative: the height
// of the characters, without internal leading).
inline constexpr int FontHeight(int size_pt) { return -((size_pt * kUnitsPerInch + 36) / 72); }

// The placeable header's bounding box and resolution.
// The largest paper a page image may claim, each side: more than any paper
// has (and the most a PDF page holds). A header giving a few units per inch
// would otherwise make a page hundreds of metres wide.
constexpr int kMaxPageInches = 200;

struct PlaceableBounds {
  int left = 0, top = 0, right = 0, bottom = 0;
  int units_per_inch = 0;
};

// Reads and checks the placeable header at the start of a page image.
Status ReadPlaceableBounds(const std::string& path, PlaceableBounds& bounds);

}  // namespace eoc::platform::wmf

// Layout data of a banded report and of a window, as plain tables. The
// module keeps its layouts as constexpr arrays of these rows; the report
// engine and the window system walk them.
//
// A report's rows are its bands and controls in declaration order, depth
// first: a band row, then its controls, then the next band. The row's place
// (from 1) is its control number. Report units: thousandths of an inch.
#pragma once

#include <climits>
#include <cstdint>
#include <span>

#include "eoc/types.h"

namespace eoc::host {

inline constexpr int kAuto = INT_MIN;  // "the layout gives no value"

enum class Kind : unsigned char {
  // bands
  kPageHeader,   // placed at x, y on the page
  kPageFooter,   // placed at x, y on the page
  kGroup,        // a break group on a bound key; its header/detail/footer follow
  kGroupHeader,  // printed before the first band of a new key
  kDetail,       // printed by code, stacked in the detail area
  kGroupFooter,  // printed when the key changes and at the end
  // controls
  kValue,       // one bound value through its picture
  kText,        // fixed text
  kTextBox,     // bound text wrapped at word boundaries within the box
  kImage,       // picture file, name set at run time
  kLine,        // horizontal when h == 0, vertical when w == 0
  kPageNumber,  // current page number through its picture
  // window controls
  kProgress,  // progress bar
  kButton,
};

inline constexpr bool IsBand(Kind k) { return k <= Kind::kGroupFooter; }

enum class Align : unsigned char { kLeft, kRight, kCenter };

// Font styles: a weight plus flags.
inline constexpr int kWeightRegular = 400;
inline constexpr int kWeightBold = 700;
inline constexpr int kStyleItalic = 4096;
inline constexpr int kStyleUnderline = 8192;

// A font that gives only some of its parts; the rest comes from the
// layout's default font.
struct FontSpec {
  const char* typeface = nullptr;  // nullptr: default
  int size = 0;                    // points; 0: default
  int style = 0;                   // weight + flags; 0: default
};

struct ControlDecl {
  const char* name;  // "?RPT:DETAIL", "?LOC:TOTAL"
  Kind kind;
  int x, y, w, h;  // kAuto where the layout gives none
  FontSpec font{};
  Align align = Align::kLeft;
  int offset = 0;                 // distance kept from the aligned edge
  const char* text = nullptr;     // fixed text
  const char* picture = nullptr;  // value/page-number picture
  int bound = -1;                 // index into the bound values (0-based), -1 none
  bool hidden = false;
};

struct ReportDecl {
  const char* module;  // "EOC01$EOC01001"
  const char* label;   // "P1$REPORT"
  int detail_x, detail_y, detail_w, detail_h;
  int paper_w, paper_h, paper_kind;
  const char* default_typeface;
  int default_size;
  int default_style;
  std::span<const ControlDecl> controls;  // number = index + 1
  // A band that never stands alone at the top of a page: when it does not fit
  // where it falls, the band printed just before it goes to the next page
  // with it. 0: none.
  int keep_with_previous = 0;
  // A band row and its controls, not numbered: drawn under the page header
  // on every page where the outermost group goes on from the page before,
  // with the values of the group it continues. Empty: none.
  std::span<const ControlDecl> continuation = {};
};

struct WindowDecl {
  const char* module;
  const char* label;  // "P1$PROGRESSWINDOW"
  const char* title;
  int w, h;  // dialog units
  bool centered;
  std::span<const ControlDecl> controls;  // number = index + 1
};

// A value the layout shows, read through `address` whenever it prints.
struct BoundValue {
  const char* name;  // "LOC:TOTAL"
  ValueKind type;
  const void* address;
  int size;  // bytes (text: including the zero)
};

}  // namespace eoc::host

// Breaking a text into lines that fit a width, at word boundaries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_metrics.h"

namespace eoc::platform {

// Appends to `lines` (cleared first) at most `max_lines` pieces of `text`,
// each no wider than `width` in `font`. Lines break at blanks (the blanks
// at a break are dropped) and at CR/LF; a single word wider than the whole
// width is broken at the last character that fits. What does not fit in
// `max_lines` lines is cut. The pieces point into `text`.
void WrapText(std::string_view text, int width, const FontMeasure& font, int max_lines,
              std::vector<std::string_view>& lines);

// The ellipsis, Windows-1252.
inline constexpr char kEllipsis = '\x85';

// Like WrapText; when the text does not end within `max_lines` lines, the
// last line is refilled from where it starts, cut at the last character
// that leaves room for an ellipsis, and ended with one. That line is held
// in `last` (which lines.back() then points into). Returns whether the
// text was shortened.
bool FitText(std::string_view text, int width, const FontMeasure& font, int max_lines,
             std::vector<std::string_view>& lines, std::string& last);

}  // namespace eoc::platform

// Breaking a text into lines that fit a width, at word boundaries.
#pragma once

#include <string_view>
#include <vector>

#include "platform/report/font_metrics.h"

namespace eoc::platform {

// Appends to `lines` (cleared first) at most `max_lines` pieces of `text`,
// each no wider than `width` in `font`. Lines break at blanks (the blanks
// at a break are dropped) and at CR/LF; a single word wider than the whole
// width is broken at the last character that fits. What does not fit in
// `max_lines` lines is cut. The pieces point into `text`.
void WrapText(std::string_view text, int width, const FontMeasure& font, int max_lines,
              std::vector<std::string_view>& lines);

}  // namespace eoc::platform

/*
 * Scans a decimal number off the front of a text from left to right, and narrows it to 32 bits by
 * truncation and clamping.
 */
#include "eoc01/statements/text_number.h"

#include <cmath>

namespace eoc01 {

double TextAsNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    // For "2.5" value is 2 at the point, then 5 * 0.1 is added.
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return sign * value;
}

std::int32_t TextAsInt32(std::string_view text) {
  const double v = std::trunc(TextAsNumber(text));
  // Converting an out-of-range double to an integer is undefined, so both limits are tested before
  // the cast.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

}  // namespace eoc01

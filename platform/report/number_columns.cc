#include "platform/report/number_columns.h"

#include <algorithm>

namespace eoc::platform {
namespace {

bool SameLine(int top, int bottom, int other_top, int other_bottom) {
  return other_top < bottom && other_bottom > top;
}

// Two numbers side by side share what lies between their usual spans: a
// right-aligned one on the left keeps its right edge and grows leftwards, a
// left-aligned one on the right keeps its left edge; otherwise they meet
// halfway.
int Boundary(const NumberSlot& left, const NumberSlot& right) {
  if (left.anchor == left.usual.right) return left.usual.right;
  if (right.anchor == right.usual.left) return right.usual.left;
  return (left.usual.right + right.usual.left) / 2;
}

}  // namespace

void FindNumberColumns(std::span<NumberSlot> slots, std::span<const Obstacle> obstacles,
                       int band_right, int gap) {
  for (NumberSlot& s : slots) {
    s.kept = {0, band_right};
    for (const Obstacle& o : obstacles) {
      if (!SameLine(s.top, s.bottom, o.top, o.bottom)) continue;
      if (o.right <= s.anchor) s.kept.left = std::max(s.kept.left, o.right);
      if (o.left >= s.anchor) s.kept.right = std::min(s.kept.right, o.left);
    }
    const Span between = s.kept;
    for (const NumberSlot& o : slots) {
      if (&o == &s || !SameLine(s.top, s.bottom, o.top, o.bottom)) continue;
      if (o.anchor <= between.left || o.anchor >= between.right) continue;
      if (o.anchor < s.anchor) s.kept.left = std::max(s.kept.left, Boundary(o, s));
      if (o.anchor > s.anchor) s.kept.right = std::min(s.kept.right, Boundary(s, o));
    }
    s.kept.left += gap;
    s.kept.right -= gap;
  }
}

std::string WidestNumber(const Picture& picture) {
  const std::string decimals =
      picture.decimals > 0 ? "." + std::string(static_cast<std::size_t>(picture.decimals), '9')
                           : std::string();
  std::string widest;
  for (int digits = 1;; ++digits) {
    std::string whole;
    for (int i = 0; i < digits; ++i) {
      if (i > 0 && (digits - i) % 3 == 0) whole.push_back(',');
      whole.push_back('9');
    }
    if (static_cast<int>(whole.size() + decimals.size()) > picture.width) return widest;
    widest = whole + decimals;
  }
}

Picture WholeNumberPicture(const Picture& picture) {
  Picture wide = picture;
  wide.width = 40;  // 18 digits, their separators, a minus and 15 decimals
  wide.zero_fill = false;
  return wide;
}

}  // namespace eoc::platform

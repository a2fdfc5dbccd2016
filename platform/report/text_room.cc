#include "platform/report/text_room.h"

#include <algorithm>

namespace eoc::platform {
namespace {

bool Meet(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

}  // namespace

Room FindRoom(int x, int y, int line_height, int spacing, int right_limit, int bottom_limit,
              std::span<const Box> others) {
  Room room;
  // `bar`: where the nearest neighbour stands; `end`: where the text may end.
  int bar = right_limit, end = right_limit, keep = 0;
  for (const Box& b : others) {
    if (!b.narrows || b.left <= x || b.left + b.reach >= end) continue;
    if (!Meet(y, y + line_height, b.top, b.bottom)) continue;
    bar = b.left;
    end = b.left + b.reach;
    keep = b.keep;
  }
  room.width = std::max(0, end - x);
  room.fill = std::max(0, room.width - keep);
  // Further lines while the block below the first line stays clear of every
  // control within the width and inside the band.
  for (;;) {
    const int bottom = y + room.lines * spacing + line_height;
    if (bottom > bottom_limit) break;
    const bool clear = std::none_of(others.begin(), others.end(), [&](const Box& b) {
      return Meet(x, bar, b.left, b.right) && Meet(y + line_height, bottom, b.top, b.bottom);
    });
    if (!clear) break;
    ++room.lines;
  }
  return room;
}

}  // namespace eoc::platform

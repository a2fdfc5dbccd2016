// How much room a text has in its band, worked out from where the band's
// other controls stand: the width up to the nearest control to its right
// whose height meets its line (or the right margin), and how many lines
// stack below it before they would meet another control (or the band's
// end). Band coordinates, thousandths of an inch.
#pragma once

#include <span>

namespace eoc::platform {

// The place a control takes: left/top inclusive, right/bottom exclusive.
// A line is one unit thick, so a horizontal line still bars the lines below;
// it does not narrow a text it runs through (a rule under or over a text is
// no neighbour to make way for).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool narrows = true;
  int reach = 0;  // how far past its left edge a text beside it may end
  int keep = 0;   // the blank a text that had to make way leaves before it
};

struct Room {
  int width = 0;  // from the text's start: a text this wide stands as laid out
  int fill = 0;   // what a wider text is wrapped and cut to
  int lines = 1;  // at least one
};

// The room of a text that starts at (x, y) with lines `line_height` high and
// `spacing` apart, among `others` (the text's own box not among them).
// Controls that start left of x or at x do not narrow the width: the text
// cannot get out of their way by being shorter.
Room FindRoom(int x, int y, int line_height, int spacing, int right_limit, int bottom_limit,
              std::span<const Box> others);

}  // namespace eoc::platform

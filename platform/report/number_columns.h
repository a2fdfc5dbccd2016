// The columns the numbers of a band keep to.
//
// A number prints as its picture lays it out while it stays where the widest
// value of that picture prints (its usual span). One its picture has no
// positions for is drawn whole instead, right-aligned in its kept span (from
// the rule or the usual span of the number on its left to the one on its
// right), in the largest size of its face up to its own that the span holds.
#pragma once

#include <span>
#include <string>

#include "platform/report/picture.h"

namespace eoc::platform {

struct Span {
  int left = 0, right = 0;
};

// One number control of a band, in band coordinates.
struct NumberSlot {
  int top = 0, bottom = 0;  // its line
  int anchor = 0;           // where its picture ties it: the left or right edge
  Span usual;               // the widest value as laid out
  Span kept;                // out
};

// What else stands in the band: a vertical rule (left == right) or the box
// of a text or picture.
struct Obstacle {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Fills each slot's kept span: between the obstacles on its line left and
// right of its anchor, and within that the usual spans of the other numbers
// there; `gap` clear of what bounds it and inside [0, band_right].
void FindNumberColumns(std::span<NumberSlot> slots, std::span<const Obstacle> obstacles,
                       int band_right, int gap);

// The widest text `picture` prints: nines in all the positions it has.
std::string WidestNumber(const Picture& picture);

// A picture with positions for the whole of any number `picture` lacks
// positions for: its decimals and blank zero, room to spare.
Picture WholeNumberPicture(const Picture& picture);

}  // namespace eoc::platform

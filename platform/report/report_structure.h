// The shape of a banded layout, worked out once when a report is prepared:
// which band every control belongs to, the break groups with their header,
// footer and key, and the bound values each band reads.
#pragma once

#include <vector>

#include "eoc/layout.h"

namespace eoc::platform {

struct GroupShape {
  int number = 0;  // the kGroup row
  int key = -1;    // index of the break key among the bound values
  int header = 0;  // band numbers, 0 when the layout has none
  int footer = 0;
};

struct BandShape {
  int first = 0, last = -1;  // its controls, by number (empty when last < first)
  int group = -1;            // index into groups, -1 outside any group
};

struct ReportShape {
  // Per number - 1: the band of a control; for a band, its own number.
  std::vector<int> band_of;
  // Per number - 1: meaningful for band rows.
  std::vector<BandShape> bands;
  std::vector<GroupShape> groups;
  std::vector<int> page_headers, page_footers;
  // Per group: the bound values its footer shows (kept aside for it).
  std::vector<std::vector<int>> footer_values;

  static ReportShape Of(const host::ReportDecl& layout);
};

}  // namespace eoc::platform

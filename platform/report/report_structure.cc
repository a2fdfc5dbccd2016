/*
 * Walks the controls in number order, giving each to the latest band before it and noting which
 * break group is open. A second pass goes through the group footers and lists the bound values
 * they read. The result depends on the order of the layout: a band comes before its controls, and
 * a group before its header and footer.
 */
#include "platform/report/report_structure.h"

#include <algorithm>

namespace eoc::platform {

using host::Kind;

ReportShape ReportShape::Of(const host::ReportDecl& layout) {
  ReportShape s;
  const int n = static_cast<int>(layout.controls.size());
  s.band_of.assign(static_cast<std::size_t>(n), 0);
  s.bands.assign(static_cast<std::size_t>(n), BandShape{});
  int band = 0;
  int group = -1;  // the open group, while its bands follow
  for (int number = 1; number <= n; ++number) {
    const host::ControlDecl& c = layout.controls[static_cast<std::size_t>(number - 1)];
    const std::size_t i = static_cast<std::size_t>(number - 1);
    if (!host::IsBand(c.kind)) {
      s.band_of[i] = band;
      if (band > 0) {
        BandShape& b = s.bands[static_cast<std::size_t>(band - 1)];
        // A new range is empty (0 to -1), so the first control sets both ends: controls 5 to 7
        // give first 5, last 7.
        if (b.last < b.first) b.first = number;
        b.last = number;
      }
      continue;
    }
    band = number;
    s.band_of[i] = number;
    switch (c.kind) {
      case Kind::kPageHeader:
        s.page_headers.push_back(number);
        group = -1;
        break;
      case Kind::kPageFooter:
        s.page_footers.push_back(number);
        group = -1;
        break;
      case Kind::kGroup:
        group = static_cast<int>(s.groups.size());
        s.groups.push_back(GroupShape{number, c.bound, 0, 0});
        break;
      case Kind::kGroupHeader:
        if (group >= 0) s.groups[static_cast<std::size_t>(group)].header = number;
        break;
      case Kind::kGroupFooter:
        if (group >= 0) s.groups[static_cast<std::size_t>(group)].footer = number;
        break;
      case Kind::kDetail:
        break;
      default:
        break;
    }
    // The footer must be given its group before the next line closes it.
    if (c.kind != Kind::kPageHeader && c.kind != Kind::kPageFooter) s.bands[i].group = group;
    if (c.kind == Kind::kGroupFooter) group = -1;  // the group ends with its footer
  }

  s.footer_values.resize(s.groups.size());
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    const int footer = s.groups[g].footer;
    // A group without a footer keeps an empty list, so footer_values still matches groups by
    // index.
    if (footer == 0) continue;
    const BandShape& b = s.bands[static_cast<std::size_t>(footer - 1)];
    for (int number = b.first; number <= b.last; ++number) {
      const int bound = layout.controls[static_cast<std::size_t>(number - 1)].bound;
      auto& v = s.footer_values[g];
      // Unbound controls (-1) are skipped, and a value shown twice in the footer is listed once.
      if (bound >= 0 && std::find(v.begin(), v.end(), bound) == v.end()) v.push_back(bound);
    }
  }
  return s;
}

}  // namespace eoc::platform

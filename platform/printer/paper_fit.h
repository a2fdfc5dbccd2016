// Where a page goes on the sheet a printer feeds: the whole sheet when the
// sheet is the page's paper; otherwise the page scaled by one factor on both
// axes, as large as fits, and centred, so text keeps its proportions and
// stays inside its boxes.
#pragma once

#include <QRectF>
#include <QSizeF>

namespace eoc::platform {

// Both sizes in the same unit; the result is a rectangle of the sheet.
QRectF FitPageOnSheet(const QSizeF& page, const QSizeF& sheet);

}  // namespace eoc::platform

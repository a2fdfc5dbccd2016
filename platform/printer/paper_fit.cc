/*
 * Scales the page by the smaller of its two side ratios and halves the leftover space on each
 * axis; an empty page gets the whole sheet.
 */
#include "platform/printer/paper_fit.h"

#include <algorithm>

namespace eoc::platform {

QRectF FitPageOnSheet(const QSizeF& page, const QSizeF& sheet) {
  if (page.width() <= 0 || page.height() <= 0) return QRectF(QPointF(0, 0), sheet);
  const double scale = std::min(sheet.width() / page.width(), sheet.height() / page.height());
  const QSizeF shown = page * scale;
  return QRectF(QPointF((sheet.width() - shown.width()) / 2, (sheet.height() - shown.height()) / 2),
                shown);
}

}  // namespace eoc::platform

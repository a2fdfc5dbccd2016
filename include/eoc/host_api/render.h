// Plays a page image (Windows metafile written by the report engine) onto a
// QPainter. The preview, printing and the PDF/PNG tools all use this one
// renderer, so what is previewed is what prints.
#pragma once

#include "eoc/export.h"

#include <string>

#include "eoc/status.h"

class QPainter;
class QRectF;
class QSizeF;

namespace eoc::platform {

// Size of the page in inches, from the metafile's placeable header.
// Any thread.
EOC_API Status PageSizeInches(const std::string& wmf_path, QSizeF& size);

// Draws the page scaled to fill `target` (device coordinates of `painter`).
// The painter's thread.
EOC_API Status RenderPage(QPainter& painter, const std::string& wmf_path, const QRectF& target);

}  // namespace eoc::platform

// Plays a page image (Windows metafile written by the report engine) onto a
// QPainter. The preview, printing and the PDF/PNG tools all use this one
// renderer, so what is previewed is what prints.
#pragma once

#include "eoc/export.h"

#include <string>
#include <vector>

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

// Writes the page images into one PDF at `path` (a file system name, UTF-8)
// with the print files' PDF writer, as a print file is made: under a fresh
// name beside it, renamed into place when complete. `creator` names the
// program in the document information. Messages are Windows-1252, as the
// renderer's. Any thread.
EOC_API Status WritePagesPdf(const std::vector<std::string>& page_files, const std::string& path,
                             const std::string& creator);

}  // namespace eoc::platform

// Reading an image file (PNG, JPEG, BMP, whatever Qt's image readers know)
// into the 24-bit bottom-up bitmap a page draws.
#pragma once

#include <string>

#include "eoc/status.h"
#include "platform/metafile/page.h"

namespace eoc::platform {

// Fills image.pixel_w, pixel_h and bgr; transparent parts become white. Only
// a regular file is read (a FIFO would wait forever). A picture larger than
// max_w x max_h pixels (0: no limit) is scaled down to that size once here,
// so pages do not each carry the full picture. A failure says why, without
// the file name. `path` is a UTF-8 path.
Status ReadPictureFile(const std::string& path, int max_w, int max_h, DrawImage& image);

}  // namespace eoc::platform

// Reading an image file (PNG, JPEG, BMP, whatever Qt's image readers know)
// into the 24-bit bottom-up bitmap a page draws.
#pragma once

#include <string>

#include "platform/metafile/page.h"
#include "platform/status.h"

namespace eoc::platform {

// Fills image.pixel_w, pixel_h and bgr; transparent parts become white. A
// failure says why, without the file name.
Status ReadPictureFile(const std::string& path, DrawImage& image);

}  // namespace eoc::platform

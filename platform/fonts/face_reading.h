// A face read from its font file through HarfBuzz, and whether it can be
// used: measured with, and embedded into a print file.
#pragma once

#include <string>

#include "platform/fonts/font_metrics.h"

namespace eoc::platform {

enum class FaceVerdict {
  kUsable,
  kUnreadable,     // no glyphs, no metrics, no characters, or no outlines we embed
  kNotEmbeddable,  // its licence forbids it
};

// Fills `face` from font `index` of the file at `path`; `face` holds the
// face read only when usable.
FaceVerdict ReadFace(const std::string& path, int index, FontFace& face);

}  // namespace eoc::platform

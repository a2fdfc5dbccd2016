// Command line of eoc-render:
//   eoc-render PÁGINA.wmf... --png CARPETA [--dpi N] | --pdf ARCHIVO.pdf
//   eoc-render --help | --version
#pragma once

#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::tools {

struct RenderOptions {
  std::vector<std::string> inputs;
  std::string png_dir;   // one PNG per page, named after the page image
  std::string pdf;       // all pages into one PDF
  int dpi = 0;           // of the PNGs; 0: the default
  bool help = false;     // --help: the help on standard output, nothing else
  bool version = false;  // --version
};

// Parses `args` (without the program name); a failure says why.
platform::Status ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options);

inline constexpr int kDefaultPngDpi = 100;
// The most pixels a PNG may have (4 GiB of image in memory): a letter page
// at the highest resolution fits; a larger page at it is refused before the
// image is made rather than left to fail for memory.
inline constexpr long long kMaxPngPixels = 1LL << 30;

}  // namespace eoc::tools

// Command line of eoc-render:
//   eoc-render IN.wmf... --png OUT_DIR | --pdf OUT.pdf [--dpi N]
#pragma once

#include <string>
#include <vector>

namespace eoc::tools {

struct RenderOptions {
  std::vector<std::string> inputs;
  std::string png_dir;  // one PNG per page, named after the page image
  std::string pdf;      // all pages into one PDF
  int dpi = 0;          // 0: the default of the output
};

// Parses `args` (without the program name); on failure returns false and
// says why in `error`.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error);

inline constexpr int kDefaultPngDpi = 100;
inline constexpr int kDefaultPdfDpi = 1200;

}  // namespace eoc::tools

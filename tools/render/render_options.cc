#include "tools/render/render_options.h"

#include <charconv>

namespace eoc::tools {

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
  options = RenderOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--png" || a == "--pdf" || a == "--dpi") {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      if (a == "--png") {
        options.png_dir = v;
      } else if (a == "--pdf") {
        options.pdf = v;
      } else {
        int dpi = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), dpi);
        if (ec != std::errc() || end != v.data() + v.size() || dpi < 10 || dpi > 2400) {
          error = "--dpi needs a number from 10 to 2400";
          return false;
        }
        options.dpi = dpi;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      options.inputs.push_back(a);
    }
  }
  if (options.inputs.empty()) {
    error = "no page images given";
    return false;
  }
  if (options.png_dir.empty() == options.pdf.empty()) {
    error = "give exactly one of --png OUT_DIR and --pdf OUT.pdf";
    return false;
  }
  return true;
}

}  // namespace eoc::tools

#include "tools/render/render_options.h"

#include <charconv>

namespace eoc::tools {

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
  options = RenderOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--png" || a == "--pdf" || a == "--dpi") {
      if (i + 1 >= args.size()) {
        error = "falta el valor de " + a;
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
          error = "valor no válido para --dpi: \"" + v + "\" (se espera un número de 10 a 2400)";
          return false;
        }
        options.dpi = dpi;
      }
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version" || a == "-V") {
      options.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "opción desconocida: " + a + " (vea --help)";
      return false;
    } else {
      options.inputs.push_back(a);
    }
  }
  if (options.help || options.version) return true;
  if (options.inputs.empty()) {
    error = "faltan las imágenes de página (.wmf)";
    return false;
  }
  if (options.png_dir.empty() == options.pdf.empty()) {
    error = "dé una sola de --png CARPETA y --pdf ARCHIVO.pdf";
    return false;
  }
  return true;
}

}  // namespace eoc::tools

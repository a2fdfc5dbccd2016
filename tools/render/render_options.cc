/*
 * Turns the argument list into a RenderOptions in two stages: a loop reads the arguments from left
 * to right and stops at the first bad one, then checks on the whole set reject combinations that
 * make no sense. A failure can leave the options partly filled.
 */
#include "tools/render/render_options.h"

#include <charconv>

namespace eoc::tools {

platform::Status ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options) {
  using platform::Status;
  options = RenderOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--png" || a == "--pdf" || a == "--dpi") {
      if (i + 1 >= args.size()) {
        return Status::InvalidInput("falta el valor de " + a);
      }
      // The value is taken whatever it looks like: in "--png --pdf", "--pdf" becomes the folder.
      const std::string& v = args[++i];
      if (a == "--png") {
        options.png_dir = v;
      } else if (a == "--pdf") {
        options.pdf = v;
      } else {
        int dpi = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), dpi);
        // The end check refuses trailing characters: "300x" parses as 300 but stops before the
        // "x".
        if (ec != std::errc() || end != v.data() + v.size() || dpi < 10 || dpi > 2400) {
          return Status::InvalidInput("valor no válido para --dpi: \"" + v +
                                      "\" (se espera un número de 10 a 2400)");
        }
        options.dpi = dpi;
      }
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version" || a == "-V") {
      // The size test lets a lone "-" through as an input.
      options.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Status::InvalidInput("opción desconocida: " + a + " (vea --help)");
    } else {
      options.inputs.push_back(a);
    }
  }
  // Help and version need no inputs or output, so they return before those checks.
  if (options.help || options.version) return Status::Ok();
  if (options.inputs.empty()) {
    return Status::InvalidInput("faltan las imágenes de página (.wmf)");
  }
  // Equal emptiness means both were given or neither.
  if (options.png_dir.empty() == options.pdf.empty()) {
    return Status::InvalidInput("dé una sola de --png CARPETA y --pdf ARCHIVO.pdf");
  }
  // The PDF keeps texts, lines and pictures as they are drawn: it has no
  // resolution of its own.
  if (!options.pdf.empty() && options.dpi) {
    return Status::InvalidInput("--dpi vale solo con --png: el PDF no tiene resolución");
  }
  return Status::Ok();
}

}  // namespace eoc::tools

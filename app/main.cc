// eoc: the host program of the purchase-order print module.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/print_request.h"
#include "app/termination.h"
#include "platform/runtime/end_request.h"

namespace eoc::app {

int Fail(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "eoc: %s\n", line.c_str());
  return 1;
}

int HelpCommand() {
  std::printf(
      "eoc: imprime las órdenes de compra con el módulo EOC01\n\n"
      "  eoc print --db URL --company C --warehouse W --dest DESTINO [opciones]\n"
      "  eoc print ... --dest Disco|MetaFile --per-order CARPETA [--jobs N] [--pdf-a]\n"
      "  eoc init-db --db URL\n"
      "  eoc demo-db --db URL [--orders N] [--seed S]\n"
      "  eoc --help\n\n"
      "Opciones de print:\n%s\n"
      "Opciones de init-db y demo-db:\n"
      "  --db URL                        sqlite:RUTA o postgresql://usuario@servidor:puerto/base\n"
      "  --orders N                      número de órdenes de demostración (por omisión 200)\n"
      "  --seed S                        semilla de los datos (por omisión 1)\n\n"
      "La contraseña de PostgreSQL viene de PGPASSWORD o del archivo de contraseñas.\n"
      "Con --per-order: un documento por orden y CARPETA/manifest.json y .csv (clave, número,\n"
      "proveedor, páginas, archivo, tamaño, SHA-256, resultado); una orden fallida sale con 1.\n"
      "Estado de salida: 0 terminado, 2 cancelado, 1 error.\n",
      OptionsHelp(PrintOptionSpecs()).c_str());
  return 0;
}

}  // namespace eoc::app

int main(int argc, char** argv) {
  using namespace eoc::app;
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.empty()) {
    HelpCommand();
    return 1;
  }
  const std::string& command = all[0];
  const std::span<const std::string> rest(all.data() + 1, all.size() - 1);
  for (const std::string& a : all) {
    if (a == "--help" || a == "-h") return HelpCommand();
  }
  if (command == "print") {
    HandleTerminationSignals();
    const int status = PrintCommand(rest);
    // A signal that came after the run had ended still ends the process.
    if (const int signal_number = eoc::platform::EndSignal(); signal_number != 0) {
      EndBySignal(signal_number);
    }
    return status;
  }
  if (command == "init-db") return InitDbCommand(rest);
  if (command == "demo-db") return DemoDbCommand(rest);
  return Fail("orden desconocida: " + command + " (print, init-db, demo-db o --help)");
}

// eoc: the host program of the purchase-order print module.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/print_request.h"
#include "app/termination.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/library_version.h"

namespace eoc::app {
namespace {

// eoc print with the termination signals handled (app/termination.h): a
// signal that came after the run had ended still ends the process by it.
int PrintEndingBySignal(std::span<const std::string> args) {
  HandleTerminationSignals();
  const int status = PrintCommand(args);
  // Handling stops before the recorded signal is read. With the two steps swapped, a signal
  // arriving between them could be recorded and then go unnoticed.
  StopHandlingTerminationSignals();
  if (const int signal_number = platform::EndSignal(); signal_number != 0)
    EndBySignal(signal_number);
  return status;
}

struct Command {
  const char* name;
  const char* usage;    // after "eoc "
  const char* summary;  // one line
  // A function, so the option table is fetched when help needs it; run's result becomes the exit
  // status of the process.
  std::span<const OptionSpec> (*options)();
  int (*run)(std::span<const std::string>);
};

// clang-format off
const Command kCommands[] = {
    {"print", "print --db URL --company C --warehouse W --dest DESTINO [opciones]",
     "imprime las órdenes de compra con el módulo EOC01", PrintOptionSpecs, PrintEndingBySignal},
    {"init-db", "init-db --db URL", "crea el esquema en una base de datos vacía", InitDbOptionSpecs,
     InitDbCommand},
    {"demo-db", "demo-db --db URL [--orders N] [--seed S] [--full-texts]",
     "llena una base de datos nueva con datos de demostración", DemoDbOptionSpecs, DemoDbCommand},
};
// clang-format on

constexpr const char* kPerOrderHelp =
    "Con --per-order CARPETA (--dest Disco o MetaFile): un documento por orden y\n"
    "CARPETA/manifest.json y .csv (clave, número, proveedor, páginas, archivo, tamaño, SHA-256,\n"
    "resultado); una orden fallida hace salir con 1.\n";
constexpr const char* kPasswordHelp =
    "La contraseña de PostgreSQL viene de PGPASSWORD o del archivo de contraseñas.\n";
constexpr const char* kExitStatus =
    "Estado de salida: 0 terminado, 1 error (una línea en la salida de errores), 2 cancelado.\n";

const Command* Find(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Compares whole arguments at any position, so "eoc print --help" is found as well as "eoc
// --help". The test on b keeps an omitted second spelling from matching an empty argument.
bool Asks(std::span<const std::string> args, std::string_view a, std::string_view b = {}) {
  for (const std::string& x : args)
    if (x == a || (!b.empty() && x == b)) return true;
  return false;
}

// Null for only lists every command. The address comparison works because Find returns pointers
// into kCommands itself. For print the last line reads "eoc print --help", with no command "eoc
// --help".
void ShortUsage(std::FILE* out, const Command* only) {
  for (const Command& c : kCommands) {
    if (!only || only == &c) std::fprintf(out, "uso: eoc %s\n", c.usage);
  }
  std::fprintf(out, "     eoc %s--help   (ayuda)\n",
               only ? (std::string(only->name) + " ").c_str() : "");
}

}  // namespace

// Line ends become blanks before Printable sees the text, which keeps an error on one line.
// Returns 1 so that callers can write "return Fail(...)" and end with the error status.
int Fail(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Values are echoed through Shown already; what came from elsewhere
  // still reaches the terminal as text only.
  std::fprintf(stderr, "eoc: %s\n", Printable(line).c_str());
  return 1;
}

// An empty or unknown command makes Find return null, and the usage of all commands is shown.
int UsageError(std::string_view command, const std::string& text) {
  Fail(text);
  ShortUsage(stderr, Find(command));
  return 1;
}

// A known name gets its own options; an empty one falls through to the help of the whole program.
// Both return 0.
int HelpCommand(std::string_view command) {
  if (const Command* c = Find(command)) {
    std::printf("eoc %s: %s\n\n  eoc %s\n\nOpciones:\n%s\n%s", c->name, c->summary, c->usage,
                OptionsHelp(c->options()).c_str(), kExitStatus);
    if (command == "print") {
      std::printf("%s%s", kPerOrderHelp, kPasswordHelp);
    }
    return 0;
  }
  std::printf("eoc %s: imprime las órdenes de compra con el módulo EOC01\n\n", EOC_VERSION);
  for (const Command& c : kCommands) std::printf("  eoc %s\n", c.usage);
  std::printf("  eoc --version\n  eoc [ORDEN] --help\n\n");
  for (const Command& c : kCommands) {
    std::printf("Opciones de %s:\n%s\n", c.name, OptionsHelp(c.options()).c_str());
  }
  std::printf("%s%s%s", kPerOrderHelp, kPasswordHelp, kExitStatus);
  return 0;
}

}  // namespace eoc::app

int main(int argc, char** argv) {
  using namespace eoc::app;
  const std::vector<std::string> all(argv + 1, argv + argc);
  // Must come before all[0] and the span below: with no arguments, size() - 1 would wrap round to
  // a huge length.
  if (all.empty()) return UsageError("", "falta la orden (print, init-db o demo-db)");
  const std::string& command = all[0];
  const std::span<const std::string> rest(all.data() + 1, all.size() - 1);
  // Looked for before the command is even resolved, so "eoc print --version" tells the versions
  // and prints no orders.
  if (Asks(all, "--version", "-V")) {
    // The library's numbers are those of the one this process runs with.
    const eoc::LibraryVersionNumber library = eoc::LibraryVersion();
    const eoc::ContractVersion contract = eoc::HostContractVersion();
    std::printf("eoc %s (libeochost %u.%u.%u, contrato %u.%u)\n", EOC_VERSION, library.major,
                library.minor, library.patch, contract.major, contract.minor);
    return 0;
  }
  const Command* c = Find(command);
  // Help goes ahead of the unknown-command error: "eoc xyz --help" shows the general help and
  // exits with 0.
  if (Asks(all, "--help", "-h")) return HelpCommand(c ? c->name : "");
  if (!c) {
    return UsageError("", "orden desconocida: " + Shown(command) + " (print, init-db o demo-db)");
  }
  return c->run(rest);
}

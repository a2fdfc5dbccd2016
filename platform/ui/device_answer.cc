/*
 * Checks a device choice before a run relies on it, and copies a choice into the ZAF globals.
 * CheckDeviceAnswer is the full check: it takes the length of the file base, the generic printer,
 * the output folder and the printer in turn, and the first failure comes back as a Spanish message
 * for the user. FillZaf checks nothing itself, so a choice has to pass before it gets there.
 * Printer queries go through Qt under PrintSupportMutex, which the device dialog takes for its own
 * queries too.
 */
#include "eoc/host_api/device_answer.h"

#include <unistd.h>

#include <QPrinterInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/shown_value.h"
#include "eoc/output.h"
#include "platform/printer/print_support.h"
#include "platform/runtime/windows1252_qt.h"

namespace eoc::platform {
namespace {

// One byte per character, to join the message text; characters outside Latin-1 do not survive.
std::string Latin(const QString& s) { return s.toLatin1().toStdString(); }

// An empty name stands for the system's default printer, which has to exist just when something
// will be printed. A name that is given must exist even when nothing will be.
Status CheckPrinter(const std::string& printer, bool printing) {
  MutexLock lock(&PrintSupportMutex());
  EnsureGuiApplication();
  if (printer.empty()) {
    if (!printing || !QPrinterInfo::defaultPrinterName().isEmpty()) return Status::Ok();
    return Status::InvalidInput("no hay impresora predeterminada: elija una impresora");
  }
  if (!QPrinterInfo::printerInfo(FromWindows1252(printer)).isNull()) return Status::Ok();
  const QStringList known = QPrinterInfo::availablePrinterNames();
  return Status::InvalidInput("la impresora " + printer + " no existe (impresoras: " +
                              (known.isEmpty() ? std::string("ninguna") : Latin(known.join(", "))) +
                              ")");
}

}  // namespace

// `file_base` is host text: the file system sees its UTF-8 form, the
// message names it as the host wrote it.
Status CheckOutputFolder(const std::string& file_base) {
  namespace fs = std::filesystem;
  const fs::path host_parent = fs::path(file_base).parent_path();
  // A bare name such as "informe" has no parent, so "." is checked; "salida/informe" gives
  // "salida".
  const std::string folder = host_parent.empty() ? std::string(".") : host_parent.string();
  const fs::path parent = fs::path(SystemPath(file_base)).parent_path();
  const std::string path = parent.empty() ? std::string(".") : parent.string();
  if (Status s = MakeOutputFolder(path, folder); !s.ok()) return s;
  std::error_code ec;
  // The error_code form does not throw: a missing folder comes back as a status that fails the
  // exists test below.
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return Status::InvalidInput("la carpeta de salida " + folder + " no existe");
  if (!fs::is_directory(st)) {
    return Status::InvalidInput("la carpeta de salida " + folder + " no es una carpeta");
  }
  // Creating a file in a folder takes both write and search permission on it.
  if (::access(path.c_str(), W_OK | X_OK) != 0) {
    return Status::InvalidInput("no se puede escribir en la carpeta de salida " + folder + ": " +
                                std::strerror(errno));
  }
  return Status::Ok();
}

void FillZaf(const DeviceAnswer& answer, host::ZafGlobals& zaf) {
  zaf.DESTINO = answer.destination;
  zaf.GENPRINT = answer.generic_printer;
  zaf.TMPFILE = answer.file_base;
  // Narrowed to 16 bits, so the count must fit; the dialog's range of 1 to 999 does.
  zaf.NCOPIAS = static_cast<std::int16_t>(answer.copies);
  zaf.SLCFONT = answer.font ? 1 : 0;
  zaf.TYPEFACE = answer.typeface;
  zaf.FONTSIZE = answer.font_size;
  zaf.FONTCOLOR = answer.font_color;
  zaf.FONTSTYLE = answer.font_style;
  zaf.LANDSCAPE = answer.landscape ? 1 : 0;
  // An empty name leaves the thread's device as it is, which is how a choice says "keep the
  // printer in use".
  if (!answer.printer.empty()) host::SetPrinterProperty(host::kPrinterDevice, answer.printer);
}

Status CheckFileBaseFits(const DeviceAnswer& answer) {
  constexpr std::size_t kRoom = decltype(host::ZafGlobals::TMPFILE)::kCapacity;
  // Trailing blanks are padding and take no room; a base of exactly kRoom characters still passes.
  const std::string_view base = host::TrimRight(answer.file_base);
  if (base.size() <= kRoom) return Status::Ok();
  return Status::InvalidInput("la ruta base de los archivos de salida " +
                              ShownValue(std::string(base)) + " tiene " +
                              std::to_string(base.size()) + " caracteres; caben " +
                              std::to_string(kRoom) + " (ZAF.TMPFILE)");
}

Status CheckDeviceAnswer(const DeviceAnswer& answer, bool printing) {
  if (Status s = CheckFileBaseFits(answer); !s.ok()) return s;
  // Destination words as the run compares them: "Disco" exactly,
  // "MetaFile" in any case.
  const std::string_view dest = host::TrimRight(answer.destination);
  // The exact comparison matters: "disco" is neither word here, so it is checked as a destination
  // that prints on the printer.
  const bool disco = dest == "Disco";
  const bool metafile = host::SameTextIgnoringCase(dest, "MetaFile");
  if (disco && !host::SameTextIgnoringCase(host::TrimRight(answer.generic_printer), kGenericPdf)) {
    return Status::InvalidInput(
        "la impresora gen\xE9rica " + answer.generic_printer +
        " no existe: Disco escribe el archivo PDF por s\xED mismo (impresora "
        "gen\xE9rica PDF)");
  }
  if (disco || metafile) {
    if (Status s = CheckOutputFolder(std::string(host::TrimRight(answer.file_base))); !s.ok())
      return s;
  }
  // "Disco" prints into its file; every other destination prints on the
  // printer when asked.
  return CheckPrinter(answer.printer, printing && !disco);
}

}  // namespace eoc::platform

// The calling thread's printer settings and the printer properties of the
// host that read and set them.
#include <QPrinterInfo>
#include <charconv>
#include <optional>
#include <string>

#include "eoc/host_api/print.h"
#include "eoc/output.h"
#include "platform/printer/print_support.h"

namespace eoc::platform {
namespace {

// The default printer while a RememberedDefaultPrinter lives.
struct RememberedName {
  bool on = false;
  std::optional<std::string> name;  // once asked
};
RememberedName g_default EOC_GUARDED_BY(PrintSupportMutex());

}  // namespace

PrinterSettings& ThreadPrinter() {
  thread_local PrinterSettings settings;
  return settings;
}

RememberedDefaultPrinter::RememberedDefaultPrinter() {
  MutexLock lock(&PrintSupportMutex());
  g_default = {true, std::nullopt};
}

RememberedDefaultPrinter::~RememberedDefaultPrinter() {
  MutexLock lock(&PrintSupportMutex());
  g_default = {};
}

}  // namespace eoc::platform

namespace eoc::host {

namespace {

std::string DefaultPrinterName() {
  platform::MutexLock lock(&platform::PrintSupportMutex());
  platform::RememberedName& r = platform::g_default;
  if (r.name) return *r.name;
  std::string name = QPrinterInfo::defaultPrinterName().toStdString();
  if (r.on) r.name = name;
  return name;
}

}  // namespace

std::string PrinterProperty(int property) {
  const platform::PrinterSettings& p = platform::ThreadPrinter();
  switch (property) {
    case kPrinterDevice:
      // No device chosen yet: the one printing would use, CUPS's default.
      return p.device.empty() ? DefaultPrinterName() : p.device;
    case kPrinterToFile:
      return p.to_file ? "1" : "0";
    case kPrinterFileName:
      return p.file_name;
    case kPrinterCopies:
      return std::to_string(p.copies);
    default:
      return {};
  }
}

void SetPrinterProperty(int property, std::string_view value) {
  platform::PrinterSettings& p = platform::ThreadPrinter();
  value = TrimRight(value);
  switch (property) {
    case kPrinterDevice:
      p.device = value;
      break;
    case kPrinterToFile:
      p.to_file = !value.empty() && value != "0";
      break;
    case kPrinterFileName:
      p.file_name = value;
      break;
    case kPrinterCopies: {
      int n = 1;
      std::from_chars(value.data(), value.data() + value.size(), n);
      p.copies = n < 1 ? 1 : n;
      break;
    }
    default:
      break;
  }
}

}  // namespace eoc::host

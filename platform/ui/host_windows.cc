// The module's messages, stop prompt, clipboard, notices and device dialog,
// answered by the installed back end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eoc01/host/globals.h"
#include "eoc01/host/output.h"
#include "eoc01/host/services.h"
#include "platform/dictionary/cp1252.h"
#include "platform/host.h"
#include "platform/ui/backend.h"

namespace eoc::host {

void Message(std::string_view text, std::string_view caption, int icon) {
  platform::Ui().Message(text, caption, icon);
}

void StopPrompt(std::string_view text) {
  if (platform::Ui().StopPrompt(text)) return;
  // The user ends the application: the process ends here, not the run.
  std::fflush(stdout);
  const std::string reason = platform::Utf8From1252(text);
  std::fprintf(stderr, "eoc: la aplicaci\u00f3n termina a pedido del usuario: %.*s\n",
               static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  std::exit(1);
}

void SetClipboard(std::string_view text) { platform::Ui().SetClipboard(text); }

void Notice(std::string_view text) { platform::Ui().Notice(text); }

void OutputLost(std::string_view text) {
  platform::CountOutputFailed();
  platform::Ui().Notice(text);
}

void O_GETDEV() {
  // The device in use before the dialog, restored at the end of the run.
  ZAF.SAVPRINTER = PrinterProperty(kPrinterDevice);
  if (!platform::Ui().ChooseDevice(ZAF)) ZAF.PROCESO.Clear();
}

}  // namespace eoc::host

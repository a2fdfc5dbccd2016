// The module's messages, stop prompt, clipboard, notices and device dialog,
// answered by the installed back end.
#include <string>

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "eoc/services.h"
#include "platform/run_tally.h"

namespace eoc::host {

void Message(std::string_view text, std::string_view caption, int icon) {
  platform::Ui().Message(text, caption, icon);
}

void StopPrompt(std::string_view text) {
  if (platform::Ui().StopPrompt(text)) return;
  // The user ends the application: every run ends through its exit point,
  // so what the runs made is released, and the host program then ends.
  platform::RequestEndAtStopPrompt(std::string(text));
}

void SetClipboard(std::string_view text) { platform::Ui().SetClipboard(text); }

void Notice(std::string_view text) { platform::Ui().Notice(text); }

void OutputLost(std::string_view text) {
  platform::ThisThreadTally().OutputLost(text);
  platform::Ui().Notice(text);
}

void O_GETDEV() {
  // The dialog answers into a copy: no lock is held while the user chooses,
  // and the calling thread keeps its own answer whatever other runs' dialogs
  // publish to ZAF.
  ZafGlobals answer;
  {
    GlobalsLock lock;
    answer = ZAF;
  }
  // The device in use before the dialog, restored at the end of the run.
  answer.SAVPRINTER = PrinterProperty(kPrinterDevice);
  if (!platform::Ui().ChooseDevice(answer)) answer.PROCESO.Clear();
  platform::RecordThisThreadDeviceAnswer(answer);
  GlobalsLock lock;
  ZAF = answer;
}

}  // namespace eoc::host

// The module's one export. A whole run happens on the calling thread: the
// thread's line file, the run storage, the run itself, and the release at
// the exit point, where EndRun leads every run. No exception leaves here:
// an unexpected one is told to the user with its reason, and the run ends
// as one that printed nothing.
#include <exception>
#include <string>

#include "eoc01/host/globals.h"
#include "eoc01/host/output.h"
#include "eoc01/output/thread_line_file.h"
#include "eoc01/run/procedure.h"
#include "eoc01/state/run_state.h"

namespace {

void ReportUnexpectedFailure(const char* reason) noexcept {
  try {
    std::string text = "La impresi\xF3n de \xF3rdenes de compra termin\xF3 por un error inesperado: ";
    text.append(reason);
    eoc::host::Notice(text);
  } catch (...) {
    // Not even the notice could be made; the response still tells the host.
  }
  eoc::host::SetRunResponse(2);
}

}  // namespace

extern "C" void EOC01() {
  try {
    eoc01::SetUpLineFile();
    eoc01::RunState run;
    try {
      eoc01::RunProcedure(run);
    } catch (const eoc01::ExitPoint&) {
      run.Release();
    }
  } catch (const std::exception& e) {
    ReportUnexpectedFailure(e.what());
  } catch (...) {
    ReportUnexpectedFailure("unknown exception");
  }
}

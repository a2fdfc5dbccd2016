// The module's one export. A whole run happens on the calling thread: the
// thread's line file, the run storage, the run itself, and the release at
// the exit point, where EndRun leads every run. No exception leaves here:
// one from outside the procedure (making the line file or the storage) is
// told to the user with its reason, and the run ends as one that printed
// nothing.
#include <exception>

#include "eoc/eoc01.h"
#include "eoc/globals.h"
#include "eoc01/output/thread_line_file.h"
#include "eoc01/run/procedure.h"
#include "eoc01/state/run_state.h"

namespace {

void EndOnUnexpectedFailure(const char* reason) noexcept {
  eoc01::TellUnexpectedFailure(reason);
  eoc::host::SetRunResponse(2);
}

}  // namespace

extern "C" void EOC01() {
  eoc::host::BeginThreadRun();
  try {
    eoc01::SetUpLineFile();
    eoc01::RunState run;
    try {
      eoc01::RunProcedure(run);
    } catch (const eoc01::ExitPoint&) {
      run.Release();
    }
  } catch (const std::exception& e) {
    EndOnUnexpectedFailure(e.what());
  } catch (...) {
    EndOnUnexpectedFailure("unknown exception");
  }
}

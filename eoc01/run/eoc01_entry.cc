// The module's one export. A whole run happens on the calling thread: the
// thread's line file, the run storage, the run itself, and the release at
// the exit point, where EndRun leads every run. No exception leaves here.
#include "eoc01/run/line_file.h"
#include "eoc01/run/procedure.h"
#include "eoc01/run/run.h"

extern "C" void EOC01() {
  try {
    eoc01::SetUpLineFile();
    eoc01::Run run;
    try {
      run.EOC01();
    } catch (const eoc01::ExitPoint&) {
      run.ReleaseAtExitPoint();
    }
  } catch (...) {
    // An unexpected failure ends the run here; the run storage is released
    // on the way out.
  }
}

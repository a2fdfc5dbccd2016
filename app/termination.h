// How `eoc print` ends when it is told to stop: SIGINT, SIGTERM and SIGHUP
// ask the run to end through its exit point (which removes the page images
// and any half-made print file); once EOC01 has returned, the process ends
// by the same signal, so its parent sees why. A second signal ends the
// process at once. SIGXFSZ is ignored, so a write past the file-size limit
// fails with EFBIG and is reported like any other write error.
#pragma once

namespace eoc::app {

void HandleTerminationSignals();

// Once the run's outcome is known: a signal from here on ends the process
// by its default action, as one that came during the run ends it by the
// same signal; none is taken and then forgotten while the process exits.
void StopHandlingTerminationSignals();

// Ends the process by `signal_number` with the system's default action.
[[noreturn]] void EndBySignal(int signal_number);

// "SIGTERM", "SIGINT", ... for messages.
const char* SignalName(int signal_number);

}  // namespace eoc::app

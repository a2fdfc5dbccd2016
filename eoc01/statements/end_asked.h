// Leaving a run that the host asked to end. Every row read and every failed
// statement is a step at which such a run leaves.
#pragma once

namespace eoc01 {

// Thrown at the next step of a run once the host asked every run to end
// (host::EndRequested); caught by the run's procedure, which goes on with
// EndRun.
struct EndAsked {};

// Leaves the step when the host asked the run to end.
void EndIfAsked();

}  // namespace eoc01

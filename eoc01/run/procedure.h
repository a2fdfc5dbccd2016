// The entry of a run and its one exit point.
#pragma once

namespace eoc01 {

// Thrown by EndRun and caught only by the entry of EOC01: the exit point.
// Nothing between EndRun and the entry runs after it is thrown.
struct ExitPoint {};

// Thrown at the next step of a run once the host asked every run to end
// (host::EndRequested); caught by Run::EOC01, which goes on with EndRun.
struct EndAsked {};

// Leaves the step when the host asked the run to end.
void EndIfAsked();

}  // namespace eoc01

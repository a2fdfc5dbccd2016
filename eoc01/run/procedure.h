// The entry of a run and its one exit point.
#pragma once

namespace eoc01 {

// Thrown by EndRun and caught only by the entry of EOC01: the exit point.
// Nothing between EndRun and the entry runs after it is thrown.
struct ExitPoint {};

}  // namespace eoc01

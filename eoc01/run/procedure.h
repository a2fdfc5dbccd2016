// The procedure of a run, from the tables being opened to its one exit
// point.
#pragma once

#include "eoc01/state/run_state.h"

namespace eoc01 {

// Thrown by EndRun and caught only by the entry of EOC01: the exit point.
// Nothing between EndRun and the entry runs after it is thrown.
struct ExitPoint {};

// From the exit point being set to the last EndRun: tables, device choice,
// the selection, each order's document, the output. Leaves only by EndRun;
// an unexpected exception is told (TellUnexpectedFailure) and the run ends
// as one that printed nothing, its tables closed.
[[noreturn]] void RunProcedure(RunState& run);

// The tables opened and prepared for use.
void OpenTables(RunState& run);
// The progress window and the report opened with the chosen font and
// orientation.
void OpenWindowAndReport(RunState& run);

// The order loop: the page header's data, the selection, and for each
// selected order its buyer and warehouse and its document.
void PrintOrders(RunState& run);

// Tells the user that a run ended on an unexpected failure, and why.
void TellUnexpectedFailure(const char* reason) noexcept;

// Closes the opened relation managers, sets GLOBALRESPONSE and leaves for
// the exit point; never returns.
[[noreturn]] void EndRun(RunState& run);

}  // namespace eoc01

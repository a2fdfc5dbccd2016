// A run's exchanges with the host globals. Each holds the globals lock only
// for its copy or store; the run prints from its own copy (RunGlobals).
#pragma once

#include <string_view>

#include "eoc01/state/run_state.h"

namespace eoc01 {

// Copies the GLO and ZAF values a run reads into `globals`.
void CopyHostGlobals(RunGlobals& globals);

// The start of a run: "EOC00" into ZAF.PROCESO and the moment of the run
// into GLO.FECHA and GLO.HORA.
void StampRunStart();

// After the device dialog: the run's copy of the globals taken again, with
// ZAF as the calling thread's own dialog answered it.
void CopyAfterDeviceDialog(RunGlobals& globals);

// The printer in use before a "Disco" run, kept in the run's copy and in
// ZAF.SAVPRINTER for the host.
void KeepSavedPrinter(RunGlobals& globals, std::string_view printer);

// GLOBALREQUEST and GLOBALRESPONSE cleared as the run starts printing.
void ClearRequestAndResponse();

}  // namespace eoc01

// The request that every run of the process end at its next step, through
// its exit point: made by a termination signal (SIGINT, SIGTERM, SIGHUP), by
// the answer "end" at a stop prompt or by the user's cancel in the progress
// window. Runs see it through
// host::EndRequested(); the host program reads the cause when EOC01 has
// returned, after the run's release, and then ends the process itself.
#pragma once

#include "eoc/export.h"

#include <string>

namespace eoc::platform {

// Async-signal-safe: records `signal_number` (the first one wins) and wakes
// whoever watches EndRequestWakeFd().
// Any thread, and a signal handler.
EOC_API void RequestEndBySignal(int signal_number);
// Records that the user ended at the stop prompt showing `prompt`
// (Windows-1252). Any thread.
EOC_API void RequestEndAtStopPrompt(std::string prompt);
// Records that the user cancelled the run (the progress window's button).
// Any thread.
EOC_API void RequestEndByUser();

// Any thread.
EOC_API bool EndRequested();
// Any thread.
EOC_API int EndSignal();  // 0 when no signal asked
// Any thread.
EOC_API bool EndedAtStopPrompt();
// Any thread.
EOC_API std::string StopPromptEnding();  // the prompt's text, Windows-1252
// Any thread.
EOC_API bool EndedByUser();

// A descriptor that becomes readable once an end is requested, so an event
// loop waiting for the user (a modal window) can close its windows.
// Any thread.
EOC_API int EndRequestWakeFd();

// Forgets any request (tests that run several times in one process).
// Before any run starts.
EOC_API void ClearEndRequest();

}  // namespace eoc::platform

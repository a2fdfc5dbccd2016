// The request that every run of the process end at its next step, through
// its exit point: made by a termination signal (SIGINT, SIGTERM, SIGHUP) or
// by the answer "end" at a stop prompt. Runs see it through
// host::EndRequested(); the host program reads the cause when EOC01 has
// returned, after the run's release, and then ends the process itself.
#pragma once

#include <string>

namespace eoc::platform {

// Async-signal-safe: records `signal_number` (the first one wins) and wakes
// whoever watches EndRequestWakeFd().
void RequestEndBySignal(int signal_number);
// Records that the user ended at the stop prompt showing `prompt`
// (Windows-1252). Any thread.
void RequestEndAtStopPrompt(std::string prompt);

bool EndRequested();
int EndSignal();  // 0 when no signal asked
bool EndedAtStopPrompt();
std::string StopPromptEnding();  // the prompt's text, Windows-1252

// A descriptor that becomes readable once an end is requested, so an event
// loop waiting for the user (a modal window) can close its windows.
int EndRequestWakeFd();

// Forgets any request (tests that run several times in one process).
void ClearEndRequest();

}  // namespace eoc::platform

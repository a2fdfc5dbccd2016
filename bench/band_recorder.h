// Records the report of a run: every control operation and every band
// printed, with the bytes of all bound values as they stood at that moment.
// Replaying it through a new report of the real engine, with the values
// coming from memory, measures layout and page files alone.
//
// The recorder stands in for the engine's PrepareReport inside eoc-bench
// (the executable's definition comes first for the module) and passes every
// call on to the engine.
#pragma once

#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::bench {

// The next report prepared in this process is recorded (one at a time).
void RecordNextReport();

struct ReplayedReport {
  double seconds = 0;  // from Open to the end of Close
  long pages = 0;
  long bands = 0;
  std::vector<std::string> page_texts;  // read back after the timing
};

// Lays the recorded report out again; fails when nothing was recorded.
platform::Status ReplayRecordedReport(ReplayedReport& result);

}  // namespace eoc::bench

// One EOC01 run driven in-process the way the host program drives it:
// globals set, unattended answers, the module's entry called on the calling
// thread. Used by the benchmarks and by the concurrent-runs test.
#pragma once

#include <string>
#include <vector>

namespace eoc::test {

struct RunSetup {
  std::string company = "01";
  std::string warehouse = "01";
  int mode = 0;                          // GLO.PRCIMP
  std::string destination = "MetaFile";  // ZAF.DESTINO
  std::string file_base;                 // ZAF.TMPFILE
  bool print = false;                    // the answer of the preview
};

// Installs the benchmark's user-interface back end and fills GLO; call once
// before runs start (GLO and ZAF are process-wide).
void PrepareRuns(const RunSetup& setup);

struct RunResult {
  double seconds = 0;
  double cpu_seconds = 0;               // of the whole process, during the run
  int response = 0;                     // the thread's own run's GLOBALRESPONSE
  long pages = 0;                       // pages the preview was given
  long orders = 0;                      // orders the thread's own run reported
  long round_trips = 0;                 // waits for the database's answers
  long server_reads = 0;                // statements and keyed reads a server answered
  std::vector<std::string> page_texts;  // per page: its texts, one per line
};

// One run on the calling thread (its own tables), timed from the call of
// EOC01 to its return. With `keep_page_texts` the preview reads every page
// back (inside the timed span).
RunResult RunOnce(bool keep_page_texts = false);

// The texts of a page image top to bottom, one per line, the time of day
// masked (it differs from run to run).
std::string PageText(const std::string& page_file);

// Seconds of a monotonic clock.
double Now();
// CPU seconds (user + system) this process has used so far.
double CpuSeconds();

}  // namespace eoc::test

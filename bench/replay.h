// Replays a statement trace through the same driver the run uses: every
// statement sent again with Connection::Query, every row read, nothing else
// done. The floor a run's database work can reach. With several
// connections the statements go to them in turn, as a run's nested row
// sequences spread over a thread's PostgreSQL connections.
#pragma once

#include <string>

#include "platform/status.h"

namespace eoc::bench {

struct ReplayResult {
  double seconds = 0;
  double cpu_seconds = 0;
  long statements = 0;
  long rows = 0;
};

platform::Status Replay(const std::string& db_url, const std::string& trace_file,
                        int connections, ReplayResult& result);

}  // namespace eoc::bench

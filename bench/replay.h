// Replays a statement trace through the same driver the run uses: every
// statement sent again with Connection::Query, every row read, nothing else
// done. The floor a run's database work can reach.
#pragma once

#include <string>

#include "platform/status.h"

namespace eoc::bench {

struct ReplayResult {
  double seconds = 0;
  long statements = 0;
  long rows = 0;
};

platform::Status Replay(const std::string& db_url, const std::string& trace_file,
                        ReplayResult& result);

}  // namespace eoc::bench

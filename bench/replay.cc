/*
 * Loads the whole trace and opens the connections before the clocks start, so that the times cover
 * only sending statements and reading rows. The counts are added to what the result already holds,
 * while the times are set only when every statement succeeded.
 */
#include "bench/replay.h"

#include <fstream>
#include <memory>
#include <vector>

#include "bench/harness.h"
#include "platform/sql/connection.h"

namespace eoc::bench {

platform::Status Replay(const std::string& db_url, const std::string& trace_file,
                        int connections, ReplayResult& result) {
  std::vector<std::string> statements;
  {
    std::ifstream in(trace_file, std::ios::binary);
    if (!in) return platform::Status::Error("cannot read trace " + trace_file);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) statements.push_back(line);
    }
  }
  // At least one connection, even for a count of zero or less, since the modulo below divides by
  // this size.
  std::vector<std::unique_ptr<platform::Connection>> dbs(connections < 1 ? 1 : connections);
  platform::Status s;
  for (auto& db : dbs) {
    s = platform::Connection::Open(db_url, db);
    if (!s.ok()) return s;
  }
  std::size_t next = 0;

  std::size_t touched = 0;  // keeps the column reads from being optimised away
  const double cpu = CpuSeconds();
  const double start = Now();
  for (const std::string& sql : statements) {
    std::unique_ptr<platform::Statement> st;
    // With three connections, statements 0, 1, 2 and 3 go to connections 0, 1, 2 and 0.
    s = dbs[next++ % dbs.size()]->Query(sql, st);
    if (!s.ok()) return platform::Status::Error("replay: " + s.message() + ": " + sql);
    while (st->Step()) {
      const int columns = st->ColumnCount();
      for (int c = 0; c < columns; ++c) touched += st->ColumnText(c).size();
      ++result.rows;
    }
    // The row loop also ends when a step fails; only the status tells that from the last row.
    if (!st->status().ok()) return platform::Status::Error("replay: " + st->status().message());
    ++result.statements;
  }
  result.seconds = Now() - start;
  result.cpu_seconds = CpuSeconds() - cpu;
  if (touched == static_cast<std::size_t>(-1)) result.rows = -1;
  return platform::Status::Ok();
}

}  // namespace eoc::bench

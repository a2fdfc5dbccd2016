// The whole run against its floor: the run of EOC01 (destination MetaFile)
// vs a replay of the very statements it sent, through the same driver,
// reading every row and doing nothing else.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/harness.h"
#include "bench/replay.h"
#include "platform/host.h"

namespace eoc::bench {
namespace {

constexpr int kRounds = 2;
// Nested row sequences of a run hold up to six PostgreSQL connections.
constexpr int kSpread = 6;

struct Target {
  const char* database;
  double goal;             // run / replay at most
  int spread_connections;  // a second replay over this many connections
};

void RemoveOutputs(const std::string& dir) {
  const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot clean %s\n", dir.c_str());
}

}  // namespace

int WholeRunBench(const BenchOptions& o) {
  const std::vector<long> scales = o.orders.empty() ? std::vector<long>{1000, 10000} : o.orders;
  std::vector<Target> targets = {{"sqlite", 1.5, 1}};
  if (!o.pg_url.empty()) targets.push_back({"postgres", 1.2, kSpread});

  std::vector<std::vector<std::string>> rows = {
      {"database", "orders", "printed", "pages", "statements", "rows", "run s", "run cpu s",
       "traced run s", "replay s", "replay cpu s", "run/replay", "goal",
       "replay on 6 conn. s", "run/that"}};
  int failures = 0;
  for (const Target& t : targets) {
    for (long n : scales) {
      std::string url;
      platform::Status s = std::string(t.database) == "sqlite"
                               ? SqliteDemo(o.data_dir, n, url)
                               : PostgresDemo(o.pg_url, n, url);
      if (!s.ok()) {
        std::fprintf(stderr, "%s %ld: %s\n", t.database, n, s.message().c_str());
        ++failures;
        continue;
      }
      s = platform::UseDatabase(url);
      if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        ++failures;
        continue;
      }
      const std::string out = o.scratch_dir + "/whole";
      RemoveOutputs(out);
      RunSetup setup;
      setup.mode = o.mode;
      setup.destination = "MetaFile";
      setup.file_base = out + "/OC";
      PrepareRuns(setup);

      // The first run records its statements (and warms the caches).
      const std::string trace = o.scratch_dir + "/trace.sql";
      std::FILE* f = std::fopen(trace.c_str(), "wb");
      platform::TraceStatementsTo(f);
      const RunResult traced = RunOnce();
      platform::TraceStatementsTo(nullptr);
      std::fclose(f);
      platform::CloseThreadDatabase();
      // Then runs and replays in turn; the fastest of each counts, so that
      // a burst of other load on the machine does not decide the ratio.
      RunResult run;
      ReplayResult replay, spread;
      for (int round = 0; round < kRounds && s.ok(); ++round) {
        RemoveOutputs(out);
        const RunResult r = RunOnce();
        platform::CloseThreadDatabase();
        if (round == 0 || r.seconds < run.seconds) run = r;
        ReplayResult p;
        s = Replay(url, trace, 1, p);
        if (round == 0 || p.seconds < replay.seconds) replay = p;
        if (s.ok() && t.spread_connections > 1) {
          s = Replay(url, trace, t.spread_connections, p);
          if (round == 0 || p.seconds < spread.seconds) spread = p;
        }
      }
      RemoveOutputs(out);
      if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        ++failures;
        continue;
      }
      const double ratio = run.seconds / replay.seconds;
      rows.push_back({t.database, std::to_string(n), std::to_string(run.orders),
                      std::to_string(run.pages), std::to_string(replay.statements),
                      std::to_string(replay.rows), Fixed2(run.seconds), Fixed2(run.cpu_seconds),
                      Fixed2(traced.seconds), Fixed2(replay.seconds),
                      Fixed2(replay.cpu_seconds), Fixed2(ratio),
                      (ratio <= t.goal ? "<= " : "ABOVE ") + Fixed2(t.goal),
                      spread.seconds > 0 ? Fixed2(spread.seconds) : "-",
                      spread.seconds > 0 ? Fixed2(run.seconds / spread.seconds) : "-"});
      if (std::string(t.database) == "postgres") DropPostgresDemo(o.pg_url, n);
    }
  }
  PrintTable("Whole run (destination MetaFile) vs replay of its statements, same driver", rows);
  return failures ? 1 : 0;
}

}  // namespace eoc::bench

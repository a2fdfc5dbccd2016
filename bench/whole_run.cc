// The whole run against floors measured in the same process run: the run of
// EOC01 (destination MetaFile) vs its own stream of reads (every statement
// and keyed read, traced in a first run) sent again straight through the
// database library in the fastest ways each database allows, and vs writing
// its page files' bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "eoc/host_api/host.h"

namespace eoc::bench {
namespace {

// Each side, the run and every floor, counts its fastest round, so that a
// burst of other load does not decide. A SQLite round takes well under a
// second at 10,000 orders, where a short burst weighs most: it gets more.
constexpr int kSqliteRounds = 5;
constexpr int kPostgresRounds = 2;

template <typename F>
platform::Status Best(int rounds, F&& once, FloorResult& best) {
  for (int round = 0; round < rounds; ++round) {
    FloorResult r;
    if (platform::Status s = once(r); !s.ok()) return s;
    if (round == 0 || r.seconds < best.seconds) best = r;
  }
  return platform::Status::Ok();
}

std::string Ratio(double run, double floor) { return floor > 0 ? Fixed2(run / floor) : "-"; }

}  // namespace

int WholeRunBench(const BenchOptions& o) {
  const std::vector<long> scales = o.orders.empty() ? std::vector<long>{1000, 10000} : o.orders;
  std::vector<std::string> databases = {"sqlite"};
  if (!o.pg_url.empty()) databases.emplace_back("postgres");

  std::vector<std::vector<std::string>> sqlite_rows = {
      {"orders", "printed", "pages", "reads", "rows", "run s", "prepared each time s",
       "prepared once per shape s", "page files s", "run / prepared once (goal <= 2)",
       "run / (prepared once + page files)"}};
  std::vector<std::vector<std::string>> pg_rows = {
      {"orders", "printed", "pages", "reads", "rows", "run s", "run cpu s", "run round trips",
       "one at a time s", "pipelined s", "pipelined + prepared s",
       "run / pipelined + prepared (goal <= 2)"}};
  int failures = 0;
  for (const std::string& database : databases) {
    for (long n : scales) {
      const bool pg = database == "postgres";
      std::string url;
      platform::Status s = pg ? PostgresDemo(o.pg_url, n, url) : SqliteDemo(o.data_dir, n, url);
      if (s.ok()) s = platform::UseDatabase(url);
      if (!s.ok()) {
        std::fprintf(stderr, "%s %ld: %s\n", database.c_str(), n, s.message().c_str());
        ++failures;
        continue;
      }
      const std::string out = o.scratch_dir + "/whole";
      if (platform::Status e = EmptyFolder(out); !e.ok())
        std::fprintf(stderr, "%s\n", e.message().c_str());
      RunSetup setup;
      setup.mode = o.mode;
      setup.destination = "MetaFile";
      setup.file_base = out + "/OC";
      PrepareRuns(setup);

      // The first run records every read (and warms the caches).
      const std::string trace = o.scratch_dir + "/reads.trace";
      std::FILE* f = std::fopen(trace.c_str(), "wb");
      platform::TraceReadsTo(f);
      RunOnce();
      platform::TraceReadsTo(nullptr);
      std::fclose(f);
      platform::CloseThreadDatabase();
      std::vector<TracedRead> reads;
      s = ReadTrace(trace, reads);

      const int rounds = pg ? kPostgresRounds : kSqliteRounds;
      RunResult run;
      for (int round = 0; round < rounds && s.ok(); ++round) {
        if (platform::Status e = EmptyFolder(out); !e.ok())
          std::fprintf(stderr, "%s\n", e.message().c_str());
        const RunResult r = RunOnce();
        platform::CloseThreadDatabase();
        if (round == 0 || r.seconds < run.seconds) run = r;
      }
      FloorResult a, b, c, files;
      // Each floor in turn, the fastest of its rounds, until one fails.
      auto floor = [&](FloorResult& best, auto&& once) {
        if (s.ok()) s = Best(rounds, once, best);
      };
      if (s.ok() && !pg) {
        const std::string path = url.substr(7);
        for (const auto& f : {std::pair{SqliteFloor::kPreparedEachTime, &a},
                              std::pair{SqliteFloor::kPreparedPerShape, &b}}) {
          const SqliteFloor kind = f.first;
          floor(*f.second, [&](FloorResult& r) { return RunSqliteFloor(path, reads, kind, r); });
        }
        // Each page written twice, in the temporary folder and as its copy, as
        // the run once did (its copies are now second names of its pages).
        floor(files, [&](FloorResult& r) {
          return WriteFilesFloor(out, o.scratch_dir + "/floor-files", 2, r);
        });
      } else if (s.ok()) {
        for (const auto& f :
             {std::pair{PostgresFloor::kOneAtATime, &a}, std::pair{PostgresFloor::kPipelined, &b},
              std::pair{PostgresFloor::kPipelinedPrepared, &c}}) {
          const PostgresFloor kind = f.first;
          floor(*f.second, [&](FloorResult& r) { return RunPostgresFloor(url, reads, kind, r); });
        }
      }
      if (platform::Status e = EmptyFolder(out); !e.ok())
        std::fprintf(stderr, "%s\n", e.message().c_str());
      if (pg) DropPostgresDemo(o.pg_url, n);
      if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        ++failures;
        continue;
      }
      const std::vector<std::string> head = {std::to_string(n),         std::to_string(run.orders),
                                             std::to_string(run.pages), std::to_string(a.reads),
                                             std::to_string(a.rows),    Fixed2(run.seconds)};
      std::vector<std::string> row = head;
      if (!pg) {
        for (const std::string& v :
             {Fixed2(a.seconds), Fixed2(b.seconds), Fixed2(files.seconds),
              Ratio(run.seconds, b.seconds), Ratio(run.seconds, b.seconds + files.seconds)})
          row.push_back(v);
        sqlite_rows.push_back(row);
      } else {
        for (const std::string& v :
             {Fixed2(run.cpu_seconds), std::to_string(run.round_trips), Fixed2(a.seconds),
              Fixed2(b.seconds), Fixed2(c.seconds), Ratio(run.seconds, c.seconds)})
          row.push_back(v);
        pg_rows.push_back(row);
      }
    }
  }
  PrintTable(
      "SQLite: whole run (MetaFile) vs its reads in one read transaction, and its page files",
      sqlite_rows);
  if (pg_rows.size() > 1) {
    PrintTable(
        "PostgreSQL: whole run (MetaFile) vs its reads sent one at a time, pipelined "
        "(one sync per order), pipelined and prepared",
        pg_rows);
  }
  return failures ? 1 : 0;
}

}  // namespace eoc::bench

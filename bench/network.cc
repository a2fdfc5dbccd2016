// A run over a network with a 1 ms round trip against the same run on
// loopback and on SQLite: PostgreSQL behind a proxy on loopback that delays
// each direction by 0.5 ms. Also the reads the server answered against the
// run's distinct reads, its waits, and the limits: on SQLite the distinct
// reads replayed, the run's bands laid out again by the report engine (the
// page images it writes) and the page copies written; on PostgreSQL the
// distinct reads by level, each level one pipeline.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/band_recorder.h"
#include "bench/bench.h"
#include "bench/delay_proxy.h"
#include "bench/demo_db.h"
#include "bench/floors.h"
#include "bench/harness.h"
#include "eoc/host_api/host.h"

namespace eoc::bench {
namespace {

constexpr std::chrono::microseconds kOneWay{500};
constexpr int kPings = 200;
constexpr int kSqliteRounds = 3;
constexpr int kPostgresRounds = 2;

// The mean time of a trivial statement on a fresh connection, in ms.
double RoundTripMs(const std::string& url) {
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(url.c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) return -1;
  const double start = Now();
  for (int i = 0; i < kPings; ++i) PQclear(PQexec(conn.get(), "SELECT 1"));
  return (Now() - start) * 1000 / kPings;
}

// A run into an empty `folder`: it writes every page as new, as the limit
// does (a run that replaces the pages of the one before takes longer).
platform::Status TimedRun(const std::string& url, const std::string& folder, RunResult& out) {
  if (platform::Status s = EmptyFolder(folder); !s.ok()) return s;
  if (platform::Status s = platform::UseDatabase(url); !s.ok()) return s;
  out = RunOnce();
  platform::CloseThreadDatabase();
  return out.response == 1 ? platform::Status::Ok()
                           : platform::Status::Internal("the run did not complete on " + url);
}

// The faster of `rounds` runs.
platform::Status BestRun(const std::string& url, const std::string& folder, int rounds,
                         RunResult& best) {
  for (int round = 0; round < rounds; ++round) {
    RunResult r;
    if (platform::Status s = TimedRun(url, folder, r); !s.ok()) return s;
    if (round == 0 || r.seconds < best.seconds) best = r;
  }
  return platform::Status::Ok();
}

std::string Ratio(double a, double b) { return b > 0 ? Fixed2(a / b) : "-"; }
std::string Count(long n) { return std::to_string(n); }

// One scale: the same run on SQLite, on PostgreSQL on loopback and at a
// 1 ms round trip, against the limits of the run's distinct reads.
platform::Status OneScale(const BenchOptions& o, long n, std::vector<std::string>& row) {
  std::string sqlite_url, url;
  platform::Status s = SqliteDemo(o.data_dir, n, sqlite_url);
  if (s.ok()) s = PostgresDemo(o.pg_url, n, url);
  DelayProxy proxy;
  if (s.ok()) s = proxy.Start(PortOf(url), kOneWay);
  const std::string far = UrlWithPort(url, proxy.port());
  const std::string out = o.scratch_dir + "/network";
  RunSetup setup;
  setup.mode = o.mode;
  setup.destination = "MetaFile";
  setup.file_base = out + "/OC";
  PrepareRuns(setup);

  // The first run records every read the module makes and every band it
  // prints (and warms the caches); the limits replay the distinct reads and
  // the bands.
  RunResult warm, sqlite_run, near_run, far_run;
  std::vector<TracedRead> reads;
  const std::string trace = o.scratch_dir + "/network.trace";
  if (s.ok()) {
    std::FILE* f = std::fopen(trace.c_str(), "wb");
    platform::TraceReadsTo(f);
    RecordNextReport();
    s = TimedRun(sqlite_url, out, warm);
    platform::TraceReadsTo(nullptr);
    std::fclose(f);
  }
  if (s.ok()) s = ReadTrace(trace, reads);
  const std::vector<TracedRead> distinct = DistinctReads(reads);
  if (s.ok()) s = BestRun(sqlite_url, out, kSqliteRounds, sqlite_run);
  if (s.ok()) s = BestRun(url, out, kPostgresRounds, near_run);
  if (s.ok()) s = BestRun(far, out, 1, far_run);
  FloorResult sqlite_reads, files, near_limit, far_limit;
  ReplayedReport layout;
  if (s.ok()) {
    s = RunSqliteFloor(sqlite_url.substr(7), distinct, SqliteFloor::kPreparedPerShape,
                       sqlite_reads);
  }
  // The engine writes each page once in the run's own folder; its copy is
  // written once more.
  if (s.ok()) s = ReplayRecordedReport(layout);
  if (s.ok() && layout.pages != warm.pages) {
    s = platform::Status::Internal("the replayed bands make " + Count(layout.pages) +
                                   " pages, the run " + Count(warm.pages));
  }
  if (s.ok()) s = WriteFilesFloor(out, o.scratch_dir + "/network-files", 1, files);
  if (s.ok()) s = RunPostgresFloor(url, distinct, PostgresFloor::kByLevel, near_limit);
  if (s.ok()) s = RunPostgresFloor(far, distinct, PostgresFloor::kByLevel, far_limit);
  const double near_rtt = RoundTripMs(url), far_rtt = RoundTripMs(far);
  DropPostgresDemo(o.pg_url, n);
  if (!s.ok()) return s;
  const double sqlite_limit = sqlite_reads.seconds + layout.seconds + files.seconds;
  const long printed = far_run.orders > 0 ? far_run.orders : 1;
  row = {Count(n),
         Fixed2(near_rtt) + " / " + Fixed2(far_rtt),
         Count(far_run.orders),
         Count(static_cast<long>(reads.size())),
         Count(static_cast<long>(distinct.size())),
         Count(far_run.server_reads),
         Ratio(static_cast<double>(far_run.server_reads), static_cast<double>(distinct.size())),
         Count(far_run.round_trips),
         Fixed2(static_cast<double>(far_run.round_trips) / static_cast<double>(printed)),
         Fixed2(near_run.seconds),
         Fixed2(far_run.seconds),
         Ratio(far_run.seconds, near_run.seconds),
         Fixed2(sqlite_run.seconds),
         Ratio(near_run.seconds, sqlite_run.seconds),
         Fixed2(sqlite_limit),
         Ratio(sqlite_run.seconds, sqlite_limit),
         Fixed2(far_limit.seconds) + " (" + Count(far_limit.waits) + " waits)",
         Ratio(far_run.seconds, far_limit.seconds)};
  return platform::Status::Ok();
}

}  // namespace

int NetworkBench(const BenchOptions& o) {
  if (o.pg_url.empty()) {
    std::fprintf(stderr, "network: no PostgreSQL server (--pg or EOC_TEST_PG_URL)\n");
    return 1;
  }
  const std::vector<long> scales = o.orders.empty() ? std::vector<long>{1000, 10000} : o.orders;
  std::vector<std::vector<std::string>> rows = {
      {"orders", "round trip loopback / proxy ms", "printed", "reads made", "distinct reads",
       "reads the server answered", "answered / distinct (goal <= 1.1)", "waits",
       "waits per printed order (goal <= 0.2)", "PostgreSQL loopback s", "PostgreSQL at 1 ms s",
       "1 ms / loopback (goal <= 1.3)", "SQLite s", "PostgreSQL loopback / SQLite (goal <= 1.5)",
       "SQLite limit s (distinct reads + layout and page images + page copies)",
       "SQLite / limit (goal <= 1.5)", "limit at 1 ms s (distinct reads by level)",
       "run at 1 ms / limit at 1 ms"}};
  for (long n : scales) {
    std::vector<std::string> row;
    if (platform::Status s = OneScale(o, n, row); !s.ok()) {
      std::fprintf(stderr, "network %ld: %s\n", n, s.message().c_str());
      return 1;
    }
    rows.push_back(std::move(row));
  }
  PrintTable(
      "The run on SQLite, on PostgreSQL on loopback and at a 1 ms round trip (a delaying "
      "proxy on loopback), MetaFile, against the limits of its distinct reads",
      rows);
  return 0;
}

}  // namespace eoc::bench

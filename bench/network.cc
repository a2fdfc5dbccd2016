// A run over a network with a 1 ms round trip against the same run on
// loopback: PostgreSQL behind a proxy on loopback that delays each direction
// by 0.5 ms. Also the floor of the run's reads (pipelined, prepared) over
// that link, and the round trip as measured.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// The mean time of a trivial statement on a fresh connection, in ms.
double RoundTripMs(const std::string& url) {
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(url.c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) return -1;
  const double start = Now();
  for (int i = 0; i < kPings; ++i) PQclear(PQexec(conn.get(), "SELECT 1"));
  return (Now() - start) * 1000 / kPings;
}

platform::Status TimedRun(const std::string& url, RunResult& out) {
  if (platform::Status s = platform::UseDatabase(url); !s.ok()) return s;
  out = RunOnce();
  platform::CloseThreadDatabase();
  return out.response == 1 ? platform::Status::Ok()
                           : platform::Status::Internal("the run did not complete on " + url);
}

}  // namespace

int NetworkBench(const BenchOptions& o) {
  if (o.pg_url.empty()) {
    std::fprintf(stderr, "network: no PostgreSQL server (--pg or EOC_TEST_PG_URL)\n");
    return 1;
  }
  const long n = o.orders.empty() ? 1000 : o.orders.front();
  std::string url;
  platform::Status s = PostgresDemo(o.pg_url, n, url);
  DelayProxy proxy;
  if (s.ok()) s = proxy.Start(PortOf(url), kOneWay);
  const std::string far = UrlWithPort(url, proxy.port());
  RunSetup setup;
  setup.mode = o.mode;
  setup.destination = "MetaFile";
  setup.file_base = o.scratch_dir + "/network/OC";
  if (s.ok()) s = EmptyFolder(o.scratch_dir + "/network");
  PrepareRuns(setup);

  RunResult warm, near_run, far_run;
  std::vector<TracedRead> reads;
  FloorResult far_floor;
  const std::string trace = o.scratch_dir + "/network.trace";
  if (s.ok()) {
    std::FILE* f = std::fopen(trace.c_str(), "wb");
    platform::TraceReadsTo(f);
    s = TimedRun(url, warm);
    platform::TraceReadsTo(nullptr);
    std::fclose(f);
  }
  if (s.ok()) s = ReadTrace(trace, reads);
  if (s.ok()) s = TimedRun(url, near_run);
  if (s.ok()) s = TimedRun(far, far_run);
  if (s.ok()) s = RunPostgresFloor(far, reads, PostgresFloor::kPipelinedPrepared, far_floor);
  const double near_rtt = RoundTripMs(url), far_rtt = RoundTripMs(far);
  DropPostgresDemo(o.pg_url, n);
  if (!s.ok()) {
    std::fprintf(stderr, "network: %s\n", s.message().c_str());
    return 1;
  }
  const double ratio = far_run.seconds / near_run.seconds;
  // What the run's own waits cost on the slower link, each a round trip the
  // statements' order makes it wait for: however fast everything else, the
  // run at 1 ms takes at least the loopback run plus that.
  const double waits_s = static_cast<double>(far_run.round_trips) * (far_rtt - near_rtt) / 1000;
  PrintTable(
      "PostgreSQL over a 1 ms round trip (delaying proxy on loopback) vs loopback, MetaFile",
      {{"orders", "printed", "pages", "reads", "round trip loopback ms", "round trip proxy ms",
        "run loopback s", "run at 1 ms s", "1 ms / loopback (goal <= 2)",
        "floor at 1 ms: pipelined + prepared s", "run round trips", "their extra time at 1 ms s",
        "least 1 ms / loopback with these round trips"},
       {std::to_string(n), std::to_string(far_run.orders), std::to_string(far_run.pages),
        std::to_string(reads.size()), Fixed2(near_rtt), Fixed2(far_rtt), Fixed2(near_run.seconds),
        Fixed2(far_run.seconds), Fixed2(ratio), Fixed2(far_floor.seconds),
        std::to_string(far_run.round_trips), Fixed2(waits_s),
        Fixed2((near_run.seconds + waits_s) / near_run.seconds)}});
  return 0;
}

}  // namespace eoc::bench

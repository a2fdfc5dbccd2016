// Runs on several threads at once, each with its own tables (GLO and ZAF
// shared, as the host has them), against one run alone: throughput and the
// page texts of every concurrent run compared with the single run's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/harness.h"
#include "eoc/host_api/host.h"

namespace eoc::bench {
namespace {

// `count` runs at once; returns the wall time of the whole round.
double Round(int count, bool keep_texts, std::vector<RunResult>& results) {
  results.assign(static_cast<std::size_t>(count), RunResult{});
  std::vector<std::thread> threads;
  const double start = Now();
  threads.reserve(count);
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&results, i, keep_texts] {
      results[static_cast<std::size_t>(i)] = RunOnce(keep_texts);
      platform::CloseThreadDatabase();
    });
  }
  for (std::thread& t : threads) t.join();
  return Now() - start;
}

}  // namespace

int ThreadsBench(const BenchOptions& o) {
  const long n = o.orders.empty() ? 1000 : o.orders.front();
  std::vector<std::string> databases = {"sqlite"};
  if (!o.pg_url.empty()) databases.emplace_back("postgres");
  std::vector<std::vector<std::string>> rows = {{"database", "orders", "pages", "1 run s",
                                                 std::to_string(o.threads) + " runs s",
                                                 "throughput x", "goal", "same pages"}};
  int failures = 0;
  for (const std::string& db : databases) {
    std::string url;
    platform::Status s =
        db == "sqlite" ? SqliteDemo(o.data_dir, n, url) : PostgresDemo(o.pg_url, n, url);
    if (s.ok()) s = platform::UseDatabase(url);
    if (!s.ok()) {
      std::fprintf(stderr, "%s: %s\n", db.c_str(), s.message().c_str());
      ++failures;
      continue;
    }
    RunSetup setup;
    setup.mode = o.mode;
    setup.destination = "Archivo";
    setup.file_base = o.scratch_dir + "/threads";
    PrepareRuns(setup);

    std::vector<RunResult> one, many;
    Round(1, false, one);  // warm-up
    const double t1 = Round(1, false, one);
    const double tn = Round(o.threads, false, many);
    const double throughput = o.threads * t1 / tn;

    // Page texts: a single run, then every run of a concurrent round.
    Round(1, true, one);
    Round(o.threads, true, many);
    int differing = 0;
    for (const RunResult& r : many) {
      if (r.page_texts != one[0].page_texts || r.pages == 0) ++differing;
    }
    const bool good = throughput >= 6.0;
    rows.push_back({db, std::to_string(one[0].orders), std::to_string(one[0].pages), Fixed2(t1),
                    Fixed2(tn), Fixed2(throughput), good ? ">= 6 met" : ">= 6 NOT met",
                    differing ? std::to_string(differing) + " runs differ" : "all identical"});
    if (differing) ++failures;
    if (db == "postgres") DropPostgresDemo(o.pg_url, n);
  }
  PrintTable(std::to_string(o.threads) + " concurrent runs vs 1 run (destination Archivo)", rows);
  return failures ? 1 : 0;
}

}  // namespace eoc::bench

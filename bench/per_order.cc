// eoc print --per-order against one whole run of the same orders: real eoc
// processes on the SQLite demo data, destination "Disco". Documents per
// second with --jobs 1 and --jobs N, the speed-up of N jobs over one, and the
// time of the per-order print on N jobs against the single run's; each the
// fastest of three rounds.
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/harness.h"

namespace eoc::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 3;

struct Timed {
  double seconds = 0;
  int documents = 0;  // PDFs written (the whole run: its one print file)
  bool ok = false;
  std::string why;
};

// Runs `eoc print` with `extra` and counts the PDFs in `dir`.
Timed RunEocPrint(const std::string& url, std::vector<std::string> extra, const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  ChildOptions c;
  c.argv = {ExecutableDir() + "/eoc",
            "print",
            "--db",
            url,
            "--company",
            "01",
            "--warehouse",
            "01",
            "--dest",
            "Disco",
            "--ui",
            "unattended"};
  c.argv.insert(c.argv.end(), extra.begin(), extra.end());
  c.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  Timed t;
  const double start = Now();
  const ChildResult r = RunChild(c);
  t.seconds = Now() - start;
  t.ok = r.exited && r.exit_code == 0;
  if (!t.ok) t.why = r.Describe() + ": " + r.err.substr(0, 300);
  for (const auto& e : fs::directory_iterator(dir, ec))
    t.documents += e.path().extension() == ".pdf";
  return t;
}

}  // namespace

int PerOrderBench(const BenchOptions& o) {
  std::vector<long> scales = o.orders;
  if (scales.empty()) scales = {1000, 10000};
  const int jobs = o.threads;
  const std::string n = std::to_string(jobs);
  std::vector<std::vector<std::string>> rows = {
      {"orders", "documents", "whole run s", "--jobs 1 s", "--jobs " + n + " s", "docs/s jobs 1",
       "docs/s jobs " + n, "jobs " + n + "/jobs 1", "goal >= 5", "jobs " + n + "/whole",
       "goal <= 1.5"}};
  int failures = 0;
  for (long scale : scales) {
    std::string url;
    if (platform::Status s = SqliteDemo(o.data_dir, scale, url); !s.ok()) {
      std::fprintf(stderr, "demo %ld: %s\n", scale, s.message().c_str());
      ++failures;
      continue;
    }
    const fs::path scratch = fs::path(o.scratch_dir) / "per-order";
    // The fastest of a few rounds of each, taken in turn: a burst of other
    // load on a shared machine decides less.
    Timed whole, one, many;
    for (int round = 0; round < kRounds; ++round) {
      // The print file's base holds at most 60 characters: a short folder.
      std::string whole_dir = "/tmp/eoc-bench-XXXXXX";
      if (!::mkdtemp(whole_dir.data())) return 1;
      const Timed w =
          RunEocPrint(url, {"--file", whole_dir + "/OC.pdf", "--preview", "print"}, whole_dir);
      std::error_code ec;
      fs::remove_all(whole_dir, ec);
      const Timed a = RunEocPrint(url, {"--per-order", (scratch / "j1").string(), "--jobs", "1"},
                                  scratch / "j1");
      const Timed b =
          RunEocPrint(url, {"--per-order", (scratch / "jn").string(), "--jobs", n}, scratch / "jn");
      for (auto [best, t] : {std::pair{&whole, &w}, {&one, &a}, {&many, &b}}) {
        if (round == 0 || !t->ok || (best->ok && t->seconds < best->seconds)) *best = *t;
      }
    }
    for (const Timed* t : {&whole, &one, &many}) {
      if (!t->ok) {
        std::fprintf(stderr, "demo %ld: %s\n", scale, t->why.c_str());
        ++failures;
      }
    }
    if (one.documents != many.documents) ++failures;
    const double speedup = one.seconds / many.seconds;
    const double against_whole = many.seconds / whole.seconds;
    rows.push_back({std::to_string(scale), std::to_string(many.documents), Fixed2(whole.seconds),
                    Fixed2(one.seconds), Fixed2(many.seconds), Fixed2(one.documents / one.seconds),
                    Fixed2(many.documents / many.seconds), Fixed2(speedup),
                    speedup >= 5 ? "met" : "NOT met", Fixed2(against_whole),
                    against_whole <= 1.5 ? "met" : "NOT met"});
  }
  PrintTable("eoc print --per-order (Disco) vs one whole run of the same orders", rows);
  return failures ? 1 : 0;
}

}  // namespace eoc::bench

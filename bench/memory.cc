// Peak resident set of a whole run at a small and a large scale, each in a
// child process of its own so that nothing of one run stays in the other;
// destination MetaFile (page images and copies) and Disco answered with
// print (page images, then the print file); and the real program, MetaFile,
// which adds its summary of the run to the run.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/harness.h"
#include "eoc/host_api/host.h"

namespace eoc::bench {

// The body of the process that MemoryBench starts: one run, then one line of name and value pairs
// on stdout. The names printed must stay the words MemoryBench looks for.
int MemoryChild(const std::string& db_url, const BenchOptions& o) {
  platform::Status s = platform::UseDatabase(db_url);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  RunSetup setup;
  setup.mode = o.mode;
  setup.destination = o.destination;
  setup.print = o.destination == "Disco";
  setup.file_base = o.scratch_dir + (setup.print ? "/memory/ordenes.pdf" : "/memory/OC");
  PrepareRuns(setup);
  const RunResult r = RunOnce();
  // VmHWM is a high-water mark, so reading it after the run still gives the highest point reached
  // during it.
  std::printf("pages %ld orders %ld seconds %.2f rss_kb %ld\n", r.pages, r.orders, r.seconds,
              PeakRssKb());
  return 0;
}

int MemoryProgram(const std::string& db_url, const BenchOptions& o) {
  ChildOptions c;
  c.argv = {ExecutableDir() + "/eoc",
            "print",
            "--db",
            db_url,
            "--company",
            "01",
            "--warehouse",
            "01",
            "--dest",
            "MetaFile",
            "--file",
            o.scratch_dir + "/memory/OC",
            "--ui",
            "unattended"};
  c.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  const ChildResult r = RunChild(c);
  if (!r.exited || r.exit_code != 0) {
    std::fprintf(stderr, "eoc print failed (%s): %s\n", r.Describe().c_str(), r.err.c_str());
    return 1;
  }
  // This process's only child: its peak is the program's.
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("rss_kb %ld\n", usage.ru_maxrss);
  return 0;
}

int MemoryBench(const BenchOptions& o) {
  const std::vector<long> scales = o.orders.empty() ? std::vector<long>{1000, 100000} : o.orders;
  std::vector<std::vector<std::string>> rows = {
      {"destination", "orders", "printed", "pages", "run s", "peak RSS MB", "vs first"}};
  // "eoc print": the real program, destination MetaFile.
  for (const char* destination : {"MetaFile", "Disco", "eoc print"}) {
    const bool program = std::string(destination) == "eoc print";
    long first_kb = 0;
    for (long n : scales) {
      std::string url;
      platform::Status s = SqliteDemo(o.data_dir, n, url);
      if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
      }
      if (platform::Status e = EmptyFolder(o.scratch_dir + "/memory"); !e.ok()) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        return 1;
      }
      ChildOptions child;
      child.argv = {ExecutableDir() + "/eoc-bench",
                    program ? "memory-program" : "memory-child",
                    "--db",
                    url,
                    "--scratch",
                    o.scratch_dir,
                    "--mode",
                    std::to_string(o.mode),
                    "--dest",
                    program ? "MetaFile" : destination};
      const ChildResult r = RunChild(child);
      long pages = 0, orders = 0, kb = 0;
      double seconds = 0;
      std::istringstream in(r.out);
      std::string word;
      while (in >> word) {
        if (word == "pages") in >> pages;
        if (word == "orders") in >> orders;
        if (word == "seconds") in >> seconds;
        if (word == "rss_kb") in >> kb;
      }
      if (!r.exited || r.exit_code != 0 || kb <= 0 || (!program && pages <= 0)) {
        std::fprintf(stderr, "memory child failed (%s): %s\n", r.Describe().c_str(), r.err.c_str());
        return 1;
      }
      if (!first_kb) first_kb = kb;
      const std::string goal = program ? " (goal <= 1.05)" : " (goal <= 1.10)";
      const auto known = [&](const std::string& text) { return program ? std::string("-") : text; };
      rows.push_back({destination, std::to_string(n), known(std::to_string(orders)),
                      known(std::to_string(pages)), known(Fixed2(seconds)), Fixed2(kb / 1024.0),
                      Fixed2(static_cast<double>(kb) / first_kb) + goal});
    }
  }
  (void)std::system(("rm -rf '" + o.scratch_dir + "/memory'").c_str());
  PrintTable("Peak resident set (VmHWM) of a whole run, SQLite", rows);
  return 0;
}

}  // namespace eoc::bench

// The benchmarks of eoc-bench. Each prints one table whose figures are
// measured side by side in the same run and compared as ratios.
#pragma once

#include <string>
#include <vector>

namespace eoc::bench {

struct BenchOptions {
  std::string data_dir;      // cached demo databases
  std::string scratch_dir;   // output files of the runs
  std::string pg_url;        // PostgreSQL server; empty: SQLite only
  std::string peer_script;   // the ReportLab peer
  std::vector<long> orders;  // scales; empty: each benchmark's own
  int threads = 8;
  int mode = 0;                          // GLO.PRCIMP of the runs
  std::string destination = "MetaFile";  // of the memory benchmark's child
};

int WholeRunBench(const BenchOptions& o);
int PagesBench(const BenchOptions& o);
int MemoryBench(const BenchOptions& o);
int ThreadsBench(const BenchOptions& o);
// eoc print --per-order on 1 and `threads` jobs against one whole run.
int PerOrderBench(const BenchOptions& o);
int NetworkBench(const BenchOptions& o);
// The child of MemoryBench: one run, then "pages <n> orders <n> rss_kb <n>".
int MemoryChild(const std::string& db_url, const BenchOptions& o);
// The other child of MemoryBench: runs the real program (`eoc print`, MetaFile)
// as its only child, then "rss_kb <n>", that child's peak.
int MemoryProgram(const std::string& db_url, const BenchOptions& o);

// Prints a table: a title, the header row and the rows, columns aligned.
void PrintTable(const std::string& title, const std::vector<std::vector<std::string>>& rows);
std::string Fixed2(double v);

}  // namespace eoc::bench

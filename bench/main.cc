// eoc-bench: whole-run benchmarks of the purchase-order print module.
//
//   eoc-bench whole|pages|memory|threads|per-order|network [--data DIR] [--scratch DIR]
//             [--pg URL] [--peer SCRIPT] [--orders N[,N...]] [--threads N]
//             [--mode N]
//
// The PostgreSQL server defaults to EOC_TEST_PG_URL; without one the
// benchmarks measure SQLite only.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench.h"
#include "bench/harness.h"

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: eoc-bench whole|pages|memory|threads|per-order|network [--data DIR] [--scratch DIR]\n"
      "       [--pg URL] [--peer SCRIPT] [--orders N[,N...]] [--threads N] [--mode N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  using eoc::bench::BenchOptions;
  if (argc < 2) {
    Usage();
    return 1;
  }
  const std::string what = argv[1];
  BenchOptions o;
  // The build folder named without "..": the runs' file bases must fit the
  // 60 characters of ZAF.TMPFILE.
  const std::string bin = eoc::bench::ExecutableDir();
  const std::string build = std::filesystem::path(bin).parent_path().string();
  o.data_dir = build + "/bench-data";
  o.scratch_dir = build + "/bench-scratch";
  o.peer_script = bin + "/../../bench/peers/orders_reportlab.py";
  if (const char* pg = std::getenv("EOC_TEST_PG_URL")) o.pg_url = pg;
  std::string child_db;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) {
      Usage();
      return 1;
    }
    ++i;
    if (a == "--data")
      o.data_dir = v;
    else if (a == "--scratch")
      o.scratch_dir = v;
    else if (a == "--pg")
      o.pg_url = v;
    else if (a == "--peer")
      o.peer_script = v;
    else if (a == "--threads")
      o.threads = std::atoi(v);
    else if (a == "--mode")
      o.mode = std::atoi(v);
    else if (a == "--db")
      child_db = v;
    else if (a == "--dest")
      o.destination = v;
    else if (a == "--orders") {
      std::stringstream list(v);
      std::string n;
      while (std::getline(list, n, ',')) o.orders.push_back(std::atol(n.c_str()));
    } else {
      Usage();
      return 1;
    }
  }
  // The runs paint pages and measure fonts as the host program does, with a
  // GUI application on the offscreen platform.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::string mk = "mkdir -p '" + o.data_dir + "' '" + o.scratch_dir + "'";
  if (std::system(mk.c_str()) != 0) return 1;

  if (what == "whole") return eoc::bench::WholeRunBench(o);
  if (what == "pages") return eoc::bench::PagesBench(o);
  if (what == "memory") return eoc::bench::MemoryBench(o);
  if (what == "threads") return eoc::bench::ThreadsBench(o);
  if (what == "per-order") return eoc::bench::PerOrderBench(o);
  if (what == "network") return eoc::bench::NetworkBench(o);
  if (what == "memory-child") return eoc::bench::MemoryChild(child_db, o);
  if (what == "memory-program") return eoc::bench::MemoryProgram(child_db, o);
  Usage();
  return 1;
}

// Pages against a peer: our run for the orders of a demo database vs a
// ReportLab script drawing the same pages from the same rows into a PDF.
// Both read the SQLite file themselves; pages per second each. Like for like
// is our print file (Disco) against the peer's PDF; the other rows compare
// our page images with it.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/band_recorder.h"
#include "bench/bench.h"
#include "bench/demo_db.h"
#include "bench/harness.h"
#include "eoc/host_api/host.h"

namespace eoc::bench {

int PagesBench(const BenchOptions& o) {
  const long n = o.orders.empty() ? 1000 : o.orders.front();
  std::string url;
  platform::Status s = SqliteDemo(o.data_dir, n, url);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  s = platform::UseDatabase(url);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  // "Archivo": the pages are laid out and written, nothing is exported.
  RunSetup setup;
  setup.mode = o.mode;
  setup.destination = "Archivo";
  setup.file_base = o.scratch_dir + "/pages";
  PrepareRuns(setup);
  RecordNextReport();
  // Warms the file cache and the fonts, and records the bands.
  const RunResult recorded = RunOnce(/*keep_page_texts=*/true);
  const RunResult ours = RunOnce();
  platform::CloseThreadDatabase();
  // "Disco" answered with print: the same pages, then the print file (PDF),
  // the output the peer makes.
  RunSetup disco = setup;
  disco.destination = "Disco";
  disco.file_base = o.scratch_dir + "/ours.pdf";
  disco.print = true;
  PrepareRuns(disco);
  const RunResult ours_pdf = RunOnce();
  platform::CloseThreadDatabase();
  if (ours_pdf.response != 1 || !std::filesystem::exists(disco.file_base)) {
    std::fprintf(stderr, "the Disco run made no print file %s\n", disco.file_base.c_str());
    return 1;
  }
  ReplayedReport engine;
  s = ReplayRecordedReport(engine);
  if (s.ok() && engine.page_texts != recorded.page_texts) {
    s = platform::Status::Internal("the replayed bands make other pages than the run");
  }
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }

  ChildOptions peer;
  peer.argv = {"/usr/bin/python3",     o.peer_script, "--db",
               url.substr(7),          "--company",   "01",
               "--warehouse",          "01",          "--mode",
               std::to_string(o.mode), "--out",       o.scratch_dir + "/peer.pdf"};
  const double peer_start = Now();
  const ChildResult r = RunChild(peer);
  const double peer_wall = Now() - peer_start;
  long peer_pages = 0;
  double peer_seconds = 0, peer_read = 0, peer_draw = 0;
  {
    std::istringstream in(r.out);
    std::string word;
    while (in >> word) {
      if (word == "pages") in >> peer_pages;
      if (word == "seconds") in >> peer_seconds;
      if (word == "read") in >> peer_read;
      if (word == "draw") in >> peer_draw;
    }
  }
  if (!r.exited || r.exit_code != 0 || peer_pages == 0 || peer_seconds <= 0) {
    std::fprintf(stderr, "peer failed (%s): %s%s\n", r.Describe().c_str(), r.out.c_str(),
                 r.err.c_str());
    return 1;
  }
  const double ours_pps = ours.pages / ours.seconds;
  const double pdf_pps = ours_pdf.pages / ours_pdf.seconds;
  const double engine_pps = engine.pages / engine.seconds;
  const double peer_pps = peer_pages / peer_seconds;
  const double draw_pps = peer_draw > 0 ? peer_pages / peer_draw : 0;
  auto verdict = [](double r, double goal) {
    return Fixed2(r) + (r >= goal ? " (goal >= " : " (goal NOT met: >= ") + Fixed2(goal) + ")";
  };
  PrintTable("Pages per second, " + std::to_string(n) + " demo orders on SQLite (peer: ReportLab)",
             {{"", "pages", "seconds", "pages/s", "vs peer (what each side makes)"},
              {"eoc01 run, Disco: rows, layout, page files, PDF (PDF vs PDF)",
               std::to_string(ours_pdf.pages), Fixed2(ours_pdf.seconds), Fixed2(pdf_pps),
               verdict(pdf_pps / peer_pps, 3)},
              {"eoc01 run, Archivo: rows, layout, page files (page images vs PDF)",
               std::to_string(ours.pages), Fixed2(ours.seconds), Fixed2(ours_pps),
               Fixed2(ours_pps / peer_pps)},
              {"peer: rows, layout, PDF", std::to_string(peer_pages),
               Fixed2(peer_seconds) + " (" + Fixed2(peer_wall) + " wall)", Fixed2(peer_pps), ""},
              {"eoc01 report engine: layout, page files (" + std::to_string(engine.bands) +
                   " bands replayed, values in memory)",
               std::to_string(engine.pages), Fixed2(engine.seconds), Fixed2(engine_pps),
               draw_pps > 0 ? Fixed2(engine_pps / draw_pps) + " (page images vs PDF)" : "-"},
              {"peer: layout, PDF (rows read before)", std::to_string(peer_pages),
               Fixed2(peer_draw), Fixed2(draw_pps), ""}});
  return 0;
}

}  // namespace eoc::bench

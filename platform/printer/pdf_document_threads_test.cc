// Print files made at the same time on several threads, each on the
// document's own worker threads, sharing the process's fonts and cut-down
// fonts: every file is byte for byte the file one thread alone makes.
// scripts/tsan runs it under ThreadSanitizer.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eoc/host_api/print.h"
#include "platform/printer/pdf_document.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

// The seed goes into each page's text, so seed 2, page 3 reads "ORDEN 2003" and a page that
// strayed into another thread's file would change its bytes.
std::vector<PageDrawing> Pages(int n, int seed) {
  std::vector<PageDrawing> pages;
  for (int i = 1; i <= n; ++i) {
    PageDrawing p;
    p.texts = {{1000, 1000, {"Arial", 10}, "ORDEN " + std::to_string(seed * 1000 + i)},
               {1000, 1400, {"Arial", 10, 700}, "Proveedor \321and\372"},
               {1000, 1800, {"Arial", 8, 400, true}, "Observaciones"}};
    p.lines = {{400, 700, 8100, 700}};
    pages.push_back(p);
  }
  return pages;
}

// Gives the file's bytes or, on failure, the error's text in their place, so callers must tell the
// two apart.
std::string Make(const std::string& path, const std::vector<PageDrawing>& pages, int copies) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot open " + path;
  Status s;
  {
    // The document lives in a scope of its own: its destructor waits for pages still being made,
    // so no worker can write to the descriptor once it is closed.
    PdfDocument pdf(fd, {"ORDEN DE COMPRA", "eoc", {}, 1798000000, copies}, "cannot write " + path);
    for (const PageDrawing& p : pages)
      if (s.ok()) s = pdf.AddPage(p);
    if (s.ok()) s = pdf.End();
  }
  ::close(fd);
  return s.ok() ? test::ReadFile(path) : s.message();
}

TEST(PdfDocumentThreads, FilesMadeAtOnceAreTheFilesMadeAlone) {
  test::TempDir dir;
  constexpr int kThreads = 6;
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept threads" : "threads of their own");
    std::unique_ptr<KeptPrintFileThreads> keep;
    // Outlives every document of this pass, since the threads are joined before it goes.
    if (kept) keep = std::make_unique<KeptPrintFileThreads>();
    std::vector<std::string> alone(kThreads), together(kThreads);
    // Sizes and copies vary: t = 3 makes 31 pages in 2 copies. One path serves all, as each file
    // is read back before the next is opened.
    for (int t = 0; t < kThreads; ++t)
      alone[t] = Make(dir.File("alone.pdf"), Pages(10 + 7 * t, t), 1 + t % 2);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      // Takes t by value because the loop goes on changing it; each thread writes only its own
      // element and path, so no lock is needed.
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round)
          together[t] =
              Make(dir.File("t" + std::to_string(t) + ".pdf"), Pages(10 + 7 * t, t), 1 + t % 2);
      });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
      // Rules out an error text, which would otherwise compare equal if both runs failed alike.
      EXPECT_GT(alone[t].size(), 1000u) << alone[t];
      EXPECT_EQ(together[t], alone[t]) << "file of thread " << t;
    }
  }
}

}  // namespace
}  // namespace eoc::platform

// eoc-bench-pdf: the PDF producer measured on the pages of a run, read from
// their page images (not timed) in PAGE_FOLDER:
//   content   the page contents built, uncompressed (one thread's CPU)
//   zlib 1    those contents compressed with zlib at level 1: the floor
//   libdeflate 1, 6  the same with libdeflate (what the writer uses)
//   PDF       the whole print file (contents built and compressed on the
//             writer's threads, fonts, page tree) into a file: the process's
//             CPU and the wall time
// Each row's CPU is compared with the zlib floor.
#include <sys/resource.h>
#include <unistd.h>
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/printer/pdf_content.h"
#include "platform/printer/pdf_deflate.h"
#include "platform/printer/pdf_document.h"

namespace {

using eoc::platform::PageDrawing;

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

double Wall() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Row {
  const char* what;
  double cpu = 1e9, wall = 1e9;
  long bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eoc-bench-pdf PAGE_FOLDER\n");
    return 1;
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1]))
    if (e.path().extension() == ".wmf") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<PageDrawing> pages(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const auto s = eoc::platform::ReadMetafile(files[i], pages[i]); !s.ok()) {
      std::fprintf(stderr, "%s\n", s.message().c_str());
      return 1;
    }
  }
  // The contents once, uncompressed, for the compressors.
  std::vector<std::string> texts(pages.size());
  Row content{"content built (1 thread)"};
  Row zlib{"zlib level 1 (the floor)"}, deflate1{"libdeflate level 1"},
      deflate6{"libdeflate level 6"}, pdf{"PDF print file (all threads)"};
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    double t = ThreadCpu();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      PageDrawing copy = pages[i];
      eoc::platform::PdfPage out;
      eoc::platform::BuildPdfPage(copy, out, texts[i]);
    }
    content.cpu = std::min(content.cpu, ThreadCpu() - t);
    long raw = 0;
    for (const std::string& x : texts) raw += static_cast<long>(x.size());
    content.bytes = raw;
    struct Compressor {
      Row* row;
      bool (*deflate)(std::string_view, int, std::string&);
      int level;
    } const kCompressors[] = {{&zlib, eoc::platform::DeflateWithZlib, 1},
                              {&deflate1, eoc::platform::Deflate, 1},
                              {&deflate6, eoc::platform::Deflate, 6}};
    for (const Compressor& c : kCompressors) {
      std::string packed;
      long bytes = 0;
      t = ThreadCpu();
      for (const std::string& x : texts) {
        c.deflate(x, c.level, packed);
        bytes += static_cast<long>(packed.size());
      }
      c.row->cpu = std::min(c.row->cpu, ThreadCpu() - t);
      c.row->bytes = bytes;
    }
    char name[] = "/tmp/eoc-bench-pdf-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    const double cpu0 = ProcessCpu(), wall0 = Wall();
    {
      eoc::platform::PdfDocument doc(fd, {"ORDEN DE COMPRA", "eoc", {}, 0}, "bench");
      for (const PageDrawing& p : pages) (void)doc.AddPage(p);
      if (const auto s = doc.End(); !s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
      }
    }
    pdf.cpu = std::min(pdf.cpu, ProcessCpu() - cpu0);
    pdf.wall = std::min(pdf.wall, Wall() - wall0);
    pdf.bytes = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
  }
  std::printf("%zu pages; fastest of %d rounds\n", pages.size(), kRounds);
  std::printf("| row | CPU s | / zlib floor | bytes | bytes / zlib |\n|---|---|---|---|---|\n");
  for (const Row* r : {&content, &zlib, &deflate1, &deflate6, &pdf})
    std::printf("| %s | %.3f | %.2f | %ld | %.3f |\n", r->what, r->cpu, r->cpu / zlib.cpu, r->bytes,
                static_cast<double>(r->bytes) / static_cast<double>(zlib.bytes));
  std::printf("PDF wall time %.3f s\n", pdf.wall);
  return 0;
}

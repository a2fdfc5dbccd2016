// Printing page images into PDF print files and onto CUPS queues, checked
// with poppler's pdftotext and pdfinfo.
#include "eoc/host_api/print.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <QPointF>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/metafile/page.h"
#include "platform/printer/paper_fit.h"
#include "platform/printer/print_file_threads.h"
#include "platform/printer/streamed_print_file.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

std::string PdfText(const std::string& pdf) {
  return test::CommandOutput("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null");
}
std::string PdfInfo(const std::string& pdf) {
  return test::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
}

// A print file is made from the finished pages (PrintPages) or while they
// are laid out, page by page (StreamedPrintFile), on threads of its own or
// on threads kept from one print file to the next; all make the same file.
enum class Way { kWhole, kStreamed, kStreamedKept };
const Way kWays[] = {Way::kWhole, Way::kStreamed, Way::kStreamedKept};
const char* Name(Way way) {
  constexpr const char* kNames[] = {"whole", "streamed", "streamed on kept threads"};
  return kNames[static_cast<int>(way)];
}

// The kept threads of a test, ended with it.
std::unique_ptr<KeptPrintFileThreads> kept_threads;

Status PrintFileOf(Way way, const std::vector<std::string>& pages,
                   const PrinterSettings& settings) {
  if (way == Way::kWhole) return PrintPages(pages, settings);
  if (way == Way::kStreamedKept && !kept_threads)
    kept_threads = std::make_unique<KeptPrintFileThreads>();
  if (way == Way::kStreamed) kept_threads.reset();
  StreamedPrintFile file(settings);
  for (const std::string& page : pages) file.Add(page);
  return file.Finish(pages);
}

// The names in `dir`, sorted.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "eoc-print-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    kept_threads.reset();
    fs::remove_all(dir_);
  }

  // A page image with one line of text on paper of the given size.
  std::string Page(const std::string& leaf, const std::string& text, int width = 8500,
                   int height = 11000) {
    PageDrawing page;
    page.width = width;
    page.height = height;
    page.texts.push_back({1000, 1000, PageFont{"Arial", 14}, text});
    page.lines.push_back({1000, 1400, 7000, 1400});
    std::string path = (dir_ / leaf).string();
    EOC_EXPECT_OK(WriteMetafile(page, path));
    return path;
  }

  fs::path dir_;
};

TEST_F(PrintTest, PrintFileIsAPdfOfThePagesTimesTheCopies) {
  const std::vector<std::string> pages = {Page("p1.wmf", "ORDEN DE COMPRA 4711"),
                                          Page("p2.wmf", "Se\xF1or proveedor: a\361adir")};
  const std::vector<std::string> wide = {Page("w.wmf", "Horizontal", 11000, 8500)};
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    int copies;
    const char* leaf;  // of the print file, Windows-1252 (host text); UTF-8 on disk
    const char* pages_line;
    const char* size_line;
    std::vector<std::string> texts;  // UTF-8
  };
  const Case cases[] = {
      {"one copy",
       pages,
       1,
       "OC1.pdf",
       "Pages:           2",
       "612 x 792 pts",
       {"ORDEN DE COMPRA 4711", "Señor proveedor: añadir"}},
      {"three copies",
       pages,
       3,
       "OC1.pdf",
       "Pages:           6",
       "612 x 792 pts",
       {"ORDEN DE COMPRA 4711"}},
      {"landscape page", wide, 1, "OC1.pdf", "Pages:           1", "792 x 612 pts", {"Horizontal"}},
      {"accented file name",
       wide,
       1,
       "Se\xF1or.pdf",
       "Pages:           1",
       "792 x 612 pts",
       {"Horizontal"}},
  };
  for (const Way way : kWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(way)) + ": " + c.name);
      const std::string file = dir_.string() + "/" + Utf8From1252(c.leaf);
      std::ofstream(file) << "an older print file";
      const std::vector<std::string> before = Names(dir_);
      PrinterSettings settings;
      settings.to_file = true;
      settings.file_name = dir_.string() + "/" + c.leaf;
      settings.copies = c.copies;
      const Status s = PrintFileOf(way, c.pages, settings);
      EOC_ASSERT_OK(s);
      EXPECT_EQ(Names(dir_), before);  // replaced, nothing left beside it
      const std::string info = PdfInfo(file);
      EXPECT_NE(info.find(c.pages_line), std::string::npos) << info;
      EXPECT_NE(info.find(c.size_line), std::string::npos) << info;
      const std::string text = PdfText(file);
      for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << text;
      PrintedJob job;
      ASSERT_TRUE(LastPrintedJob(job));
      EXPECT_EQ(job.file, settings.file_name);
      EXPECT_EQ(job.pages, static_cast<int>(c.pages.size()) * c.copies);
    }
  }
}

// The same pages make the same text either way, in every copy and in the
// archival form (the streamed plain file is joined from parts made at the
// same time, the archival one made whole).
TEST_F(PrintTest, StreamedPrintFileHasTheTextOfTheWholeOne) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 70; ++i)  // more than wait ahead of the file
    pages.push_back(Page("p" + std::to_string(i) + ".wmf", "ORDEN " + std::to_string(i)));
  for (const bool archival : {false, true}) {
    SCOPED_TRACE(archival ? "PDF/A" : "PDF");
    std::string text[std::size(kWays)];
    for (const Way way : kWays) {
      PrinterSettings settings;
      settings.to_file = true;
      settings.file_name = (dir_ / (std::string(Name(way)) + ".pdf")).string();
      settings.copies = 2;
      settings.archival = {archival, "4711", "Compañía"};
      EOC_ASSERT_OK(PrintFileOf(way, pages, settings));
      text[static_cast<int>(way)] = PdfText(settings.file_name);
      // Read without a complaint (a joined file's cross references hold).
      EXPECT_EQ(test::CommandOutput("pdfinfo '" + settings.file_name + "' 2>&1 >/dev/null"), "");
      EXPECT_NE(PdfInfo(settings.file_name).find("Pages:           140"), std::string::npos);
      const std::string meta =
          test::CommandOutput("pdfinfo -meta '" + settings.file_name + "' 2>/dev/null");
      EXPECT_EQ(meta.find("<pdfaid:part>1</pdfaid:part>") != std::string::npos, archival) << meta;
      if (archival) {
        EXPECT_EQ(test::PdfaProblems(settings.file_name), "") << "expected a PDF/A-1b file";
      }
    }
    EXPECT_NE(text[0].find("ORDEN 70"), std::string::npos);
    EXPECT_EQ(text[0], text[1]);
    EXPECT_EQ(text[0], text[2]);
  }
}

// A streamed print file the run drops (its pages will not be printed) is
// never written, however far it got.
TEST_F(PrintTest, DroppedStreamedPrintFileLeavesNoFile) {
  const std::vector<std::string> before = Names(dir_);
  for (const int pages : {0, 1, 100}) {
    SCOPED_TRACE(pages);
    PrinterSettings settings;
    settings.to_file = true;
    settings.file_name = (dir_ / "OC.pdf").string();
    {
      StreamedPrintFile file(settings);
      for (int i = 0; i < pages; ++i) file.Add(Page("p" + std::to_string(i) + ".wmf", "Pagina"));
    }
    for (int i = 0; i < pages; ++i) fs::remove(dir_ / ("p" + std::to_string(i) + ".wmf"));
    EXPECT_EQ(Names(dir_), before);
  }
}

TEST_F(PrintTest, FailuresSayWhatAndLeaveNoPrintFile) {
  const std::string good = Page("p1.wmf", "Pagina");
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    PrinterSettings settings;
    std::string names;          // the message names this
    std::string never_written;  // no such file afterwards (nor its .part)
  };
  const std::string in_missing_dir = (dir_ / "no" / "OC1.pdf").string();
  const std::string file = (dir_ / "OC2.pdf").string();
  const Case cases[] = {
      {"print file folder missing",
       {good},
       {"", true, in_missing_dir, 1},
       in_missing_dir,
       in_missing_dir},
      {"page image unreadable",
       {good, (dir_ / "gone.wmf").string()},
       {"", true, file, 1},
       "gone.wmf",
       file},
      {"printer CUPS does not know",
       {good},
       {"Impresora-Inexistente-7", false, "", 1},
       "Impresora-Inexistente-7",
       ""},
  };
  const std::vector<std::string> before = Names(dir_);
  for (const Way way : kWays) {
    for (const Case& c : cases) {
      if (way != Way::kWhole && !c.settings.to_file) continue;  // print files only
      SCOPED_TRACE(std::string(Name(way)) + ": " + c.name);
      const Status s = PrintFileOf(way, c.pages, c.settings);
      ASSERT_FALSE(s.ok());
      EXPECT_NE(s.message().find(c.names), std::string::npos) << s.message();
      if (!c.never_written.empty()) {
        EXPECT_FALSE(fs::exists(c.never_written));
      }
      EXPECT_EQ(Names(dir_), before);
    }
  }
}

// Kept, a print file's thread serves the next task, and tasks at once get
// threads of their own; else every task has a new thread.
TEST(PrintFileThreadTest, KeptThreadsServeOneTaskAfterTheOther) {
  auto thread_of = [](PrintFileThread& t) {
    std::thread::id id;
    t.Start([&id] { id = std::this_thread::get_id(); });
    t.Join();
    return id;
  };
  PrintFileThread first, second;
  {
    const KeptPrintFileThreads kept;
    const std::thread::id a = thread_of(first);
    EXPECT_NE(a, std::this_thread::get_id());
    EXPECT_EQ(thread_of(second), a);
    std::thread::id b, c;
    first.Start([&b] { b = std::this_thread::get_id(); });
    second.Start([&c] { c = std::this_thread::get_id(); });
    first.Join();
    second.Join();
    EXPECT_NE(b, c);
  }
  // Not kept: the task runs and ends with its own thread.
  int runs = 0;
  first.Start([&runs] { ++runs; });
  first.Join();
  EXPECT_EQ(runs, 1);
}

TEST(PrinterPropertyTest, PropertiesReadBackWhatWasSetOnThisThreadOnly) {
  struct Case {
    const char* name;
    int property;
    const char* set;
    const char* reads;
  };
  const Case cases[] = {
      {"device", host::kPrinterDevice, "Oficina", "Oficina"},
      {"to file on", host::kPrinterToFile, "1", "1"},
      {"to file off", host::kPrinterToFile, "0", "0"},
      {"file name without trailing blanks", host::kPrinterFileName, "/tmp/OC1   ", "/tmp/OC1"},
      {"copies", host::kPrinterCopies, "3", "3"},
      {"copies never below one", host::kPrinterCopies, "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SetPrinterProperty(c.property, c.set);
    EXPECT_EQ(host::PrinterProperty(c.property), c.reads);
  }
  std::string other_thread;
  std::thread([&] { other_thread = host::PrinterProperty(host::kPrinterFileName); }).join();
  EXPECT_EQ(other_thread, "");
  EXPECT_EQ(ThreadPrinter().file_name, "/tmp/OC1");
}

// Against the test scripts' CUPS scheduler and its PDF queue.
class CupsTest : public PrintTest {
 protected:
  void SetUp() override {
    const char* queue = std::getenv("EOC_TEST_CUPS_QUEUE");
    const char* out = std::getenv("EOC_TEST_CUPS_OUT");
    if (!queue || !*queue || !out) GTEST_SKIP() << "no CUPS test queue (EOC_TEST_CUPS_QUEUE)";
    queue_ = queue;
    out_ = out;
    PrintTest::SetUp();
  }

  using Listing = std::map<fs::path, fs::file_time_type>;
  Listing OutputFiles() const {
    Listing files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out_, ec))
      if (e.path().extension() == ".pdf") files[e.path()] = e.last_write_time();
    return files;
  }

  // The PDF the queue wrote for our job: a file that was not in `before`, or
  // was rewritten since (job numbers start again with every scheduler).
  // The queue's PDFs carry the pages but not a readable text layer.
  // The file is taken once qpdf --check passes it: until then the queue
  // may still be writing it.
  std::string WaitForJobOutput(const Listing& before, fs::path* written = nullptr) {
    fs::path last;
    for (int i = 0; i < 600; ++i) {
      for (const auto& [path, time] : OutputFiles()) {
        auto old = before.find(path);
        if (old != before.end() && old->second == time) continue;
        last = path;
        std::string info =
            test::CommandOutput("pdfinfo '" + path.string() + "' 2>/dev/null", nullptr, false);
        if (info.find("Pages:") == std::string::npos || !test::PdfPassesQpdf(path.string()))
          continue;
        if (written) *written = path;
        return info;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!last.empty()) test::ExpectPdfPassesQpdf(last.string());
    return {};
  }

  std::string queue_;
  fs::path out_;
};

TEST_F(CupsTest, PagesReachTheNamedQueue) {
  const Listing before = OutputFiles();
  PrinterSettings settings;
  settings.device = queue_;
  const Status s = PrintPages({Page("p1.wmf", "primera"), Page("p2.wmf", "segunda")}, settings);
  EOC_ASSERT_OK(s);
  const std::string info = WaitForJobOutput(before);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos)
      << "both pages in the job: " << info;
}

// The words of a PDF with their top-left corners in points, top to bottom
// and left to right (pdftotext -bbox). The queue's PDFs draw the glyphs
// without a text layer that reads back, so only the boxes are compared.
std::vector<QPointF> WordCorners(const std::string& pdf) {
  std::vector<QPointF> corners;
  const std::string html = test::CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  for (auto at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    auto number = [&](const char* name) {
      const auto p = html.find(name, at);
      return p == std::string::npos ? -1.0 : std::atof(html.c_str() + p + std::strlen(name));
    };
    corners.emplace_back(number("xMin=\""), number("yMin=\""));
  }
  std::sort(corners.begin(), corners.end(), [](const QPointF& a, const QPointF& b) {
    return std::pair(std::lround(a.y()), a.x()) < std::pair(std::lround(b.y()), b.x());
  });
  return corners;
}

// A queue whose default paper is A4 and one whose default is US Letter both
// get the report's Letter paper, portrait or landscape, and the words stand
// where the print file (the report's own geometry) has them.
TEST_F(CupsTest, EveryQueueGetsTheReportsPaperAndItsTextPositions) {
  const char* a4 = std::getenv("EOC_TEST_CUPS_QUEUE_A4");
  if (!a4 || !*a4) GTEST_SKIP() << "no A4 queue (EOC_TEST_CUPS_QUEUE_A4)";
  struct Case {
    const char* name;
    std::string queue;
    int width, height;
    const char* size_line;
  };
  const Case kCases[] = {
      {"A4 queue, portrait", a4, 8500, 11000, "612 x 792 pts"},
      {"Letter queue, portrait", queue_, 8500, 11000, "612 x 792 pts"},
      {"A4 queue, landscape", a4, 11000, 8500, "792 x 612 pts"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDrawing page;
    page.width = c.width;
    page.height = c.height;
    const PageFont font{"Arial", 14};
    // The first glyph of a page is lost when poppler reads the queue's
    // fonts back, so the page starts with a word that is not compared.
    page.texts = {{3000, 4000, font, "INICIO"},
                  {1000, 1000, font, "BETO"},
                  {6000, 1000, font, "DEDO"},
                  {1000, 7000, font, "GUSTO"},
                  {6000, 7500, font, "HIELO"}};
    const std::string wmf = (dir_ / "known.wmf").string();
    EOC_ASSERT_OK(WriteMetafile(page, wmf));

    PrinterSettings file;
    file.to_file = true;
    file.file_name = (dir_ / "known.pdf").string();
    EOC_ASSERT_OK(PrintPages({wmf}, file));
    std::vector<QPointF> expected = WordCorners(file.file_name);
    ASSERT_EQ(expected.size(), 5u);
    std::erase_if(expected, [](const QPointF& p) { return std::abs(p.x() - 216) < 1; });

    const Listing before = OutputFiles();
    PrinterSettings settings;
    settings.device = c.queue;
    const Status s = PrintPages({wmf}, settings);
    EOC_ASSERT_OK(s);
    PrintedJob job;
    ASSERT_TRUE(LastPrintedJob(job));
    EXPECT_EQ(job.queue, c.queue);
    EXPECT_GT(job.job_id, 0);
    EXPECT_FALSE(job.fitted);
    fs::path written;
    const std::string info = WaitForJobOutput(before, &written);
    // A landscape page may come as a portrait Letter sheet with the page
    // turned on it, as a printer feeds it.
    const bool landscape = c.width > c.height;
    const bool turned = landscape && info.find("612 x 792 pts") != std::string::npos;
    EXPECT_TRUE(turned || info.find(c.size_line) != std::string::npos) << info;
    if (landscape) continue;
    // The queue's PDF may cut a word in two; each word of the print file
    // starts where one of the queue's does. Its glyphs' boxes are taller,
    // so their tops stand a few points higher; a page stretched from Letter
    // to A4 would move the lower words by 30 points.
    const std::vector<QPointF> got = WordCorners(written.string());
    for (const QPointF& e : expected) {
      const bool found = std::any_of(got.begin(), got.end(), [&](const QPointF& g) {
        return std::abs(g.x() - e.x()) < 3.0 && std::abs(g.y() - e.y()) < 8.0;
      });
      std::ostringstream seen;
      for (const QPointF& g : got) seen << " (" << g.x() << ", " << g.y() << ")";
      EXPECT_TRUE(found) << "a word at " << e.x() << ", " << e.y()
                         << " pt; the queue's:" << seen.str();
    }
  }
}

// Where a sheet is not the page's paper, the page is scaled by one factor
// and centred: Letter on A4 is narrower-bound, landscape Letter on portrait
// A4 is width-bound.
TEST(FitPageOnSheet, OneScaleForBothAxesCentred) {
  struct Case {
    const char* name;
    QSizeF page, sheet;
    QRectF target;
  };
  const double a4w = 595, a4h = 842, s = 595.0 / 612;
  const Case kCases[] = {
      {"the same paper", {612, 792}, {612, 792}, {0, 0, 612, 792}},
      {"Letter on A4", {612, 792}, {a4w, a4h}, {0, (a4h - 792 * s) / 2, a4w, 792 * s}},
      {"landscape Letter on A4",
       {792, 612},
       {a4w, a4h},
       {0, (a4h - 612 * a4w / 792) / 2, a4w, 612 * a4w / 792}},
      {"on a larger sheet", {612, 792}, {1224, 1584}, {0, 0, 1224, 1584}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QRectF r = FitPageOnSheet(c.page, c.sheet);
    EXPECT_NEAR(r.x(), c.target.x(), 1e-6);
    EXPECT_NEAR(r.y(), c.target.y(), 1e-6);
    EXPECT_NEAR(r.width(), c.target.width(), 1e-6);
    EXPECT_NEAR(r.height(), c.target.height(), 1e-6);
    EXPECT_NEAR(r.width() / r.height(), c.page.width() / c.page.height(), 1e-9)
        << "proportions kept";
  }
}

TEST_F(CupsTest, UnknownQueueIsRefusedAndTheDefaultIsReported) {
  PrinterSettings settings;
  settings.device = queue_ + "-otra";
  const Status s = PrintPages({Page("p1.wmf", "x")}, settings);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find(queue_ + "-otra"), std::string::npos);
  // With no device set, the device property reads the scheduler's default.
  host::SetPrinterProperty(host::kPrinterDevice, "");
  const std::string def = test::CommandOutput("lpstat -d 2>/dev/null");
  const std::string reads = host::PrinterProperty(host::kPrinterDevice);
  if (reads.empty()) {
    EXPECT_EQ(def.find(": "), std::string::npos) << def;
  } else {
    EXPECT_NE(def.find(reads), std::string::npos) << def;
  }
}

}  // namespace
}  // namespace eoc::platform

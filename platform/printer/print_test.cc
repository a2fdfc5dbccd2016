// Printing page images into PDF print files and onto CUPS queues, checked
// with poppler's pdftotext and pdfinfo.
#include "eoc/host_api/print.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <unistd.h>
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

#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/metafile/page.h"
#include "platform/output/destinations.h"
#include "platform/printer/cups_job.h"
#include "platform/printer/print_file_threads.h"
#include "platform/testing/cups_queue.h"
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
// are laid out, page by page (the sink the settings choose, handed each
// drawing), on threads of its own or on threads kept from one print file to
// the next; all make the same file.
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
  std::unique_ptr<OutputSink> sink;
  if (Status s = SinkWhileLaidOut(settings, true, sink); !s.ok()) return s;
  for (const std::string& file : pages) {
    PageDrawing page;
    if (Status s = ReadMetafile(file, page); !s.ok()) return s;
    sink->Add(page, {});
  }
  return sink->Deliver();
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
// archival form.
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
      std::unique_ptr<OutputSink> sink;
      EOC_ASSERT_OK(SinkWhileLaidOut(settings, true, sink));
      for (int i = 0; i < pages; ++i) {
        PageDrawing page;
        EOC_ASSERT_OK(ReadMetafile(Page("p" + std::to_string(i) + ".wmf", "Pagina"), page));
        sink->Add(page, {});
      }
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

// The notices of the runs of a test, as the user reads them.
class NoticeLog final : public ForwardingUi {
 public:
  explicit NoticeLog(std::string& log) : ForwardingUi(MakeUnattendedUi({})), log_(log) {}
  void Notice(std::string_view text) override { log_ += Utf8From1252(text) + "\n"; }

 private:
  std::string& log_;
};

// A job is followed until CUPS ends it: completed on a PDF queue; left
// queued when not followed or when the wait ends first; a failure with
// CUPS's reason when the queue is stopped or its filter fails, the job then
// cancelled so that it never prints later.
TEST_F(CupsTest, JobIsFollowedUntilCupsEndsIt) {
  const char* failing_ppd = std::getenv("EOC_TEST_CUPS_FAILING_PPD");
  if (!failing_ppd) GTEST_SKIP() << "no failing PPD (EOC_TEST_CUPS_FAILING_PPD)";
  const std::string pdf = test::kPdfQueue;
  struct Case {
    const char* name;
    std::string lpadmin;  // the test's own queue
    const char* then;     // run on the queue before the job; nullptr: nothing
    int wait;             // seconds
    bool fails;
    PrintedJobState state;  // when it does not fail
    const char* says;       // in the failure or in a notice
    const char* job_state;  // CUPS's state of the job afterwards; nullptr: any
  };
  const Case kCases[] = {
      {"completes on a PDF queue", pdf, nullptr, 60, false, PrintedJobState::kCompleted, "",
       "completed"},
      {"not followed", pdf, nullptr, 0, false, PrintedJobState::kQueued,
       "qued\u00f3 en la cola: no se esper\u00f3", nullptr},
      {"held past a short wait", pdf + " -o job-hold-until-default=indefinite", nullptr, 1, false,
       PrintedJobState::kQueued, "sigue en la cola tras 1 segundos de espera: pending-held",
       "pending-held"},
      {"a disabled queue", pdf, "cupsdisable -r 'Sin papel en la bandeja'", 60, true,
       PrintedJobState::kQueued, "Sin papel en la bandeja", "canceled"},
      {"a filter that fails", "-v file:///dev/null -P " + std::string(failing_ppd), nullptr, 60,
       true, PrintedJobState::kQueued, "Filter failed", "canceled"},
  };
  std::string notices;
  InstallUi(std::make_unique<NoticeLog>(notices));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    test::CupsQueue queue("FOLLOW", c.lpadmin);
    ASSERT_EQ(queue.error(), "");
    if (c.then) test::CommandOutput(std::string(c.then) + " " + queue.name());
    SetPrintJobWait(c.wait);
    PrinterSettings settings;
    settings.device = queue.name();
    const Status s = PrintPages({Page("p1.wmf", "primera")}, settings);
    SetPrintJobWait(60);
    const std::vector<int> jobs = test::CupsJobsOf(queue.name());
    ASSERT_EQ(jobs.size(), 1u) << "one job made";
    const std::map<std::string, std::string> job = test::CupsJobAttributes(jobs[0]);
    if (c.job_state) {
      const auto state = job.find("job-state");
      ASSERT_NE(state, job.end());
      EXPECT_EQ(state->second, c.job_state);
    }
    if (c.fails) {
      ASSERT_FALSE(s.ok()) << "a job that does not print is a failed print";
      EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
      EXPECT_NE(s.message().find("impresora " + queue.name()), std::string::npos) << s.message();
      EXPECT_NE(s.message().find("trabajo " + std::to_string(jobs[0])), std::string::npos)
          << s.message();
      continue;
    }
    EOC_ASSERT_OK(s);
    PrintedJob printed;
    ASSERT_TRUE(LastPrintedJob(printed));
    EXPECT_EQ(printed.job_id, jobs[0]) << "the id CUPS gave the job";
    EXPECT_EQ(printed.queue, queue.name());
    PrintedJobState state = PrintedJobState::kFile;
    std::string words;
    ASSERT_TRUE(LastPrintedJobState(state, words));
    EXPECT_EQ(state, c.state);
    EXPECT_NE(notices.find(c.says), std::string::npos) << notices;
    EXPECT_EQ(job.at("job-name"), "ORDEN DE COMPRA");
  }
  InstallUi(nullptr);
}

// Copies, paper and orientation reach CUPS as the job's own options.
TEST_F(CupsTest, CopiesPaperAndOrientationAreJobOptions) {
  struct Case {
    const char* name;
    int copies, width, height;
    const char* orientation;
  };
  const Case kCases[] = {
      {"one copy, portrait", 1, 8500, 11000, "portrait"},
      {"three copies, landscape", 3, 11000, 8500, "landscape"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Listing before = OutputFiles();
    PrinterSettings settings;
    settings.device = queue_;
    settings.copies = c.copies;
    EOC_ASSERT_OK(PrintPages({Page("p.wmf", "copia", c.width, c.height)}, settings));
    PrintedJob printed;
    ASSERT_TRUE(LastPrintedJob(printed));
    EXPECT_EQ(printed.pages, c.copies);
    std::map<std::string, std::string> job = test::CupsJobAttributes(printed.job_id);
    EXPECT_EQ(job["copies"], std::to_string(c.copies));
    EXPECT_EQ(job["media"], "na_letter_8.5x11in") << "the pages' paper by its PWG name";
    EXPECT_EQ(job["orientation-requested"], c.orientation);
    // cups-pdf leaves copies to a printer: its file has the pages once.
    EXPECT_NE(WaitForJobOutput(before).find("Pages:           1"), std::string::npos);
  }
}

// A queue without the pages' paper is asked to fit them onto its own, and
// the user is told once, naming that paper.
TEST_F(CupsTest, QueueWithoutThePagesPaperFitsThem) {
  const char* a4_only = std::getenv("EOC_TEST_CUPS_A4_ONLY_PPD");
  if (!a4_only || !fs::exists(a4_only)) GTEST_SKIP() << "no A4-only PPD";
  test::CupsQueue queue("A4ONLY", std::string("-v cups-pdf:/ -P ") + a4_only);
  ASSERT_EQ(queue.error(), "");
  std::string notices;
  InstallUi(std::make_unique<NoticeLog>(notices));
  const Listing before = OutputFiles();
  PrinterSettings settings;
  settings.device = queue.name();
  const Status s = PrintPages({Page("p1.wmf", "uno"), Page("p2.wmf", "dos")}, settings);
  InstallUi(nullptr);
  EOC_ASSERT_OK(s);
  PrintedJob printed;
  ASSERT_TRUE(LastPrintedJob(printed));
  EXPECT_TRUE(printed.fitted);
  EXPECT_EQ(notices, "La impresora " + queue.name() +
                         " no tom\u00f3 el papel de las p\u00e1ginas: se imprimieron reducidas sin "
                         "deformarse en A4\n");
  std::map<std::string, std::string> job = test::CupsJobAttributes(printed.job_id);
  EXPECT_TRUE(job["print-scaling"] == "fit" || job["fit-to-page"] == "true")
      << "print-scaling " << job["print-scaling"] << ", fit-to-page " << job["fit-to-page"];
  const std::string info = WaitForJobOutput(before);
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << "on the queue's A4: " << info;
}

// A job whose PDF cannot be made is never sent: the queue gets no job and
// the failure names where the PDF was to be made.
TEST_F(CupsTest, JobWhosePdfCannotBeMadeIsNotSent) {
  test::CupsQueue queue("NOPDF");
  ASSERT_EQ(queue.error(), "");
  const std::string page = Page("p1.wmf", "uno");
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was ? was : "";
  const std::string missing = (dir_ / "no-existe").string();
  setenv("TMPDIR", missing.c_str(), 1);
  PrinterSettings settings;
  settings.device = queue.name();
  const Status s = PrintPages({page}, settings);
  if (was)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("no se pudo hacer el PDF del trabajo de impresora en " + missing),
            std::string::npos)
      << s.message();
  EXPECT_TRUE(test::CupsJobsOf(queue.name()).empty()) << "no job reached the queue";
}

// A run asked to end while its document is being sent cancels the job:
// CUPS never prints the part it got.
TEST_F(CupsTest, EndRequestWhileSendingCancelsTheJob) {
  test::CupsQueue queue("END");
  ASSERT_EQ(queue.error(), "");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const std::string start = "%PDF-1.4\n" + std::string(30000, ' ');  // within a pipe's buffer
  ASSERT_EQ(::write(pipe_fds[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  CupsJobRequest request;
  request.queue = queue.name();
  request.title = "ORDEN DE COMPRA";
  CupsJobOutcome outcome;
  Status s;
  std::thread sender([&] { s = SendPdfJob(pipe_fds[0], request, outcome); });
  std::vector<int> jobs;
  for (int i = 0; i < 300 && jobs.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jobs = test::CupsJobsOf(queue.name());
  }
  RequestEndByUser();
  // More of the document arrives, so the sender sees the request.
  ASSERT_EQ(::write(pipe_fds[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  sender.join();
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ClearEndRequest();
  ASSERT_EQ(jobs.size(), 1u) << "the job was made while its document came";
  EXPECT_EQ(s.code(), StatusCode::kCancelled) << s.message();
  EXPECT_EQ(outcome.job_id, jobs[0]);
  std::string state;
  for (int i = 0; i < 100 && state != "canceled"; ++i) {
    state = test::CupsJobAttributes(jobs[0])["job-state"];
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(state, "canceled");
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

// Printing page images into PDF print files and onto CUPS queues, checked
// with poppler's pdftotext and pdfinfo.
#include "platform/printer/print.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "eoc01/host/output.h"
#include "platform/dictionary/cp1252.h"
#include "platform/metafile/page.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
  return out;
}

std::string PdfText(const std::string& pdf) { return Output("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null"); }
std::string PdfInfo(const std::string& pdf) { return Output("pdfinfo '" + pdf + "' 2>/dev/null"); }

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "eoc-print-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A page image with one line of text on paper of the given size.
  std::string Page(const std::string& leaf, const std::string& text, int width = 8500, int height = 11000) {
    PageDrawing page;
    page.width = width;
    page.height = height;
    page.texts.push_back({1000, 1000, PageFont{"Arial", 14}, text});
    page.lines.push_back({1000, 1400, 7000, 1400});
    const std::string path = (dir_ / leaf).string();
    EXPECT_TRUE(WriteMetafile(page, path).ok());
    return path;
  }

  fs::path dir_;
};

TEST_F(PrintTest, PrintFileIsAPdfOfThePagesTimesTheCopies) {
  const std::vector<std::string> pages = {Page("p1.wmf", "ORDEN DE COMPRA 4711"),
                                          Page("p2.wmf", "Se\xF1or proveedor: a\xF1" "adir")};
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
      {"one copy", pages, 1, "OC1.pdf", "Pages:           2", "612 x 792 pts", {"ORDEN DE COMPRA 4711", "Señor proveedor: añadir"}},
      {"three copies", pages, 3, "OC1.pdf", "Pages:           6", "612 x 792 pts", {"ORDEN DE COMPRA 4711"}},
      {"landscape page", wide, 1, "OC1.pdf", "Pages:           1", "792 x 612 pts", {"Horizontal"}},
      {"accented file name", wide, 1, "Se\xF1or.pdf", "Pages:           1", "792 x 612 pts", {"Horizontal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.string() + "/" + Utf8From1252(c.leaf);
    std::ofstream(file) << "an older print file";
    PrinterSettings settings;
    settings.to_file = true;
    settings.file_name = dir_.string() + "/" + c.leaf;
    settings.copies = c.copies;
    const Status s = PrintPages(c.pages, settings);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(fs::exists(file + ".part"));
    const std::string info = PdfInfo(file);
    EXPECT_NE(info.find(c.pages_line), std::string::npos) << info;
    EXPECT_NE(info.find(c.size_line), std::string::npos) << info;
    const std::string text = PdfText(file);
    for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << text;
  }
}

TEST_F(PrintTest, FailuresSayWhatAndLeaveNoPrintFile) {
  const std::string good = Page("p1.wmf", "Pagina");
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    PrinterSettings settings;
    std::string names;         // the message names this
    std::string never_written;  // no such file afterwards (nor its .part)
  };
  const std::string in_missing_dir = (dir_ / "no" / "OC1.pdf").string();
  const std::string file = (dir_ / "OC2.pdf").string();
  const Case cases[] = {
      {"print file folder missing", {good}, {"", true, in_missing_dir, 1}, in_missing_dir, in_missing_dir},
      {"page image unreadable", {good, (dir_ / "gone.wmf").string()}, {"", true, file, 1}, "gone.wmf", file},
      {"printer CUPS does not know", {good}, {"Impresora-Inexistente-7", false, "", 1}, "Impresora-Inexistente-7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = PrintPages(c.pages, c.settings);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.names), std::string::npos) << s.message();
    if (!c.never_written.empty()) {
      EXPECT_FALSE(fs::exists(c.never_written));
      EXPECT_FALSE(fs::exists(c.never_written + ".part"));
    }
  }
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
  std::string WaitForJobOutput(const Listing& before) {
    for (int i = 0; i < 600; ++i) {
      for (const auto& [path, time] : OutputFiles()) {
        auto old = before.find(path);
        if (old != before.end() && old->second == time) continue;
        const std::string info = PdfInfo(path.string());
        if (info.find("Pages:") != std::string::npos) return info;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
  ASSERT_TRUE(s.ok()) << s.message();
  const std::string info = WaitForJobOutput(before);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << "both pages in the job: " << info;
}

TEST_F(CupsTest, UnknownQueueIsRefusedAndTheDefaultIsReported) {
  PrinterSettings settings;
  settings.device = queue_ + "-otra";
  const Status s = PrintPages({Page("p1.wmf", "x")}, settings);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find(queue_ + "-otra"), std::string::npos);
  // With no device set, the device property reads the scheduler's default.
  host::SetPrinterProperty(host::kPrinterDevice, "");
  const std::string def = Output("lpstat -d 2>/dev/null");
  const std::string reads = host::PrinterProperty(host::kPrinterDevice);
  if (reads.empty()) {
    EXPECT_EQ(def.find(": "), std::string::npos) << def;
  } else {
    EXPECT_NE(def.find(reads), std::string::npos) << def;
  }
}

}  // namespace
}  // namespace eoc::platform

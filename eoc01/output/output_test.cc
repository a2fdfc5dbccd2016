// Where the pages go: the page copies and the index file of "MetaFile"
// (from a page list of real files on disk), and whole runs for each
// destination word with the printer settings they leave.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "eoc/globals.h"
#include "eoc/host_api/print.h"
#include "eoc01/output/output.h"
#include "eoc01/output/thread_line_file.h"
#include "eoc01/testing/run_fixture.h"
#include "platform/testing/testing.h"

namespace eoc01 {
namespace {

namespace host = eoc::host;
namespace fs = std::filesystem;

const char kFirstLine[] =
    "#REPORT,AT(10,10,8458,13969),PAPER(256,8500,14000)#DETAIL,AT(10,10,8458,6969)";

std::string IndexOf(const std::vector<std::string>& names) {
  std::string s = std::string(kFirstLine) + "\r\n";
  for (const std::string& n : names) s += n + "\r\n";
  return s;
}

class ExportPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetHostGlobals();
    SetUpLineFile();
    base_ = dir_.File("OC1");
    {
      host::GlobalsLock lock;
      host::ZAF.TMPFILE = base_;
    }
  }
  // A page image in the run's page list: content "" makes an empty file,
  // nullptr names a file that does not exist.
  void AddPage(eoc01::RunState& run, const std::string& name, const char* content) {
    const std::string path = dir_.File("pages_" + name);
    if (content) eoc::test::WriteFile(path, content);
    host::PageEntry e;
    e.PRINTPREVIEWIMAGE = path;
    run.PrintPreviewQueue->Add(e);
  }
  std::string Copy(int n) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", n);
    return base_ + num + ".wmf";
  }
  // Runs the export with stderr captured; returns what was reported.
  // What the run told the user, as the terminal shows it (UTF-8).
  std::string Export(eoc01::RunState& run) {
    eoc::platform::InstallUi(eoc::platform::MakeUnattendedUi(test::QuietAnswers()));
    ::testing::internal::CaptureStderr();
    eoc01::ExportPages(run);
    return ::testing::internal::GetCapturedStderr();
  }

  // Exports with a file-size limit of 1000 bytes, so larger pages fail to copy.
  std::string ExportUnderFileSizeLimit(eoc01::RunState& run) {
    struct rlimit old;
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    const sighandler_t old_handler = ::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string told = Export(run);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);
    return told;
  }

  eoc::test::TempDir dir_;
  std::string base_;
};

TEST_F(ExportPagesTest, CopiesNonEmptyPagesWithConsecutiveNumbersAndListsThem) {
  eoc01::RunState run;
  AddPage(run, "1", "page one");
  AddPage(run, "2", "");
  AddPage(run, "3", "page three");
  AddPage(run, "4", nullptr);
  EXPECT_EQ(Export(run), "");
  EXPECT_EQ(run.page_copies, 2);
  EXPECT_EQ(eoc::test::ReadFile(Copy(1)), "page one");
  EXPECT_EQ(eoc::test::ReadFile(Copy(2)), "page three");
  EXPECT_FALSE(fs::exists(Copy(3)));
  EXPECT_EQ(eoc::test::ReadFile(base_ + ".wsy"), IndexOf({Copy(1), Copy(2)}));
}

TEST_F(ExportPagesTest, WithoutCopiesAnOldIndexIsLeftAlone) {
  struct Case {
    const char* name;
    std::vector<const char*> pages;
  };
  const Case cases[] = {{"no pages", {}}, {"only empty or missing pages", {"", nullptr, ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eoc::test::WriteFile(base_ + ".wsy", "old index\r\n");
    eoc01::RunState run;
    int n = 0;
    for (const char* p : c.pages) AddPage(run, std::to_string(++n), p);
    Export(run);
    EXPECT_EQ(run.page_copies, 0);
    EXPECT_EQ(eoc::test::ReadFile(base_ + ".wsy"), "old index\r\n");
    EXPECT_FALSE(fs::exists(Copy(1)));
  }
}

TEST_F(ExportPagesTest, ANewRunReplacesTheIndexAndLeavesLaterOldCopies) {
  for (int i = 1; i <= 5; ++i) eoc::test::WriteFile(Copy(i), "old " + std::to_string(i));
  eoc::test::WriteFile(base_ + ".wsy", IndexOf({Copy(1), Copy(2), Copy(3), Copy(4), Copy(5)}));
  eoc01::RunState run;
  for (int i = 1; i <= 3; ++i)
    AddPage(run, std::to_string(i), ("new " + std::to_string(i)).c_str());
  Export(run);
  EXPECT_EQ(eoc::test::ReadFile(base_ + ".wsy"), IndexOf({Copy(1), Copy(2), Copy(3)}));
  EXPECT_EQ(eoc::test::ReadFile(Copy(3)), "new 3");
  EXPECT_EQ(eoc::test::ReadFile(Copy(4)), "old 4");
  EXPECT_EQ(eoc::test::ReadFile(Copy(5)), "old 5");
}

TEST_F(ExportPagesTest, TrailingBlanksOfTheBaseNameAreNotPartOfTheNames) {
  {
    host::GlobalsLock lock;
    host::ZAF.TMPFILE = base_ + "   ";
  }
  eoc01::RunState run;
  AddPage(run, "1", "x");
  Export(run);
  EXPECT_EQ(eoc::test::ReadFile(base_ + "001.wmf"), "x");
  EXPECT_EQ(eoc::test::ReadFile(base_ + ".wsy"), IndexOf({base_ + "001.wmf"}));
}

TEST_F(ExportPagesTest, PastNineHundredNinetyNineTheNumberTakesMoreDigits) {
  eoc01::RunState run;
  for (int i = 1; i <= 1000; ++i) AddPage(run, std::to_string(i), "p");
  Export(run);
  EXPECT_TRUE(fs::exists(base_ + "999.wmf"));
  EXPECT_TRUE(fs::exists(base_ + "1000.wmf"));
  const std::string index = eoc::test::ReadFile(base_ + ".wsy");
  EXPECT_NE(index.find("\r\n" + base_ + "1000.wmf\r\n"), std::string::npos);
}

// A page that cannot be copied (here: larger than the file-size limit) is
// reported and keeps its number: the copies made are under their pages'
// numbers, and the gap is named. The export is then not whole, so no index
// claims a set: the earlier index was removed before the first copy, and the
// report says so.
TEST_F(ExportPagesTest, AFailedCopyLeavesAGapUnderItsNumberAndNoIndex) {
  eoc::test::WriteFile(base_ + ".wsy", IndexOf({Copy(1), Copy(2), Copy(3)}));
  eoc::test::WriteFile(Copy(1), "old 1");
  eoc01::RunState run;
  AddPage(run, "1", std::string(4096, 'x').c_str());
  AddPage(run, "2", "second");
  AddPage(run, "3", "third");
  const std::string told = ExportUnderFileSizeLimit(run);
  EXPECT_NE(told.find("No se pudo copiar la p\u00e1gina 1 (" + dir_.File("pages_1") + ") a " +
                      Copy(1) + ": "),
            std::string::npos)
      << told;
  EXPECT_EQ(eoc::test::ReadFile(Copy(1)), "old 1") << "the failed copy replaces nothing";
  EXPECT_EQ(eoc::test::ReadFile(Copy(2)), "second");
  EXPECT_EQ(eoc::test::ReadFile(Copy(3)), "third");
  EXPECT_FALSE(fs::exists(Copy(4)));
  EXPECT_FALSE(fs::exists(base_ + ".wsy"));
  EXPECT_NE(told.find("\u00edndice de p\u00e1ginas " + base_ +
                      ".wsy: faltan las copias de "
                      "p\u00e1gina 1; el \u00edndice anterior se elimin\u00f3"),
            std::string::npos)
      << told;
}

// Copies that fail for one cause (every page too large for the limit) are
// told once, with the reason of the first and the count of the others.
TEST_F(ExportPagesTest, CopiesFailingForOneCauseAreToldOnce) {
  eoc01::RunState run;
  for (const char* n : {"1", "2", "3", "4"}) AddPage(run, n, std::string(4096, 'x').c_str());
  const std::string told = ExportUnderFileSizeLimit(run);
  const std::string kCopy = "No se pudo copiar";
  EXPECT_EQ(told.find(kCopy), told.rfind(kCopy)) << told;
  EXPECT_NE(told.find("(y 3 p\u00e1ginas m\u00e1s)"), std::string::npos) << told;
  EXPECT_NE(told.find("faltan las copias de p\u00e1gina 1-4"), std::string::npos) << told;
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(fs::exists(Copy(n))) << Copy(n);
}

// Pages too large for the limit between pages that fit: every copy made is
// under its page's number, and the gaps are named, the first ten of them
// one by one.
TEST_F(ExportPagesTest, CopiesAfterGapsKeepTheirNumbersAndTheGapsAreNamed) {
  eoc01::RunState run;
  const int kPages = 25;
  for (int n = 1; n <= kPages; ++n) {
    AddPage(run, std::to_string(n),
            n % 2 == 1 ? std::string(4096, 'x').c_str() : ("page " + std::to_string(n)).c_str());
  }
  const std::string told = ExportUnderFileSizeLimit(run);
  for (int n = 1; n <= kPages; ++n) {
    if (n % 2 == 1) {
      EXPECT_FALSE(fs::exists(Copy(n))) << Copy(n);
    } else {
      EXPECT_EQ(eoc::test::ReadFile(Copy(n)), "page " + std::to_string(n));
    }
  }
  EXPECT_FALSE(fs::exists(base_ + ".wsy"));
  EXPECT_NE(told.find("(y 12 p\u00e1ginas m\u00e1s)"), std::string::npos) << told;
  EXPECT_NE(told.find("faltan las copias de p\u00e1gina 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 y 3 "
                      "m\u00e1s\n"),
            std::string::npos)
      << told;
}

TEST_F(ExportPagesTest, AnIndexThatCannotBeWrittenIsReportedAndTheCopiesStay) {
  fs::create_directory(base_ + ".wsy");
  eoc::test::WriteFile(base_ + ".wsy/keep", "k");
  eoc01::RunState run;
  AddPage(run, "1", "one");
  const std::string told = Export(run);
  EXPECT_NE(told.find("No se pudo escribir el \u00edndice de p\u00e1ginas " + base_ + ".wsy: "),
            std::string::npos)
      << told;
  EXPECT_EQ(eoc::test::ReadFile(Copy(1)), "one");
}

class DestinationTest : public test::OrdersOnEachDatabase {
 protected:
  eoc::test::TempDir dir_;
};

TEST_P(DestinationTest, EachWordSendsThePagesWhereItSaysAndRestoresThePrinter) {
  struct Case {
    const char* name;
    const char* word;
    bool exported;
    bool to_file;  // the print file was set up
  };
  const Case cases[] = {
      {"MetaFile", "MetaFile", true, false},
      {"metafile", "metafile", true, false},
      {"METAFILE", "METAFILE", true, false},
      {"Disco", "Disco", false, true},
      {"DISCO goes to the printer", "DISCO", false, false},
      {"disco goes to the printer", "disco", false, false},
      {"Archivo", "Archivo", false, false},
      {"printer", "Impresora", false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetHostGlobals();
    const std::string base = dir_.File("run" + std::to_string(++n));
    eoc::platform::UnattendedAnswers answers = test::QuietAnswers();
    answers.device.destination = c.word;
    answers.device.file_base = base + "  ";
    answers.device.copies = 3;
    answers.device.generic_printer = "Generica";
    answers.device.printer = "Elegida";  // the dialog's choice
    eoc::platform::PrinterSettings& printer = eoc::platform::ThreadPrinter();
    printer = eoc::platform::PrinterSettings{};
    host::SetPrinterProperty(host::kPrinterDevice, "Antes");
    const test::Outcome out = test::RunOnce(answers);
    EXPECT_EQ(out.response, 1);
    EXPECT_EQ(fs::exists(base + "001.wmf"), c.exported);
    EXPECT_EQ(fs::exists(base + ".wsy"), c.exported);
    // The preview was declined: nothing reached a print file.
    EXPECT_FALSE(fs::exists(base));
    EXPECT_EQ(printer.copies, 3);
    EXPECT_FALSE(printer.to_file);
    EXPECT_EQ(printer.file_name, c.to_file ? base : "");
    // Every word ends with the device in ZAF.SAVPRINTER: the host's device
    // dialog left there the device in use before it; "Disco" replaced it
    // with the dialog's choice before switching to the generic printer.
    EXPECT_EQ(printer.device, c.to_file ? "Elegida" : "Antes");
    {
      host::GlobalsLock lock;
      EXPECT_EQ(host::ZAF.SAVPRINTER.trimmed(), c.to_file ? "Elegida" : "Antes");
    }
  }
}

// Asked to print after the preview, "Disco" prints the pages into the print
// file through the generic printer.
TEST_P(DestinationTest, DiscoPrintsIntoThePrintFileWhenTheUserAsks) {
  const std::string base = dir_.File("impreso.pdf");
  eoc::platform::UnattendedAnswers answers = test::QuietAnswers();
  answers.device.destination = "Disco";
  answers.device.file_base = base;
  answers.print_after_preview = true;
  eoc::platform::ThreadPrinter() = eoc::platform::PrinterSettings{};
  const test::Outcome out = test::RunOnce(answers);
  EXPECT_EQ(out.response, 1);
  ASSERT_TRUE(fs::exists(base)) << out.messages;
  EXPECT_EQ(eoc::test::ReadFile(base).substr(0, 5), "%PDF-");
  EXPECT_FALSE(eoc::platform::ThreadPrinter().to_file);
}

EOC_ON_EACH_DATABASE(DestinationTest);

}  // namespace
}  // namespace eoc01

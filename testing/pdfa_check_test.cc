// The PDF/A checker against our own archival file and against that file
// with one rule broken at a time (changed with qpdf): each break is told,
// and only then does the program exit 1.
#include "testing/pdfa_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/printer/pdf_document.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"
#include "platform/testing/testing.h"
#include "testing/pdfa_breaks.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::test {
namespace {

std::string ToolPath() {
  std::error_code ec;
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "eoc-pdfa-check")
      .string();
}

class PdfaCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "pdfa_check_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // An archival print file of our writer: a text, a line and a picture.
  std::string Archival() {
    std::string path = dir_.File("a.pdf");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    platform::PageDrawing page;
    page.texts = {{1000, 1000, {"Arial", 10}, "Orden de compra"}};
    page.lines = {{400, 700, 8100, 700}};
    page.images.push_back(platform::testing::TestImage(6000, 150, 1500, 400, 6, 4));
    platform::PdfDocument pdf(fd,
                              {"ORDEN DE COMPRA", "eoc", {true, "OC-1", "Compañía"}, 1798000000},
                              "cannot write a.pdf");
    EOC_EXPECT_OK(pdf.AddPage(page));
    EOC_EXPECT_OK(pdf.End());
    ::close(fd);
    return path;
  }

  TempDir dir_;
};

TEST_F(PdfaCheckTest, OurArchivalFileKeepsEveryRule) {
  const std::string path = Archival();
  EXPECT_EQ(PdfaRulesBroken(path), std::vector<std::string>{});
  EXPECT_EQ(test::PdfaProblems(path), "") << "expected eoc-pdfa-check to exit 0 without a word";
}

TEST_F(PdfaCheckTest, EachBrokenRuleIsTold) {
  const std::string archival = Archival();
  for (std::size_t i = 0; i < PdfaBreaks().size(); ++i) {
    const PdfaBreak& b = PdfaBreaks()[i];
    const std::string path = dir_.File("broken" + std::to_string(i) + ".pdf");
    std::string error;
    ASSERT_TRUE(WriteBroken(archival, i, path, error)) << b.name << ": " << error;
    const std::string said = test::PdfaProblems(path);
    EXPECT_NE(said.find(b.told), std::string::npos)
        << "expected eoc-pdfa-check to tell \"" << b.told << "\" for " << b.name << ": " << said;
    bool ok = true;
    test::CommandOutput("'" + ToolPath() + "' '" + path + "' >/dev/null", &ok);
    EXPECT_FALSE(ok) << "expected exit 1 for " << b.name;
  }
}

// Breaks made in the file's bytes, of the same length, so that its cross
// references still hold.
TEST_F(PdfaCheckTest, BreaksInTheBytesAreTold) {
  const std::string bytes = ReadFile(Archival());
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* told;
  } cases[] = {
      {"trailer without an identifier", "/ID [", "/XD [", "identificador (ID)"},
      {"a later version", "%PDF-1.4", "%PDF-1.7", "versión del archivo es 1.7"},
  };
  for (const Case& c : cases) {
    std::string changed = bytes;
    const std::size_t at = changed.rfind(c.from);
    ASSERT_NE(at, std::string::npos) << "expected the file to hold " << c.from;
    changed.replace(at, std::string(c.from).size(), c.to);
    const std::string path = dir_.File(std::string(c.name) + ".pdf");
    WriteFile(path, changed);
    const std::string said = test::PdfaProblems(path);
    EXPECT_NE(said.find(c.told), std::string::npos)
        << "expected eoc-pdfa-check to tell \"" << c.told << "\" for " << c.name << ": " << said;
  }
}

TEST_F(PdfaCheckTest, AnEncryptedOrUnreadableFileIsTold) {
  const std::string locked = dir_.File("locked.pdf");
  std::string error;
  ASSERT_TRUE(WriteEncrypted(Archival(), locked, error)) << error;
  EXPECT_NE(test::PdfaProblems(locked).find("cifrado"), std::string::npos);
  WriteFile(dir_.File("cut.pdf"), ReadFile(dir_.File("a.pdf")).substr(0, 40));
  EXPECT_NE(test::PdfaProblems(dir_.File("cut.pdf")).find("qpdf no puede leer"), std::string::npos);
}

}  // namespace
}  // namespace eoc::test

// eoc-render run as a program on pages we write; its PDF read back by
// poppler's pdftotext, its PNGs by Qt.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"
#include "platform/testing/testing.h"
#include "tools/render/render_options.h"

namespace eoc::tools {
namespace {

using platform::DrawText;
using platform::PageDrawing;
using platform::PageFont;
using platform::testing::ScratchDir;

// A file that cannot be opened reads as an empty string, so this can also be used inside failure
// messages.
std::string ReadText(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

std::string RenderTool() {
  const char* build = std::getenv("EOC_BUILD_DIR");
  return std::string(build ? build : ".") + "/bin/eoc-render";
}

// Runs a command line, its output and errors into files of `dir`.
int RunCommand(const ScratchDir& dir, const std::string& command_line) {
  // Each run overwrites out.txt and err.txt, so they must be read before the next one. The single
  // quotes let the paths hold spaces.
  const std::string cmd =
      command_line + " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  // system() returns a wait status, not the exit code; -1 stands for a shell that did not exit
  // normally.
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PageDrawing Page(std::vector<DrawText> texts) {
  PageDrawing page;
  page.texts = std::move(texts);
  // Every page gets this horizontal rule, in thousandths of an inch, so even a page without texts
  // has something to look for in the PNG.
  page.lines = {{250, 938, 8177, 938}};
  return page;
}

TEST(RenderOptions, CommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    int dpi;
  } const kCases[] = {
      {"pdf", {"a.wmf", "b.wmf", "--pdf", "o.pdf"}, true, 0},
      {"png with dpi", {"--png", "dir", "a.wmf", "--dpi", "150"}, true, 150},
      {"both outputs", {"a.wmf", "--png", "d", "--pdf", "o.pdf"}, false, 0},
      {"no output", {"a.wmf"}, false, 0},
      {"no input", {"--pdf", "o.pdf"}, false, 0},
      {"dpi not a number", {"a.wmf", "--png", "d", "--dpi", "12x"}, false, 0},
      {"dpi too small", {"a.wmf", "--png", "d", "--dpi", "2"}, false, 0},
      {"dpi of a pdf", {"a.wmf", "--pdf", "o.pdf", "--dpi", "300"}, false, 0},
      {"value missing", {"a.wmf", "--pdf"}, false, 0},
      {"unknown option", {"a.wmf", "--pdf", "o.pdf", "--fast"}, false, 0},
      {"help alone", {"--help"}, true, 0},
      {"version alone", {"--version"}, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RenderOptions options;
    const auto parsed = ParseRenderOptions(c.args, options);
    EXPECT_EQ(parsed.ok(), c.ok) << parsed.message();
    if (c.ok) {
      EXPECT_EQ(options.dpi, c.dpi);
    } else {
      EXPECT_EQ(parsed.code(), eoc::platform::StatusCode::kInvalidInput);
    }
  }
}

// Two pages into one PDF: pdftotext finds the title, the Windows-1252 texts
// in UTF-8 and the second page after the first.
TEST(EocRender, PdfHoldsThePagesTexts) {
  ScratchDir dir;
  const PageFont title{"Arial", 12, 700, true, true};
  ASSERT_TRUE(WriteMetafile(Page({{5239, 208, title, "ORDEN DE COMPRA"},
                                  {2531, 396, PageFont{}, "Direcci\xF3n: Calle 10"},
                                  {2531, 600, PageFont{}, "Total \x80 1.250,00 \x96 neto"}}),
                            dir.File("p1.wmf"))
                  .ok());
  EOC_ASSERT_OK(WriteMetafile(Page({{7104, 260, PageFont{}, "Pagina    2"}}), dir.File("p2.wmf")));
  const std::string pdf = dir.File("pages.pdf");
  ASSERT_EQ(RunCommand(dir, RenderTool() + " '" + dir.File("p1.wmf") + "' '" + dir.File("p2.wmf") +
                                "' --pdf '" + pdf + "'"),
            0)
      << ReadText(dir.File("err.txt"));
  eoc::test::ExpectPdfPassesQpdf(pdf);
  ASSERT_EQ(RunCommand(dir, "pdftotext -layout '" + pdf + "' '" + dir.File("pages.txt") + "'"), 0);
  const std::string text = ReadText(dir.File("pages.txt"));
  const std::size_t title_at = text.find("ORDEN DE COMPRA");
  const std::size_t address_at = text.find("Direcci\xC3\xB3n: Calle 10");  // UTF-8
  const std::size_t euro_at =
      text.find("Total \xE2\x82\xAC 1.250,00 \xE2\x80\x93 neto");  // euro, en dash
  const std::size_t page_break = text.find('\f');
  const std::size_t second_at =
      text.find("Pagina", page_break == std::string::npos ? 0 : page_break);
  EXPECT_NE(title_at, std::string::npos) << text;
  EXPECT_NE(address_at, std::string::npos) << text;
  EXPECT_NE(euro_at, std::string::npos) << text;
  ASSERT_NE(page_break, std::string::npos) << text;
  EXPECT_LT(title_at, page_break);
  ASSERT_NE(second_at, std::string::npos) << text;
  EXPECT_GT(second_at, page_break);
}

TEST(EocRender, PngPerPageAtTheGivenResolution) {
  ScratchDir dir;
  PageDrawing landscape = Page({{1000, 1000, PageFont{}, "ORDEN DE COMPRA"}});
  landscape.width = 11000;
  landscape.height = 8500;
  EOC_ASSERT_OK(WriteMetafile(Page({}), dir.File("OC1001.wmf")));
  EOC_ASSERT_OK(WriteMetafile(landscape, dir.File("OC1002.wmf")));
  const std::string out = dir.File("png");
  ASSERT_EQ(RunCommand(dir, RenderTool() + " '" + dir.File("OC1001.wmf") + "' '" +
                                dir.File("OC1002.wmf") + "' --png '" + out + "' --dpi 50"),
            0)
      << ReadText(dir.File("err.txt"));
  struct Case {
    const char* file;
    int w, h;
  } const kCases[] = {{"OC1001.png", 425, 550}, {"OC1002.png", 550, 425}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    QImage image(QString::fromStdString(out + "/" + c.file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.w);
    EXPECT_EQ(image.height(), c.h);
    // The line at y 938 from x 250 lies in pixel row 46 (46.9) at 50 dpi.
    EXPECT_LT(qGray(image.pixel(100, 46)), 128);
    EXPECT_EQ(qGray(image.pixel(100, 60)), 255);
  }
}

// Without XDG_RUNTIME_DIR Qt would warn and take a runtime folder of a known
// name in the shared temporary folder: the program names one of its own
// there and removes it, for PNG and PDF alike.
TEST(EocRender, QtRuntimeFolderIsItsOwnAndGoesWithIt) {
  ScratchDir dir;
  EOC_ASSERT_OK(WriteMetafile(Page({}), dir.File("OC001.wmf")));
  const std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  for (const std::string& output :
       {" --png '" + dir.File("png") + "'", " --pdf '" + dir.File("p.pdf") + "'"}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(RunCommand(dir, "env -u XDG_RUNTIME_DIR TMPDIR='" + tmp + "' " + RenderTool() + " '" +
                                  dir.File("OC001.wmf") + "'" + output),
              0)
        << ReadText(dir.File("err.txt"));
    EXPECT_EQ(ReadText(dir.File("err.txt")), "") << "nothing from Qt on standard error";
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "no runtime folder left in TMPDIR";
  }
}

// A damaged page fails the PDF: none is made, and a PDF made before under
// that name stays as it was.
TEST(EocRender, DamagedPageFailsWithoutOutput) {
  ScratchDir dir;
  std::ofstream(dir.File("bad.wmf"), std::ios::binary) << "no metafile";
  EOC_ASSERT_OK(WriteMetafile(Page({}), dir.File("good.wmf")));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier PDF" : "no PDF before");
    const std::string pdf = dir.File("pages.pdf");
    if (earlier) std::ofstream(pdf, std::ios::binary) << "earlier";
    EXPECT_EQ(RunCommand(dir, RenderTool() + " '" + dir.File("good.wmf") + "' '" +
                                  dir.File("bad.wmf") + "' --pdf '" + pdf + "'"),
              1);
    EXPECT_NE(ReadText(dir.File("err.txt")).find("bad.wmf"), std::string::npos);
    if (earlier) {
      EXPECT_EQ(ReadText(pdf), "earlier");
    } else {
      EXPECT_FALSE(std::ifstream(pdf).good());
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
  }
}

// One line of ours on standard error, whatever Qt and libpng said.
void ExpectOneLineNaming(const std::string& err, const std::string& file, const std::string& says) {
  EXPECT_EQ(err.rfind("eoc-render: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "expected one line:\n" << err;
  EXPECT_NE(err.find(file), std::string::npos) << err;
  EXPECT_NE(err.find(says), std::string::npos) << "expected \"" << says << "\":\n" << err;
}

// A header claiming a page larger than any paper (here letter at one unit
// per inch: 8500 x 11000 inches) fails the run, as a PDF and as a PNG, and
// writes nothing.
TEST(EocRender, PageLargerThanAnyPaperIsRefused) {
  ScratchDir dir;
  const std::string huge = dir.File("huge.wmf");
  EOC_ASSERT_OK(WriteMetafile(Page({}), huge));
  platform::testing::ClaimUnitsPerInch(huge, 1);
  const std::string pdf = dir.File("pages.pdf");
  const std::string png = dir.File("png");
  struct Case {
    const char* name;
    std::string output;
  } const kCases[] = {{"PDF", " --pdf '" + pdf + "'"}, {"PNG", " --png '" + png + "' --dpi 10"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCommand(dir, RenderTool() + " '" + huge + "'" + c.output), 1)
        << ReadText(dir.File("err.txt"));
    ExpectOneLineNaming(ReadText(dir.File("err.txt")), "huge.wmf",
                        "m\xC3\xA1s que cualquier papel");  // UTF-8
  }
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(png + "/huge.png"));
}

// A page of the largest paper at the highest resolution is more pixels than
// memory holds: told once in our words, Qt's own warnings unsaid.
TEST(EocRender, ImageTooLargeForMemoryIsToldOnce) {
  ScratchDir dir;
  PageDrawing page = Page({});
  page.width = 20000;  // 200 inches at 100 units per inch
  page.height = 20000;
  const std::string big = dir.File("big.wmf");
  EOC_ASSERT_OK(WriteMetafile(page, big));
  platform::testing::ClaimUnitsPerInch(big, 100);
  EXPECT_EQ(
      RunCommand(dir, RenderTool() + " '" + big + "' --png '" + dir.File("png") + "' --dpi 2400"),
      1);
  ExpectOneLineNaming(ReadText(dir.File("err.txt")), "big.wmf", "--dpi");
  EXPECT_FALSE(std::filesystem::exists(dir.File("png/big.png")));
}

// A disk that fills up fails the run with one line of ours (libpng's and
// Qt's own words unsaid) and leaves nothing behind.
TEST(EocRender, FullDiskIsToldOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchDir dir;
  const std::string full = dir.File("full");
  std::filesystem::create_directory(full);
  ASSERT_EQ(RunCommand(dir, "mount -t tmpfs -o size=4k tmpfs '" + full + "'"), 0)
      << ReadText(dir.File("err.txt"));
  struct Unmount {
    std::string path;
    ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
  } const unmount{full};
  const std::string page = dir.File("OC1001.wmf");
  EOC_ASSERT_OK(WriteMetafile(Page({{1000, 1000, PageFont{}, "ORDEN DE COMPRA"}}), page));
  struct Case {
    const char* name;
    std::string output;
    std::string file;
    const char* says;
  } const kCases[] = {
      {"PNG", " --png '" + full + "' --dpi 300", full + "/OC1001.png",
       "no queda espacio en el disco"},
      {"PDF", " --pdf '" + full + "/OC.pdf'", full + "/OC.pdf", "no se pudo escribir"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCommand(dir, RenderTool() + " '" + page + "'" + c.output), 1)
        << ReadText(dir.File("err.txt"));
    ExpectOneLineNaming(ReadText(dir.File("err.txt")), c.file, c.says);
    EXPECT_TRUE(std::filesystem::is_empty(full)) << "expected nothing left in the full folder";
  }
}

}  // namespace
}  // namespace eoc::tools

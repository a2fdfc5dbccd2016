// The PDF writer's files read back by poppler (pdftoppm, pdftotext,
// pdffonts, pdfinfo) and drawn beside Qt's rendering of the same page.
#include "platform/printer/pdf_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "eoc/host_api/render.h"
#include "eoc/host_api/windows1252.h"
#include "platform/fonts/font_metrics.h"
#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"
#include "platform/testing/testing.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::platform {
namespace {

// Every character of Windows-1252, in rows.
std::vector<std::string> CharacterRows() {
  std::vector<std::string> rows(1);
  for (int b = 0x21; b < 256; ++b) {
    if (IsUndefined1252(static_cast<unsigned char>(b)) || b == 0xA0 || b == 0xAD) continue;
    if (rows.back().size() == 30) rows.emplace_back();
    rows.back() += static_cast<char>(b);
  }
  return rows;
}

// Each character in a cell of its own, in the four styles, under a title,
// with lines, an underlined text and a picture.
PageDrawing CharacterPage(const std::string& typeface = "Arial") {
  PageDrawing page;
  const std::vector<std::string> rows = CharacterRows();
  const PageFont styles[] = {{typeface, 14, 400, false},
                             {typeface, 14, 700, false},
                             {typeface, 14, 400, true},
                             {typeface, 14, 700, true}};
  int y = 800;
  for (const PageFont& style : styles) {
    for (const std::string& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i)
        page.texts.push_back({400 + 250 * static_cast<int>(i), y, style, row.substr(i, 1)});
      y += 280;
    }
    y += 100;
  }
  PageFont underlined{"Arial", 10};
  underlined.underline = true;
  page.texts.push_back({500, 300, underlined, "Orden de Compra Nro.:"});
  page.lines = {{400, 700, 8100, 700}, {400, 700, 400, y}, {8100, 700, 8100, y}};
  page.images.push_back(testing::TestImage(6000, 150, 1500, 400, 6, 4));
  return page;
}

class PdfDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "pdf_document_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Writes `pages` into `name`; the status of the end.
  Status Write(const std::string& name, const std::vector<PageDrawing>& pages,
               const ArchivalPdf& archival = {}) {
    const int fd = ::open(dir_.File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Status::IoError("cannot open " + name);
    PdfDocument pdf(fd, {"ORDEN DE COMPRA", "eoc", archival, 1798000000}, "cannot write " + name);
    Status s;
    for (const PageDrawing& p : pages)
      if (s.ok()) s = pdf.AddPage(p);
    if (s.ok()) s = pdf.End();
    ::close(fd);
    return s;
  }

  void ExpectDrawnAsTheRendererDraws(const PageDrawing& page);

  test::TempDir dir_;
};

// Whether the pixel is ink, and whether any pixel next to it (or itself)
// is at least half ink: two renderers place an edge a pixel apart.
bool Ink(const QImage& im, int x, int y) { return qGray(im.pixel(x, y)) < 96; }
bool InkNear(const QImage& im, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (im.valid(x + dx, y + dy) && qGray(im.pixel(x + dx, y + dy)) < 160) return true;
  return false;
}

// Every glyph is the face's own glyph for its character, where the layout
// put it: each character's cell, drawn from the PDF by poppler, matches the
// same cell drawn by Qt from the page image. A wrong glyph, a glyph without
// the parts of a composite, or a cell out of place differs in most of its
// ink.
// TrueType faces and CFF ones (embedded as their CFF programs) alike.
TEST_F(PdfDocumentTest, DrawsWhatTheRendererDraws) {
  for (const char* typeface : {"Arial", "Nimbus Sans"}) {
    SCOPED_TRACE(typeface);
    ExpectDrawnAsTheRendererDraws(CharacterPage(typeface));
  }
}

void PdfDocumentTest::ExpectDrawnAsTheRendererDraws(const PageDrawing& page) {
  EOC_ASSERT_OK(Write("chars.pdf", {page}));
  EOC_ASSERT_OK(WriteMetafile(page, dir_.File("chars.wmf")));

  constexpr int kDpi = 150;
  ASSERT_EQ(std::system(("pdftoppm -r 150 -gray '" + dir_.File("chars.pdf") + "' '" +
                         dir_.File("poppler") + "'")
                            .c_str()),
            0);
  const QImage poppler(QString::fromStdString(dir_.File("poppler-1.pgm")));
  ASSERT_FALSE(poppler.isNull());
  QImage qt(poppler.size(), QImage::Format_RGB32);
  qt.fill(Qt::white);
  {
    QPainter painter(&qt);
    EOC_ASSERT_OK(RenderPage(painter, dir_.File("chars.wmf"), QRectF(QPointF(0, 0), qt.size())));
  }

  auto to_px = [](int units) { return units * kDpi / 1000; };
  int cells = 0;
  for (const DrawText& t : page.texts) {
    const int x0 = to_px(t.x - 20), y0 = to_px(t.y - 40);
    const int x1 = to_px(t.x + (t.text.size() == 1 ? 240 : 2000)), y1 = to_px(t.y + 260);
    int ink = 0, apart = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const bool a = Ink(poppler, x, y), b = Ink(qt, x, y);
        ink += a + b;
        apart += (a && !InkNear(qt, x, y)) + (b && !InkNear(poppler, x, y));
      }
    }
    SCOPED_TRACE("'" + Utf8From1252(t.text) + "' in weight " + std::to_string(t.font.weight) +
                 (t.font.italic ? " italic" : ""));
    // A character the face lacks draws its missing glyph, blank in some faces.
    const bool missing =
        t.text.size() == 1 && FindFace(t.font.typeface, t.font.weight >= 600, t.font.italic)
                                      .glyph[static_cast<unsigned char>(t.text[0])] == 0;
    ASSERT_TRUE(ink > 0 || missing);
    EXPECT_LT(apart * 10, ink + missing) << apart << " of " << ink;
    ++cells;
  }
  EXPECT_EQ(cells, static_cast<int>(page.texts.size()));

  // The text reads back as it was written, from the map of codes to
  // characters.
  const std::string text =
      test::CommandOutput("pdftotext -enc UTF-8 '" + dir_.File("chars.pdf") + "' - 2>/dev/null");
  for (const std::string& row : CharacterRows()) {
    for (const char c : row) {
      EXPECT_NE(text.find(Utf8From1252(std::string(1, c))), std::string::npos)
          << Utf8From1252(std::string(1, c));
    }
  }
  EXPECT_NE(text.find("Orden de Compra Nro.:"), std::string::npos);
}

// A document embeds the glyphs it draws and no others, and its file does not
// depend on the documents made before it in the process.
TEST_F(PdfDocumentTest, EmbedsOnlyItsGlyphsWhateverCameBefore) {
  PageDrawing few, all = CharacterPage();
  few.texts = {{1000, 1000, {"Arial", 10}, "OC-0000001"}, {1000, 1400, {"Arial", 10, 700}, "NIT"}};
  EOC_ASSERT_OK(Write("first.pdf", {few}));
  EOC_ASSERT_OK(Write("all.pdf", {all}));
  EOC_ASSERT_OK(Write("again.pdf", {few}));
  const std::string first = test::ReadFile(dir_.File("first.pdf"));
  EXPECT_EQ(first, test::ReadFile(dir_.File("again.pdf")));
  EXPECT_LT(first.size() * 4, test::ReadFile(dir_.File("all.pdf")).size());

  // name type encoding emb sub uni ...: embedded subsets with their map to
  // characters.
  const std::string fonts = test::CommandOutput("pdffonts '" + dir_.File("first.pdf") + "'");
  EXPECT_NE(fonts.find("LiberationSans "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans-Bold "), std::string::npos) << fonts;
  std::size_t listed = 0;
  for (std::size_t at = fonts.find("CID TrueType"); at != std::string::npos;
       at = fonts.find("CID TrueType", at + 1)) {
    ++listed;
    EXPECT_EQ(fonts.substr(fonts.find("Identity-H", at), 28), "Identity-H       yes yes yes")
        << fonts;
  }
  EXPECT_EQ(listed, 2u);
}

// The document information names the file's subject and author; the
// archival form adds them as XMP metadata, readable without complaint.
TEST_F(PdfDocumentTest, ArchivalFormCarriesItsMetadata) {
  PageDrawing page;
  page.texts = {{1000, 1000, {"Arial", 10}, "Orden"}};
  ASSERT_TRUE(Write("a.pdf", {page, page},
                    {true, "OC-0000001",
                     "Compa\xC3\xB1\xC3\xAD"
                     "a"})
                  .ok());
  bool ok = false;
  const std::string info =
      test::CommandOutput("pdfinfo -enc UTF-8 '" + dir_.File("a.pdf") + "' 2>&1", &ok);
  ASSERT_TRUE(ok) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         OC-0000001"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Compañía"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        eoc"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Metadata Stream: yes"), std::string::npos) << info;
  const std::string meta = test::CommandOutput("pdfinfo -meta '" + dir_.File("a.pdf") + "'");
  EXPECT_NE(meta.find("<xmp:CreateDate>2026-12-23T"), std::string::npos) << meta;
  EXPECT_NE(meta.find("<pdf:Producer>eoc</pdf:Producer>"), std::string::npos) << meta;
  EXPECT_NE(test::ReadFile(dir_.File("a.pdf")).find("/S /GTS_PDFA1"), std::string::npos);
  EXPECT_EQ(test::PdfaProblems(dir_.File("a.pdf")), "") << "expected a PDF/A-1b file";
}

// Pages made on the document's threads are written in their order, each
// font file once for the whole document, further copies sharing the first
// copy's contents; the same pages make the same bytes every time, however
// the threads ran. One page is made without threads, many with.
TEST_F(PdfDocumentTest, PagesInOrderFontsOnceCopiesShared) {
  struct Case {
    const char* name;
    int pages;
    int copies;
  } const kCases[] = {{"one page", 1, 1},
                      {"a page short of a batch", 3, 1},
                      {"more pages than wait", 70, 1},
                      {"three copies", 20, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<PageDrawing> pages;
    for (int i = 1; i <= c.pages; ++i) {
      PageDrawing p;
      p.texts = {{1000, 1000, {"Arial", 10}, "ORDEN " + std::to_string(i)},
                 {1000, 1400, {"Arial", 10, 700}, "NIT"}};
      pages.push_back(p);
    }
    std::string first;
    for (int round = 0; round < 3; ++round) {
      const int fd =
          ::open(dir_.File("m.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      {
        // The archival form: its subject names the pages' orders.
        PdfDocument pdf(fd, {"ORDEN DE COMPRA", "eoc", {true, "", ""}, 1798000000, c.copies},
                        "cannot write m.pdf");
        for (const PageDrawing& p : pages) EOC_ASSERT_OK(pdf.AddPage(p, {"OC" + p.texts[0].text}));
        EOC_ASSERT_OK(pdf.End());
        EXPECT_EQ(pdf.orders().size(), static_cast<std::size_t>(c.pages));
      }
      ::close(fd);
      const std::string bytes = test::ReadFile(dir_.File("m.pdf"));
      if (round == 0) first = bytes;
      EXPECT_EQ(bytes, first) << "round " << round;
    }
    EXPECT_EQ(
        test::CommandOutput("qpdf --check '" + dir_.File("m.pdf") + "' >/dev/null 2>&1; echo $?"),
        "0\n");
    const std::string text = test::CommandOutput("pdftotext '" + dir_.File("m.pdf") + "' -");
    std::size_t at = 0;
    for (int copy = 0; copy < c.copies; ++copy) {
      for (int i = 1; i <= c.pages; ++i) {
        at = text.find("ORDEN " + std::to_string(i) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "page " << i << " of copy " << copy + 1;
      }
    }
    auto count = [&](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t p = first.find(what); p != std::string::npos; p = first.find(what, p + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count("/FontFile2 "), 2u) << "one font file a face";
    EXPECT_EQ(count("/Type /Page\n"), static_cast<std::size_t>(c.pages * c.copies));
    EXPECT_EQ(count("/Contents "), static_cast<std::size_t>(c.pages * c.copies));
    std::set<std::string> contents;  // the content streams the pages name
    for (std::size_t p = first.find("/Contents "); p != std::string::npos;
         p = first.find("/Contents ", p + 1))
      contents.insert(first.substr(p, first.find(" 0 R", p) - p));
    EXPECT_EQ(contents.size(), static_cast<std::size_t>(c.pages)) << "copies share contents";
  }
}

// A file that cannot be written is told, naming it, and not taken as made.
TEST_F(PdfDocumentTest, AFailedWriteIsTold) {
  // One page is written by the caller, more by the document's threads.
  for (const int pages : {1, 40}) {
    SCOPED_TRACE(pages);
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PdfDocument pdf(fd, {"ORDEN DE COMPRA", "eoc", {}, 0}, "no se puede escribir OC.pdf");
    Status s;
    for (int i = 0; i < pages && s.ok(); ++i) s = pdf.AddPage(CharacterPage());
    if (s.ok()) s = pdf.End();
    ::close(fd);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().rfind("no se puede escribir OC.pdf (", 0), 0u) << s.message();
  }
}

}  // namespace
}  // namespace eoc::platform

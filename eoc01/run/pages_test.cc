// What the pages of a run show, read back from the page copies of the
// "MetaFile" destination: the order's values through the bound values, the
// chosen font on every control, landscape, the logo, and a new page per
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eoc/globals.h"
#include "eoc01/testing/run_fixture.h"
#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"

namespace eoc01 {
namespace {

namespace host = eoc::host;
namespace fs = std::filesystem;

// A 1 x 1 PNG picture.
const char kPng[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\x1F\x15\xC4\x89\x00\x00\x00\x0D\x49\x44\x41\x54\x78\xDA\x63\x64\x60"
    "\xF8\x5F\x0F\x00\x02\x87\x01\x80\xEB\x47\xBA\x92\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60"
    "\x82";

// Strips blanks at both ends and keeps those inside: "  UND " gives a = 2 and a last position of
// 4, so 3 characters are taken. Text of blanks alone returns early, because substr from npos would
// throw.
std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class PagesTest : public test::OrdersOnEachDatabase {
 protected:
  void SetUp() override {
    // The override replaces the base fixture's set-up, so that has to be called explicitly.
    OrdersOnEachDatabase::SetUp();
    base_ = dir_.File("OC");
  }

  eoc::platform::UnattendedAnswers MetaFile() const {
    eoc::platform::UnattendedAnswers a = test::QuietAnswers();
    a.device.destination = "MetaFile";
    a.device.file_base = base_;
    return a;
  }

  // The page copies of the run, read back.
  std::vector<eoc::platform::PageDrawing> Pages() const {
    std::vector<eoc::platform::PageDrawing> pages;
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.wmf", i);
      if (!fs::exists(base_ + name)) break;
      eoc::platform::PageDrawing page;
      const eoc::platform::Status s = eoc::platform::ReadMetafile(base_ + name, page);
      EOC_EXPECT_OK(s);
      pages.push_back(page);
    }
    return pages;
  }

  // Keeps the drawing order of the page and drops only the outer blanks, so "Pagina    1" keeps
  // its inner ones.
  static std::vector<std::string> Texts(const eoc::platform::PageDrawing& page) {
    std::vector<std::string> texts;
    for (const eoc::platform::DrawText& t : page.texts) texts.push_back(Trim(t.text));
    return texts;
  }

  eoc::test::TempDir dir_;
  std::string base_;
};

TEST_P(PagesTest, ThePageShowsTheOrderItsLookupsAndItsTotals) {
  const test::Outcome out = test::RunOnce(MetaFile());
  ASSERT_EQ(out.response, 1);
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> texts = Texts(pages[0]);
  // 100 at 16 % with 10 % discount: subtotal 100, discounts 10, tax 16,
  // total to pay 106.
  const char* shown[] = {"ORDEN DE COMPRA", "Calle 1 # 2-3", "Bogot\xE1",    "100",
                         "Proveedor Uno",   "800-1",         "Carrera 7",    "Destino Dos",
                         "Avenida 9",       "RQ-1",          "Ana P\xE9rez", "UND",
                         "Papel carta",     "100.00",        "10.00",        "16.00",
                         "106.00",          "Contado",       "Pagina    1"};
  for (const char* s : shown) {
    // The whole text must be equal, so "100" is not satisfied by "100.00". Where the text stands
    // on the page is not checked.
    EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
  }
  // Hidden controls never print, whatever their values.
  for (const char* s : {"P1", "P2", "F1", "Bodega Central", "IMP1", "Costo de compras"}) {
    EXPECT_EQ(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
  }
  // The moment of the run, stamped into GLO.FECHA and GLO.HORA.
  host::Date fecha;
  host::Time hora;
  {
    // Both values are copied under the lock, and the formatting below works on the copies after it
    // is released.
    host::GlobalsLock lock;
    fecha = host::GLO.FECHA;
    hora = host::GLO.HORA;
  }
  int y = 0, m = 0, d = 0;
  // Stops here if the date does not convert, since y, m and d would not hold a date to compare.
  ASSERT_TRUE(host::CivilDate(fecha, y, m, d));
  char date[16];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", d, m, y);
  // The time counts hundredths of a second from 1 at midnight, hence the subtraction. For 4530001
  // this gives 45300 seconds, printed as 12.35.00.
  const int seconds = (hora.get() - 1) / 100;
  char time[16];
  std::snprintf(time, sizeof time, "%02d.%02d.%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  EXPECT_NE(std::find(texts.begin(), texts.end(), date), texts.end()) << date;
  EXPECT_NE(std::find(texts.begin(), texts.end(), time), texts.end()) << time;
  EXPECT_EQ(pages[0].width, 8500);
  EXPECT_TRUE(pages[0].images.empty());
}

// The order header shows what the lookups of the order's first line left:
// here the quotation and the requisition behind it.
TEST_P(PagesTest, TheQuotationChainShowsBothNumbers) {
  {
    // Set before the run, in its own block so that the lock is released before RunOnce starts.
    host::GlobalsLock lock;
    host::GLO.PRCIMP = 1;
  }
  // Confirms that O2 alone was printed before its page is examined; otherwise the texts could come
  // from another order.
  ASSERT_EQ(test::RunOnce(MetaFile()).printed, std::vector<std::string>{"O2"});
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> texts = Texts(pages[0]);
  // No discount is taken off in this order: 100.00 plus 16.00 tax gives 116.00.
  for (const char* s : {"200", "CT-1", "RQ-1", "100.00", "16.00", "116.00"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
  }
}

TEST_P(PagesTest, FontOrientationAndLogoAsThePrintSetupAsks) {
  const std::string logo = dir_.File("logo.png");
  // The picture contains zero bytes, so its length comes from sizeof, less the terminating one;
  // strlen would stop after 8 bytes. The temporary stream closes at the end of the statement, so
  // the file is complete before any run reads it.
  std::ofstream(logo, std::ios::binary).write(kPng, sizeof kPng - 1);
  struct Case {
    const char* name;
    bool font;
    bool landscape;
    std::string logo_setting;
    int width;
    bool image;
  };
  // Each case changes one setting. A logo that names no file must still let the run finish and
  // print its page, just without an image.
  const Case cases[] = {
      {"chosen font on every control", true, false, "", 8500, false},
      {"landscape", false, true, "", 11000, false},
      {"logo path with trailing blanks", false, false, logo + "   ", 8500, true},
      {"logo naming no file", false, false, dir_.File("nada.png"), 8500, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetHostGlobals();
    // Clears the table so that the row inserted next is the only logo setting, not one added to
    // the previous case's.
    db().Exec("DELETE FROM VSV");
    db().Exec("INSERT INTO VSV (CLAVE, VALOR, DESCRIPCION, TIPO) VALUES ('RPT:Logo', '" +
              c.logo_setting + "', 'l', 'Alfanumerica')");
    // A base per case keeps Pages() from counting the copies of the case before.
    base_ = dir_.File("case" + std::to_string(++n));
    eoc::platform::UnattendedAnswers answers = MetaFile();
    // The typeface, size and style below are filled in for every case, so the cases with font
    // false also show that they are ignored unless a font was chosen.
    answers.device.font = c.font;
    answers.device.typeface = "Courier New";
    answers.device.font_size = 10;
    answers.device.font_style = 700;
    answers.device.landscape = c.landscape;
    ASSERT_EQ(test::RunOnce(answers).response, 1);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, c.width);
    EXPECT_EQ(!pages[0].images.empty(), c.image);
    // True only if no text departs from the chosen font; a single text in another one makes it
    // false, which is what the cases without a chosen font expect. Style 700 must arrive as weight
    // 700 with neither italic nor underline.
    bool all_courier = true;
    for (const eoc::platform::DrawText& t : pages[0].texts) {
      all_courier = all_courier && t.font.typeface == "Courier New" && t.font.size_pt == 10 &&
                    t.font.weight == 700 && !t.font.italic && !t.font.underline;
    }
    EXPECT_EQ(all_courier, c.font);
  }
}

// A long order with amounts of hundreds of thousands of millions, in both
// orientations: every line once and in order, nothing below the page's
// bottom edge, every amount in full, and the pages after the first say
// which order and supplier they continue.
TEST_P(PagesTest, LongOrderKeepsEveryLineAndAmountInBothOrientations) {
  std::string lines = "DELETE FROM OCPI WHERE CNSOCP = 'O1';";
  lines +=
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, DESCRIPCION, Q_OC, UNDCIAL, PCIO_UNT,"
      " CNSORIGEN) VALUES ";
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "I%03d", i);
    items.emplace_back(item);
    lines += std::string(i > 1 ? "," : "") + "('O1', '" + item +
             "', 'ART1', 'Papel carta', 1000, 'U1', 30000000, 'R1')";
  }
  db().Exec(lines);
  int n = 0;
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    test::ResetHostGlobals();
    base_ = dir_.File("long" + std::to_string(++n));
    eoc::platform::UnattendedAnswers answers = MetaFile();
    answers.device.landscape = landscape;
    ASSERT_EQ(test::RunOnce(answers).response, 1);
    const auto pages = Pages();
    ASSERT_GE(pages.size(), 3u) << "expected the 30 lines over at least three pages";
    std::vector<std::string> printed;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const auto texts = Texts(pages[p]);
      for (const eoc::platform::DrawText& t : pages[p].texts) {
        EXPECT_LT(t.y, pages[p].height) << "expected \"" << t.text << "\" on the page";
        EXPECT_NE(t.text.find_first_not_of('#'), std::string::npos)
            << "expected a legible amount, not " << t.text;
      }
      for (const std::string& t : texts)
        if (std::find(items.begin(), items.end(), t) != items.end()) printed.push_back(t);
      const bool continued =
          std::find(texts.begin(), texts.end(), "(continuaci\xF3n)") != texts.end();
      EXPECT_EQ(continued, p > 0) << "page " << p + 1;
      if (p > 0) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), "100"), texts.end())
            << "expected the order number on page " << p + 1;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Proveedor Uno"), texts.end())
            << "expected the supplier on page " << p + 1;
      }
    }
    EXPECT_EQ(printed, items) << "expected every line once, in order";
    // 30 lines of 30,000,000 x 1000: subtotal 900,000,000,000, tax 16 %,
    // discount 10 %.
    const auto last = Texts(pages.back());
    for (const char* amount :
         {"900,000,000,000.00", "144,000,000,000.00", "90,000,000,000.00", "954,000,000,000.00"})
      EXPECT_NE(std::find(last.begin(), last.end(), amount), last.end())
          << "expected the total " << amount << " in full";
  }
}

// Every number of the line band at the largest its field holds, printed to
// a PDF in both orientations: each printed whole, none as '#'. The price
// stands on a line of no quantity and the largest quantity on a line of no
// price, so that the discount and tax of the order stay in range.
TEST_P(PagesTest, LargestValuesPrintWholeInThePdf) {
  db().Exec(
      "UPDATE OCP SET PORC_DSCTO = 999999999999.9, QT_RECIBIDA = 999999999999.99"
      " WHERE CNSOCP = 'O1';"
      "INSERT INTO ART (ARTICULO, DESCRIPCION, IMPUTACION) VALUES ('ART2', 'Tornillo', 'IMPX');"
      "INSERT INTO IPF (COMPANIA, IMPUTACION, DESCRIPCION, TASA) VALUES "
      "('C1', 'IMPX', 'Tasa mayor', 999999999999.99);"
      "DELETE FROM OCPI WHERE CNSOCP = 'O1';"
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, DESCRIPCION, Q_OC, UNDCIAL, PCIO_UNT,"
      " CNSORIGEN) VALUES "
      "('O1', '1', 'ART1', 'Papel', 0, 'U1', 999999999999.99, 'R1'),"
      "('O1', '2', 'ART2', 'Tornillo', 999999999999.99, 'U1', 0, 'R1'),"
      "('O1', '3', 'ART2', 'Tornillo', 1, 'U1', 0.01, 'R1')");
  int n = 0;
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    test::ResetHostGlobals();
    const std::string pdf = dir_.File("largest" + std::to_string(++n) + ".pdf");
    eoc::platform::UnattendedAnswers answers = test::QuietAnswers();
    answers.device.destination = "Disco";
    answers.device.generic_printer = "PDF";
    answers.print_after_preview = true;
    answers.device.file_base = pdf;
    answers.device.landscape = landscape;
    ASSERT_EQ(test::RunOnce(answers).response, 1);
    bool ok = false;
    const std::string text =
        eoc::test::CommandOutput("pdftotext -enc Latin1 '" + pdf + "' - 2>&1", &ok);
    ASSERT_TRUE(ok) << "expected pdftotext to read " << pdf << ": " << text;
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    for (const std::string& w : words)
      EXPECT_EQ(w.find("##"), std::string::npos) << "expected no number as " << w;
    // The received quantity on every line, the price, the quantity, the rate
    // of the two lines of the larger rate.
    EXPECT_EQ(std::count(words.begin(), words.end(), "999,999,999,999.99"), 7) << text;
    // The discount on every line.
    EXPECT_EQ(std::count(words.begin(), words.end(), "999,999,999,999.9"), 3) << text;
  }
}

TEST_P(PagesTest, EveryOrderOnANewPageWhenTheHostAsks) {
  // Adds a second order once, before the loop, so both cases print the same two orders and differ
  // only in the page break.
  db().Exec(
      "INSERT INTO OCP (CNSOCP, COMPANIA, BODEGA, NRO_OC, IDTERCERO, ESTADO, DESPACHAR, TRAMITE,"
      " COMPRADOR, ANX2, PORC_DSCTO, ORIGEN) VALUES "
      "('O3', 'C1', 'B1', '300', 'P1', '1', 'P2', '1', 'F1', 'A1', 0, 'X');"
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, Q_OC, UNDCIAL, PCIO_UNT) VALUES "
      "('O3', '1', 'ART1', 1, 'U1', 5)");
  struct Case {
    const char* name;
    int new_page;
    std::size_t pages;
  };
  const Case cases[] = {{"two orders share a page", 0, 1}, {"each order on its page", 1, 2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetHostGlobals();
    {
      host::GlobalsLock lock;
      // Has to follow ResetHostGlobals, which would otherwise undo it.
      host::GLO.SALTORPMTO = static_cast<host::Byte>(c.new_page);
    }
    base_ = dir_.File("break" + std::to_string(++n));
    const test::Outcome out = test::RunOnce(MetaFile());
    // Checked in both cases, so a single page means that two orders share it and not that one was
    // left out.
    EXPECT_EQ(out.printed.size(), 2u);
    EXPECT_EQ(Pages().size(), c.pages);
  }
}

// Tests written with TEST_P need an instantiation to run, so a new fixture of this kind needs such
// a line too.
EOC_ON_EACH_DATABASE(PagesTest);

}  // namespace
}  // namespace eoc01

// Texts kept to the room their band gives them, on a small layout that has
// each kind of neighbour: a label to the right, a value below, the right
// margin, column rules and a text box beside a caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eoc/layout.h"
#include "eoc/types.h"
#include "platform/report/band_engine.h"
#include "platform/report/text_wrap.h"

namespace eoc::platform {
namespace {

using host::Align;
using host::kAuto;
using host::Kind;

constexpr int kAddr = 0, kTerms = 1, kCode = 2, kNote = 3, kBelow = 4;
// Detail area at 250, 938, 7927 wide: the right margin is at 8177.
// clang-format off
constexpr host::ControlDecl kControls[] = {
    /* 1 */ {"?PARTY", Kind::kDetail, kAuto, kAuto, kAuto, 700},
    /* 2 */ {"?ADDR", Kind::kValue, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s160", kAddr},
    /* 3 */ {"?LABEL", Kind::kText, 900, 0, kAuto, kAuto, {}, Align::kLeft, 0, "Tel:"},
    /* 4 */ {"?BELOW", Kind::kValue, 0, 400, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s20", kBelow},
    /* 5 */ {"?TERMS", Kind::kValue, 0, 550, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s255", kTerms},
    /* 6 */ {"?ITEM", Kind::kDetail, kAuto, kAuto, kAuto, 450},
    /* 7 */ {"?CODE", Kind::kValue, 0, 50, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s16", kCode},
    /* 8 */ {"?COLUMN", Kind::kLine, 400, 0, 0, 450},
    /* 9 */ {"?RULE", Kind::kLine, 0, 100, 5000, 0},
    /* 10 */ {"?NOTE", Kind::kTextBox, 1000, 50, 3000, 300, {}, Align::kLeft, 0, nullptr, nullptr, kNote},
    /* 11 */ {"?CAPTION", Kind::kText, 2500, 50, kAuto, kAuto, {}, Align::kLeft, 0, "Nota"},
};
// clang-format on
constexpr int kPartyBand = 1, kItemBand = 6;

const host::ReportDecl kLayout = {"TEST$FIT", "P1$REPORT", 250,     938, 7927, 8792,     8500,
                                  11000,      1,           "Arial", 8,   400,  kControls};

class Pages : public PageSink {
 public:
  void PageFinished(const PageDrawing& page, int) override { pages.push_back(page); }
  std::vector<PageDrawing> pages;
};

struct Values {
  host::Text<256> addr{}, terms{}, code{}, note{}, below{};
  std::vector<host::BoundValue> Bound() const {
    return {{"ADDR", host::ValueKind::kText, &addr, sizeof addr},
            {"TERMS", host::ValueKind::kText, &terms, sizeof terms},
            {"CODE", host::ValueKind::kText, &code, sizeof code},
            {"NOTE", host::ValueKind::kText, &note, sizeof note},
            {"BELOW", host::ValueKind::kText, &below, sizeof below}};
  }
};

// The texts drawn in a column starting at page x `x`, between y0 and y1.
std::vector<const DrawText*> Column(const PageDrawing& page, int x, int y0, int y1) {
  std::vector<const DrawText*> found;
  for (const DrawText& t : page.texts)
    if (t.x == x && t.y >= y0 && t.y < y1) found.push_back(&t);
  return found;
}

std::string Ellipsized(const std::string& s) { return s + kEllipsis; }

struct FitCase {
  const char* name;
  int field;
  const char* text;
  std::vector<std::string> lines;  // as drawn, top to bottom
};

// Arial 8 pt: "Tornillo" is 396 wide, a blank 31, "de" 123, "acero" 314.
// The address has 900 up to the label (less a blank when it makes way) and
// three lines above the value below; the terms have the whole width to the right margin and one
// line; the code 400 up to its column rule (and a little past it) and three lines; the note box
// 1500 up to its caption and the two lines its height holds.
// clang-format off
const FitCase kFitCases[] = {
    {"fits_before_label_unchanged", kAddr, "Tornillo de acero   ", {"Tornillo de acero"}},
    {"clipped_at_label_wraps", kAddr, "Tornillo de acero inoxidable", {"Tornillo de acero", "inoxidable"}},
    {"wrapped_then_ellipsis", kAddr,
     "Calle de los Tornillos de acero inoxidable numero cuarenta y cinco al fondo",
     {"Calle de los", "Tornillos de", Ellipsized("acero inoxidabl")}},
    {"right_margin_one_line", kTerms, "Pago a treinta dias",  {"Pago a treinta dias"}},
    {"rule_reached_within_allowance", kCode, "0001", {"0001"}},
    {"rule_wraps_code", kCode, "TORN ACERO", {"TORN", "ACERO"}},
    {"box_clipped_at_caption", kNote,
     "Entregar en la bodega principal de lunes a viernes por la manana con remision firmada",
     {"Entregar en la bodega", Ellipsized("principal de lunes a viernes")}},
    {"box_that_fits_has_no_ellipsis", kNote, "Entregar en bodega", {"Entregar en bodega"}},
};
// clang-format on

struct FieldPlace {
  int band, x, y;
  int room;  // the widest a line may be
};
const FieldPlace kPlaces[] = {
    {kPartyBand, 250, 938, 900},         // address: up to the label
    {kPartyBand, 250, 938 + 550, 7927},  // terms: up to the right margin
    {kItemBand, 250, 938 + 50, 412},     // code: up to its rule and the allowance past it
    {kItemBand, 1250, 938 + 50, 1500},   // note: up to its caption
};

TEST(TextFittingTest, TextsStayInTheirRoom) {
  const FontMeasure arial{&FindFace("Arial", false, false), 8};
  for (const FitCase& c : kFitCases) {
    Values v;
    const std::vector<host::BoundValue> bound = v.Bound();
    BandEngine engine{kLayout, bound};
    Pages out;
    engine.SetSink(&out);
    host::Text<256>* fields[] = {&v.addr, &v.terms, &v.code, &v.note};
    *fields[c.field] = c.text;
    const FieldPlace& at = kPlaces[c.field];
    engine.PrintBand(at.band);
    engine.EndReport();
    ASSERT_EQ(out.pages.size(), 1u) << c.name;
    const auto drawn = Column(out.pages[0], at.x, at.y, at.y + 500);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      got.push_back(drawn[i]->text);
      EXPECT_LE(arial.TextWidth(drawn[i]->text), at.room)
          << c.name << ": line " << i << " is wider than its room";
      EXPECT_EQ(drawn[i]->y, at.y + static_cast<int>(i) * arial.LineSpacing())
          << c.name << ": line " << i << " should stand one line spacing below the one before";
    }
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

// The long terms end in an ellipsis at the right margin, never past it.
TEST(TextFittingTest, LongTermsEndAtTheRightMargin) {
  const FontMeasure arial{&FindFace("Arial", false, false), 8};
  Values v;
  std::string terms;
  while (terms.size() < 240) terms += "Pago a treinta dias fecha factura ";
  v.terms = terms;
  const std::vector<host::BoundValue> bound = v.Bound();
  BandEngine engine{kLayout, bound};
  Pages out;
  engine.SetSink(&out);
  engine.PrintBand(kPartyBand);
  engine.EndReport();
  ASSERT_EQ(out.pages.size(), 1u);
  const auto drawn = Column(out.pages[0], 250, 938 + 550, 938 + 700);
  ASSERT_EQ(drawn.size(), 1u) << "the terms have one line before the band ends";
  const std::string& line = drawn[0]->text;
  EXPECT_EQ(line.back(), kEllipsis) << "cut terms end in an ellipsis: " << line;
  EXPECT_LE(250 + arial.TextWidth(line), 8177) << "the terms pass the right margin: " << line;
  EXPECT_GT(250 + arial.TextWidth(line), 8177 - 200) << "the terms leave the line half empty";
}

}  // namespace
}  // namespace eoc::platform

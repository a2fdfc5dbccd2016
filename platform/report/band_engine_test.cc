/*
 * Drives a band engine with a small order layout and checks the drawing operations on the finished
 * pages: where bands land, where pages break, and which values, fonts and lines are drawn. Each
 * test writes into a Values object whose addresses the engine was given, prints bands by number,
 * mostly through the fixture's short scripts, and ends the report. Finished pages go to a sink
 * that copies them, so the checks run after printing. A value must be set before the band that
 * shows it prints, and the last page arrives only with EndReport.
 */
#include "platform/report/band_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "eoc/report.h"
#include "eoc/types.h"

namespace eoc::platform {
namespace {

using host::Align;
using host::kAuto;
using host::Kind;

// A small order report with the heights of the purchase order: page header,
// a group on a key with header 1510, line 542 (y offset 10), totals 813,
// imputation 177 and footer 1438, and a page footer. Every band carries a
// marker text at its top so its place can be read off the page.
constexpr int kKey = 0, kAmount = 1, kNotes = 2, kSecret = 3;
// clang-format off
constexpr host::ControlDecl kControls[] = {
    /* 1 */ {"?PAGEHEADER", Kind::kPageHeader, 281, 125, 7896, 760},
    /* 2 */ {"?PAGECOUNT", Kind::kPageNumber, 6823, 135, 1031, 135, {}, Align::kLeft, 0, nullptr, "pPagina <<<#p"},
    /* 3 */ {"?SECRET1", Kind::kValue, 83, 0, 2594, 135, {}, Align::kCenter, 2, nullptr, "s40", kSecret, true},
    /* 4 */ {"?GROUP", Kind::kGroup, kAuto, kAuto, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, nullptr, kKey},
    /* 5 */ {"?HEADER", Kind::kGroupHeader, 0, 0, kAuto, 1510},
    /* 6 */ {"?GH", Kind::kText, 0, 0, kAuto, kAuto, {nullptr, 9, 12988}, Align::kLeft, 0, "GH"},
    /* 7 */ {"?KEY", Kind::kValue, 3000, 300, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s10", kKey},
    /* 8 */ {"?SECRET2", Kind::kValue, 3000, 600, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s20", kSecret, true},
    /* 9 */ {"?RPT:DETAIL", Kind::kDetail, kAuto, 10, kAuto, 542},
    /* 10 */ {"?LN", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "LN"},
    /* 11 */ {"?AMOUNT", Kind::kValue, 7031, 52, 844, 177, {}, Align::kRight, 60, nullptr, "n15.2b", kAmount},
    /* 12 */ {"?LINE1", Kind::kLine, 10, 21, 7885, 0},
    /* 13 */ {"?LINE10", Kind::kLine, 7896, 21, 0, 490},
    /* 14 */ {"?RPT:DETAIL1", Kind::kDetail, kAuto, kAuto, kAuto, 813},
    /* 15 */ {"?TT", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "TT"},
    /* 16 */ {"?RPT:DETAIL2", Kind::kDetail, kAuto, kAuto, kAuto, 177},
    /* 17 */ {"?IM", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "IM"},
    /* 18 */ {"?SECRET3", Kind::kValue, 1552, 10, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s16", kSecret, true},
    /* 19 */ {"?RPT:FOOTER", Kind::kGroupFooter, 0, 0, kAuto, 1438},
    /* 20 */ {"?GF", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "GF"},
    /* 21 */ {"?NOTES", Kind::kTextBox, 1198, 94, 2000, 365, {}, Align::kLeft, 0, nullptr, nullptr, kNotes},
    /* 22 */ {"?FOOTERKEY", Kind::kValue, 5000, 94, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s10", kKey},
    /* 23 */ {"?PAGEFOOTER", Kind::kPageFooter, 271, 9833, 7906, 250},
    /* 24 */ {"?PF", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "PF"},
};
// clang-format on
constexpr int kHeaderBand = 5, kLineBand = 9, kTotalsBand = 14, kImputationBand = 16,
              kFooterBand = 19;

// The detail area starts at 250, 938 and is 8792 high, so it ends at 9730, 1270 above the foot of
// the 11000 high paper. A band whose top plus height would pass 9730 moves to the next page, and
// the portrait cases are computed from that. The engine keeps a reference to the layout, not a
// copy, so the layout must outlive it.
const host::ReportDecl kLayout = {"TEST$ORDERS", "P1$REPORT", 250,     938, 7927, 8792,     8500,
                                  11000,         1,           "Arial", 8,   400,  kControls};

// Keeps the finished pages and their numbers at matching indexes. Only PageFinished is overridden;
// the engine calls TakeFinishedPage, whose default in the base class forwards to it.
class Pages : public PageSink {
 public:
  // The copy is necessary: the engine builds its next page in the same PageDrawing, so a kept
  // reference would show later content.
  void PageFinished(const PageDrawing& page, int number) override {
    pages.push_back(page);
    numbers.push_back(number);
  }
  std::vector<PageDrawing> pages;
  std::vector<int> numbers;
};

// The values the report shows, as a run keeps them.
struct Values {
  host::Text<11> key{};
  double amount = 0;
  host::Text<64> notes{};
  host::Text<16> secret{};
  // The order must match kKey, kAmount, kNotes and kSecret, because the control table names a
  // value by its position here. The entries hold the addresses of this object's members, so the
  // object must stay in place while an engine uses them, and an assignment to a member is seen by
  // bands printed later.
  std::vector<host::BoundValue> Bound() const {
    return {{"KEY", host::ValueKind::kText, &key, sizeof key},
            {"AMOUNT", host::ValueKind::kFloat, &amount, sizeof amount},
            {"NOTES", host::ValueKind::kText, &notes, sizeof notes},
            {"SECRET", host::ValueKind::kText, &secret, sizeof secret}};
  }
};

// The members are built in the order declared, and that order matters: v must exist before its
// addresses are taken, and bound before the engine is given it. A copied Fixture would have an
// engine that still reads the original's values.
struct Fixture {
  Values v;
  std::vector<host::BoundValue> bound = v.Bound();
  BandEngine engine{kLayout, bound};
  Pages out;
  Fixture() { engine.SetSink(&out); }

  // Runs a script: "kX" sets the key to X, L/T/I print the line, totals and
  // imputation bands, B switches on page-break-after of the footer, E ends.
  void Run(std::string_view script) {
    // The braces matter: with parentheses this would declare a function instead of a stream.
    std::istringstream in{std::string(script)};
    std::string op;
    while (in >> op) {
      // This only changes the value and prints nothing. The old group closes, and the new one
      // opens, when the next band of the group prints, so setting the same key again leaves the
      // group open.
      if (op[0] == 'k') v.key = op.substr(1);
      if (op == "L") engine.PrintBand(kLineBand);
      if (op == "T") engine.PrintBand(kTotalsBand);
      if (op == "I") engine.PrintBand(kImputationBand);
      // The setting stays on for the rest of this engine's run, so one B at the start of a script
      // covers the footers of all its groups.
      if (op == "B") engine.SetProperty(kFooterBand, host::kPropPageBreakAfter, "1");
      if (op == "E") engine.EndReport();
    }
  }
};

// Returns the first exact match in drawing order, or null when there is none. The pointer refers
// into the page itself, so it is valid only while that page stays unchanged and in place.
const DrawText* FindText(const PageDrawing& page, std::string_view text) {
  for (const DrawText& t : page.texts)
    if (t.text == text) return &t;
  return nullptr;
}

// "GH@938 LN@2458 ...": the band markers of the detail area, top to bottom.
std::string Markers(const PageDrawing& page) {
  // The y of a marker includes its band's own offset. The line band, for example, is placed at 938
  // + 1510 = 2448, but its y of 10 makes its marker read LN@2458, while the band after it starts
  // at 2448 + 542 = 2990.
  std::vector<std::pair<int, std::string>> found;
  for (const DrawText& t : page.texts)
    if (t.text == "GH" || t.text == "LN" || t.text == "TT" || t.text == "IM" || t.text == "GF" ||
        t.text == "CT")
      found.emplace_back(t.y, t.text);
  // Sorting is by y alone and stable, so markers at the same height would keep the order in which
  // they were drawn.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string s;
  for (const auto& [y, text] : found) s += (s.empty() ? "" : " ") + text + "@" + std::to_string(y);
  return s;
}

// One string of markers is expected for each page, in page order; an empty list means that no page
// may come out at all.
struct PaginationCase {
  const char* name;
  const char* script;
  std::vector<std::string> pages;
};

// clang-format off
const PaginationCase kPaginationCases[] = {
    {"one_group_fills_4303", "kA L T E", {"GH@938 LN@2458 TT@2990 GF@3803"}},
    {"imputations_add_177_each", "kA L T I I I E",
     {"GH@938 LN@2458 TT@2990 IM@3803 IM@3980 IM@4157 GF@4334"}},
    {"groups_follow_on_one_page", "kA L T kB L T kC L T E",
     {"GH@938 LN@2458 TT@2990 GF@3803 GH@5241 LN@6761 TT@7293 GF@8106",
      "GH@938 LN@2458 TT@2990 GF@3803"}},
    {"same_key_stays_in_group", "kA L L T kA I E", {"GH@938 LN@2458 LN@3000 TT@3532 IM@4345 GF@4522"}},
    {"break_after_footer_no_empty_page", "B kA L T kB L T E",
     {"GH@938 LN@2458 TT@2990 GF@3803", "GH@938 LN@2458 TT@2990 GF@3803"}},
    {"band_that_does_not_fit_moves_on", "kA L L L L L L L L L L L L L L E",
     {"GH@938 LN@2458 LN@3000 LN@3542 LN@4084 LN@4626 LN@5168 LN@5710 LN@6252 LN@6794 LN@7336 "
      "LN@7878 LN@8420 LN@8962",
      "LN@948 GF@1480"}},
    {"no_band_no_header_no_footer", "E", {}},
};
// clang-format on

TEST(BandEngineTest, Pagination) {
  // Each case gets a new fixture, so an open group or a page break set by one script cannot reach
  // the next. In the case of fourteen lines, thirteen end at 2448 + 13 * 542 = 9494; one more
  // would end at 10036, past 9730, so it opens page two at 938. In the case of three groups, the
  // second footer ends at 9544, which leaves no room for a header of 1510.
  for (const PaginationCase& c : kPaginationCases) {
    Fixture f;
    f.Run(c.script);
    std::vector<std::string> got;
    for (const PageDrawing& p : f.out.pages) got.push_back(Markers(p));
    EXPECT_EQ(got, c.pages) << c.name;
    for (std::size_t i = 0; i < f.out.numbers.size(); ++i)
      EXPECT_EQ(f.out.numbers[i], static_cast<int>(i) + 1) << c.name;
  }
}

TEST(BandEngineTest, EveryPageHasItsFrameAndNumber) {
  Fixture f;
  // The break after each footer puts the three groups on three pages, though they would need far
  // less room. The number is padded to the four places of its picture, hence the run of blanks
  // before the digit.
  f.Run("B kA L kB L kC L E");
  ASSERT_EQ(f.out.pages.size(), 3u);
  const char* const kNumbers[] = {"Pagina    1", "Pagina    2", "Pagina    3"};
  for (std::size_t i = 0; i < 3; ++i) {
    const PageDrawing& p = f.out.pages[i];
    EXPECT_EQ(p.width, 8500);
    EXPECT_EQ(p.height, 11000);
    const DrawText* number = FindText(p, kNumbers[i]);
    ASSERT_NE(number, nullptr) << i;
    // A page header control stands at its band's position plus its own offset; the left and top of
    // the detail area play no part.
    EXPECT_EQ(number->x, 281 + 6823);
    EXPECT_EQ(number->y, 125 + 135);
    const DrawText* footer = FindText(p, "PF");
    ASSERT_NE(footer, nullptr) << i;
    EXPECT_EQ(footer->x, 271);
    EXPECT_EQ(footer->y, 9833);
  }
}

TEST(BandEngineTest, FooterShowsTheGroupItCloses) {
  Fixture f;
  f.v.notes = "notas de A";
  f.Run("kA L");
  // The next order's values replace A's before its first band prints.
  f.v.notes = "notas de B";
  // The first L after the key change prints A's footer before B's header, at a time when the live
  // notes already belong to B. The footer can show A's text only from the copy made after A's last
  // band.
  f.Run("kB L");
  f.v.notes = "cambiadas tras B";
  // B's footer prints here, after the live notes have changed once more, so it too must come from
  // the copy.
  f.Run("E");
  ASSERT_EQ(f.out.pages.size(), 1u);
  const PageDrawing& p = f.out.pages[0];
  const DrawText* a = FindText(p, "notas de A");
  const DrawText* b = FindText(p, "notas de B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FindText(p, "cambiadas tras B"), nullptr);
  // Each footer's key is its own group's, the header's the new group's.
  std::vector<std::pair<int, std::string>> keys;
  for (const DrawText& t : p.texts)
    if (t.text == "A" || t.text == "B") keys.emplace_back(t.y, t.text);
  // Sorting by y makes the comparison independent of drawing order. The expected heights come to
  // 1238, 3084, 4728 and 6574: each group's header key stands 300 below its header's top, and each
  // footer key 94 below its footer's top.
  std::sort(keys.begin(), keys.end());
  const std::vector<std::pair<int, std::string>> expected = {
      {938 + 300, "A"},
      {938 + 1510 + 542 + 94, "A"},
      {938 + 1510 + 542 + 1438 + 300, "B"},
      {938 + 2 * (1510 + 542) + 1438 + 94, "B"}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(a->y, 938 + 1510 + 542 + 94);
}

TEST(BandEngineTest, HiddenControlsNeverDraw) {
  const char* const kValues[] = {"", "X", "SECRETO", "texto largo de 15"};
  for (const char* value : kValues) {
    // The script prints the imputation band twice, so the hidden controls of the page header, the
    // group header and that band all get their chance to draw.
    Fixture f;
    f.v.secret = value;
    f.Run("kA L I T I E");
    ASSERT_EQ(f.out.pages.size(), 1u);
    for (const DrawText& t : f.out.pages[0].texts) {
      // An empty string is found in every text, so the empty value is left out of the search; for
      // it the test checks only that one page comes out.
      EXPECT_FALSE(!std::string_view(value).empty() && t.text.find(value) != std::string::npos)
          << "hidden value '" << value << "' drawn at " << t.x << "," << t.y;
    }
  }
}

TEST(BandEngineTest, ValuesAlignAndLinesRunTheirWay) {
  Fixture f;
  f.v.amount = 1234.5;
  f.Run("kA L");
  f.v.amount = 0;  // a "b" picture prints nothing for 0
  f.Run("L E");
  const PageDrawing& p = f.out.pages.at(0);
  const DrawText* amount = FindText(p, "1,234.50");
  ASSERT_NE(amount, nullptr);
  const FontMeasure m{&FindFace("Arial", false, false), 8};
  // Right edge 60 before the control's right edge, inside the band at y 10.
  EXPECT_EQ(amount->x + m.TextWidth("1,234.50"), 250 + 7031 + 844 - 60);
  EXPECT_EQ(amount->y, 938 + 1510 + 10 + 52);
  int amounts = 0;
  // The amount is the only text here with a decimal point, so one match means that the second line
  // band, printed with 0, drew none.
  for (const DrawText& t : p.texts) amounts += t.text.find('.') != std::string::npos;
  EXPECT_EQ(amounts, 1);
  // The first line band's two lines: horizontal at y 21, vertical 490 long.
  const int top = 938 + 1510 + 10;
  const std::vector<DrawLine> expected = {{250 + 10, top + 21, 250 + 10 + 7885, top + 21},
                                          {250 + 7896, top + 21, 250 + 7896, top + 21 + 490}};
  // The second line band adds two lines of its own; only the first band's are compared, in the
  // order their controls stand in the layout.
  ASSERT_GE(p.lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(p.lines[i].x1, expected[i].x1) << i;
    EXPECT_EQ(p.lines[i].y1, expected[i].y1) << i;
    EXPECT_EQ(p.lines[i].x2, expected[i].x2) << i;
    EXPECT_EQ(p.lines[i].y2, expected[i].y2) << i;
  }
}

TEST(BandEngineTest, FontOverrideReachesEveryNumber) {
  Fixture f;
  // Numbering starts at 1 because 0 means the report itself. Bands are numbered along with the
  // controls inside them, so the loop sets both.
  for (int n = 1; n <= f.engine.LastControl(); ++n) f.engine.SetFont(n, "Courier New", 10, 0, 700);
  f.v.amount = 7;
  f.Run("kA L T I E");
  const PageDrawing& p = f.out.pages.at(0);
  ASSERT_GE(p.texts.size(), 8u);
  for (const DrawText& t : p.texts) {
    EXPECT_EQ(t.font.typeface, "Courier New") << t.text;
    EXPECT_EQ(t.font.size_pt, 10) << t.text;
    EXPECT_EQ(t.font.weight, 700) << t.text;
    EXPECT_FALSE(t.font.italic) << t.text;  // the header marker's own italic is replaced too
  }
}

TEST(BandEngineTest, LayoutFontsAndBandDefault) {
  Fixture f;
  // A band's font is the default of its controls; a control's own layout
  // font still gives its parts.
  f.engine.SetFont(kHeaderBand, "Times New Roman", 11, 0, 400);
  f.Run("kA L E");
  const PageDrawing& p = f.out.pages.at(0);
  const DrawText* marker = FindText(p, "GH");  // 9 pt, bold italic underlined of its own
  // The key is also drawn in the footer, in the layout's font. FindText returns the header's
  // because that one is drawn first.
  const DrawText* key = FindText(p, "A");
  const DrawText* line = FindText(p, "LN");
  ASSERT_TRUE(marker && key && line);
  // The marker gives no typeface of its own and so takes the band's, but its own size of 9 wins
  // over the band's 11. The key gives nothing and takes everything from the band, and the line
  // marker, in another band, keeps the layout's font.
  EXPECT_EQ(marker->font, (PageFont{"Times New Roman", 9, 700, true, true}));
  EXPECT_EQ(key->font, (PageFont{"Times New Roman", 11, 400, false, false}));
  EXPECT_EQ(line->font, (PageFont{"Arial", 8, 400, false, false}));
}

TEST(BandEngineTest, TextBoxKeepsTheLinesItsBoxHolds) {
  Fixture f;
  // Box 2000 wide, 365 high: two lines of 8 pt text.
  f.v.notes = "uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce";
  f.Run("kA L E");
  const PageDrawing& p = f.out.pages.at(0);
  const FontMeasure m{&FindFace("Arial", false, false), 8};
  std::vector<const DrawText*> lines;
  // The text box is the only control that draws at this x, so the filter picks out its lines
  // without knowing how the text was wrapped.
  for (const DrawText& t : p.texts)
    if (t.x == 250 + 1198) lines.push_back(&t);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]->y - lines[0]->y, m.LineSpacing());
  // A search with rfind limited to position 0 can match only at the start, so this asks whether
  // the line begins with these words.
  EXPECT_EQ(lines[0]->text.rfind("uno dos", 0), 0u);
  for (const DrawText* t : lines) EXPECT_LE(m.TextWidth(t->text), 2000) << t->text;
  EXPECT_EQ((lines[0]->text + " " + lines[1]->text).find("catorce"), std::string::npos);
}

TEST(BandEngineTest, LandscapeSwapsThePaperKeepsPositions) {
  Fixture f;
  f.engine.SetProperty(0, host::kPropLandscape, "1");
  f.Run("kA L E");
  const PageDrawing& p = f.out.pages.at(0);
  EXPECT_EQ(p.width, 11000);
  EXPECT_EQ(p.height, 8500);
  EXPECT_EQ(Markers(p), "GH@938 LN@2458 GF@2990");
}

// Landscape pages end their detail area, and stand their footers, as far
// above the bottom edge as portrait pages do: 8500 - 1270, 9833 - 2500.
TEST(BandEngineTest, LandscapeBreaksAtItsOwnHeight) {
  Fixture f;
  f.engine.SetProperty(0, host::kPropLandscape, "1");
  f.Run("kA L L L L L L L L L L L L L L E");
  ASSERT_EQ(f.out.pages.size(), 2u);
  // The detail area ends at 7230 here. Eight lines end at 2448 + 8 * 542 = 6784 and a ninth would
  // end at 7326, so the other six go to the second page and the footer follows at 938 + 6 * 542 =
  // 4190.
  EXPECT_EQ(Markers(f.out.pages[0]),
            "GH@938 LN@2458 LN@3000 LN@3542 LN@4084 LN@4626 LN@5168 LN@5710 LN@6252");
  EXPECT_EQ(Markers(f.out.pages[1]), "LN@948 LN@1490 LN@2032 LN@2574 LN@3116 LN@3658 GF@4190");
  for (const PageDrawing& p : f.out.pages) {
    const DrawText* footer = FindText(p, "PF");
    ASSERT_NE(footer, nullptr) << "expected the page footer on every page";
    EXPECT_EQ(footer->y, 9833 - 2500) << "expected the page footer 2500 higher in landscape";
  }
}

// The layout above with a continuation band, and the totals kept with the
// band before them.
// clang-format off
constexpr host::ControlDecl kContinuation[] = {
    {"?CONT", Kind::kDetail, 0, 0, kAuto, 250},
    {"?CT", Kind::kText, 0, 0, kAuto, kAuto, {}, Align::kLeft, 0, "CT"},
    {"?CONTKEY", Kind::kValue, 3000, 0, kAuto, kAuto, {}, Align::kLeft, 0, nullptr, "s10", kKey},
};
// clang-format on
const host::ReportDecl kKeptLayout = {
    "TEST$ORDERS", "P1$REPORT", 250, 938,       7927,        8792,         8500, 11000, 1,
    "Arial",       8,           400, kControls, kTotalsBand, kContinuation};

TEST(BandEngineTest, ContinuationAndTotalsKeptWithTheirLine) {
  // In totals_take_their_line, twelve lines end at 8952 and the totals of 813 would end at 9765,
  // past 9730. The twelfth line therefore leaves its page and goes with them: the continuation
  // takes 938 to 1188, the line reads 1198 and the totals 1730. In
  // footer_alone_shows_the_group_it_closes, the key is already B when A's footer opens the new
  // page, yet the continuation must show A.
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> pages;
    std::vector<std::string> continued;  // per page, the key its continuation shows
  };
  // clang-format off
  const Case kCases[] = {
      {"fits_one_page", "kA L T E", {"GH@938 LN@2458 TT@2990 GF@3803"}, {""}},
      {"totals_take_their_line", "kA L L L L L L L L L L L L T E",
       {"GH@938 LN@2458 LN@3000 LN@3542 LN@4084 LN@4626 LN@5168 LN@5710 LN@6252 LN@6794 LN@7336 LN@7878",
        "CT@938 LN@1198 TT@1730 GF@2543"},
       {"", "A"}},
      {"lines_go_on_under_the_continuation", "kA L L L L L L L L L L L L L L T E",
       {"GH@938 LN@2458 LN@3000 LN@3542 LN@4084 LN@4626 LN@5168 LN@5710 LN@6252 LN@6794 LN@7336 "
        "LN@7878 LN@8420 LN@8962",
        "CT@938 LN@1198 TT@1730 GF@2543"},
       {"", "A"}},
      {"footer_alone_shows_the_group_it_closes", "kA L L L L L L L L L L T kB L T E",
       {"GH@938 LN@2458 LN@3000 LN@3542 LN@4084 LN@4626 LN@5168 LN@5710 LN@6252 LN@6794 LN@7336 TT@7868",
        "CT@938 GF@1188 GH@2626 LN@4146 TT@4678 GF@5491"},
       {"", "A"}},
      {"a_new_group_on_a_new_page_is_no_continuation", "B kA L T kB L T E",
       {"GH@938 LN@2458 TT@2990 GF@3803", "GH@938 LN@2458 TT@2990 GF@3803"}, {"", ""}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fixture is tied to kLayout, so each case builds its own values, engine and sink for the
    // layout with the continuation.
    Values v;
    const std::vector<host::BoundValue> bound = v.Bound();
    BandEngine engine{kKeptLayout, bound};
    Pages out;
    engine.SetSink(&out);
    std::istringstream in{std::string(c.script)};
    std::string op;
    while (in >> op) {
      if (op[0] == 'k') v.key = op.substr(1);
      if (op == "L") engine.PrintBand(kLineBand);
      if (op == "T") engine.PrintBand(kTotalsBand);
      if (op == "B") engine.SetProperty(kFooterBand, host::kPropPageBreakAfter, "1");
      if (op == "E") engine.EndReport();
    }
    std::vector<std::string> got, continued;
    for (const PageDrawing& p : out.pages) {
      got.push_back(Markers(p));
      const DrawText* ct = FindText(p, "CT");
      std::string key;
      // Group header keys stand at the same x, so the y of the continuation's marker is needed to
      // tell them apart. Without a continuation the key stays empty, which is what the cases
      // expect for such pages.
      for (const DrawText& t : p.texts)
        if (ct && t.y == ct->y && t.x == 250 + 3000) key = t.text;
      continued.push_back(key);
    }
    EXPECT_EQ(got, c.pages);
    EXPECT_EQ(continued, c.continued) << "expected each continuation to show the key it continues";
    // The layout has 24 rows of its own and the continuation adds three. Those must not be
    // counted, or a loop over the control numbers would run past the layout's own controls.
    EXPECT_EQ(engine.LastControl(), 24) << "expected the continuation's rows unnumbered";
  }
}

}  // namespace
}  // namespace eoc::platform

/*
 * Checks the layout tables field by field against values written out a second time, so that an
 * accidental edit to a row fails a test. The report tests reach rows by control number and cover
 * the page attributes, the bands, a sample of full rows, the bound values, the hidden set and the
 * lines. Bound values are also checked against the name table in the header. The progress window
 * is compared whole, by array position. A deliberate layout change therefore has to be made in
 * both places.
 */
#include "eoc01/layout/report_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace eoc01 {
namespace {

using eoc::host::Align;
using eoc::host::ControlDecl;
using eoc::host::IsBand;
using eoc::host::kAuto;
using eoc::host::Kind;

// Turns a control number, counted from 1, into an array index. There is no range check, so callers
// must stay within 1 to kLastControl.
const ControlDecl& Row(int number) { return kPurchaseOrderReport.controls[number - 1]; }

TEST(ReportLayout, AttributesAndRowCount) {
  const auto& r = kPurchaseOrderReport;
  EXPECT_STREQ(r.module, "EOC01$EOC01001");
  EXPECT_STREQ(r.label, "P1$REPORT");
  EXPECT_EQ(r.detail_x, 250);
  EXPECT_EQ(r.detail_y, 938);
  EXPECT_EQ(r.detail_w, 7927);
  EXPECT_EQ(r.detail_h, 8792);
  // 938 + 8792 puts the bottom of the detail area 103 above the page footer band, which starts at
  // 9833.
  EXPECT_EQ(r.detail_y + r.detail_h, 9730);
  EXPECT_EQ(r.paper_w, 8500);
  EXPECT_EQ(r.paper_h, 11000);
  EXPECT_EQ(r.paper_kind, 1);
  EXPECT_STREQ(r.default_typeface, "Arial");
  EXPECT_EQ(r.default_size, 8);
  EXPECT_EQ(r.default_style, 400);
  EXPECT_EQ(static_cast<int>(r.controls.size()), kLastControl);
}

// The bands, with their places, sizes and the ranges of their controls.
TEST(ReportLayout, BandsAndTheirControls) {
  // The ranges join without gaps: 1 to 20, 21, 22 to 73, and so on up to 135. A row inserted in
  // one band shifts the numbers of the bands after it.
  struct Case {
    int number;
    const char* name;
    Kind kind;
    int x, y, w, h;
    int last_control;  // the band's controls are number + 1 .. last_control
  } const kCases[] = {
      {1, "?UNNAMED", Kind::kPageHeader, 281, 125, 7896, 760, 20},
      {21, "?UNNAMED:4", Kind::kGroup, kAuto, kAuto, kAuto, kAuto, 21},
      {22, "?UNNAMED:3", Kind::kGroupHeader, 0, 0, kAuto, 1510, 73},
      {74, "?RPT:DETAIL", Kind::kDetail, kAuto, 10, kAuto, 542, 99},
      {100, "?RPT:DETAIL1", Kind::kDetail, kAuto, kAuto, kAuto, 813, 113},
      {114, "?RPT:DETAIL2", Kind::kDetail, kAuto, kAuto, kAuto, 177, 118},
      {119, "?RPT:FOOTER", Kind::kGroupFooter, 0, 0, kAuto, 1438, 134},
      {135, "?UNNAMED:5", Kind::kPageFooter, 271, 9833, 7906, 250, 135},
  };
  std::set<int> band_numbers;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ControlDecl& b = Row(c.number);
    EXPECT_STREQ(b.name, c.name);
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.w, c.w);
    EXPECT_EQ(b.h, c.h);
    band_numbers.insert(c.number);
    // Runs zero times for the group and the page footer, whose last_control is their own number.
    for (int n = c.number + 1; n <= c.last_control; ++n) {
      EXPECT_FALSE(IsBand(Row(n).kind)) << "row " << n;
    }
  }
  // Uses the numbers gathered above to check both directions: an unlisted band fails, and so does
  // a listed row that is no band.
  for (int n = 1; n <= kLastControl; ++n) {
    EXPECT_EQ(IsBand(Row(n).kind), band_numbers.count(n) == 1) << "row " << n;
  }
  EXPECT_EQ(Row(21).bound, 9);  // the group breaks on OCP:CNSOCP
  EXPECT_STREQ(kBoundValueNames[Row(21).bound], "OCP:CNSOCP");
}

// A few controls in full, chosen for fonts, alignment, offsets, pictures
// and texts that must stay exactly as laid out.
TEST(ReportLayout, AnchorControls) {
  // The accented letters are the same bytes as in the table, written in hex: \xF3 and \363 are
  // both 243. A hex escape takes in every hex digit that follows, so "Tel\xE9" is split from
  // "fono", whose f would otherwise join it.
  struct Case {
    int number;
    const char* name;
    Kind kind;
    int x, y, w, h;
    const char* typeface;
    int size, style;
    Align align;
    int offset;
    const char* text;
    const char* picture;
  } const kCases[] = {
      {2, "?GLO:EMPRESA", Kind::kValue, 83, 0, 2594, 135, nullptr, 0, 0, Align::kCenter, 2, nullptr,
       "s40"},
      {3, "?PAGECOUNT", Kind::kPageNumber, 6823, 135, 1031, 135, nullptr, 0, 0, Align::kLeft, 0,
       nullptr, "pPagina <<<#p"},
      {5, "?UNNAMED:2", Kind::kText, 4958, 83, 1771, 188, "Arial", 12, 12988, Align::kCenter, 0,
       "ORDEN DE COMPRA", nullptr},
      {7, "?STRING83", Kind::kText, 2250, 271, kAuto, kAuto, nullptr, 0, 0, Align::kLeft, 0,
       "Direcci\xF3n: ", nullptr},
      {8, "?STRING38", Kind::kText, 6583, 313, 615, 135, nullptr, 0, 0, Align::kRight, 0,
       "Fecha :", nullptr},
      {12, "?LOGO", Kind::kImage, 104, 146, 865, 573, nullptr, 0, 0, Align::kLeft, 0, nullptr,
       nullptr},
      {18, "?STRING84", Kind::kText, 2479, 417, kAuto, kAuto, nullptr, 0, 0, Align::kLeft, 0,
       "Tel\xE9"
       "fono: ",
       nullptr},
      {23, "?STRING11", Kind::kText, 5302, 31, kAuto, kAuto, nullptr, 9, 12988, Align::kLeft, 0,
       "Orden de Compra Nro.:", nullptr},
      {27, "?STRING59", Kind::kText, 135, 271, kAuto, kAuto, nullptr, 0, 8892, Align::kLeft, 0,
       "Proveedor :", nullptr},
      {52, "?STRING33", Kind::kText, 7135, 1219, kAuto, kAuto, nullptr, 0, 0, Align::kLeft, 0,
       "Precio ", nullptr},
      {76, "?LOC:PCIOTOTAL", Kind::kValue, 7031, 52, 844, 177, nullptr, 0, 0, Align::kRight, 60,
       nullptr, "n15.2b"},
      {88, "?OCPI:CCOSTO", Kind::kValue, 281, 63, kAuto, kAuto, nullptr, 0, 700, Align::kLeft, 0,
       nullptr, "s4"},
      {97, "?OCPI:DESCRIPCION", Kind::kTextBox, 1406, 63, 2073, 427, nullptr, 0, 0, Align::kLeft, 0,
       nullptr, nullptr},
      {110, "?LOC:TOTALAPAGAR", Kind::kValue, 6750, 552, kAuto, kAuto, "Arial", 9, 700,
       Align::kLeft, 0, nullptr, "n18.2"},
      {117, "?OCPC:COSTO", Kind::kValue, 6971, 10, kAuto, kAuto, nullptr, 0, 0, Align::kRight, 60,
       nullptr, "n-18.2b"},
      {123, "?STRING58", Kind::kText, 177, 94, kAuto, kAuto, "Arial", 0, 8892, Align::kLeft, 0,
       "Observaciones :", nullptr},
      {124, "?STRING78", Kind::kText, 5198, 729, kAuto, kAuto, nullptr, 0, 0, Align::kLeft, 0,
       "Nota: Favor Citar el n\xFAmero de esta orden de compra", nullptr},
      {133, "?LINE7", Kind::kLine, 458, 1229, 1583, 0, nullptr, 0, 0, Align::kLeft, 0, nullptr,
       nullptr},
      {134, "?STRING55", Kind::kText, 458, 1260, kAuto, kAuto, nullptr, 0, 700, Align::kCenter, 0,
       "Vo. Bo. Direcci\xF3n Comercial", nullptr},
  };
  // A null matches just another null and never reaches strcmp, which must not be given one. Other
  // strings are compared by content, since equal literals may have different addresses.
  auto same = [](const char* a, const char* b) {
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ControlDecl& r = Row(c.number);
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    EXPECT_TRUE(same(r.font.typeface, c.typeface));
    EXPECT_EQ(r.font.size, c.size);
    EXPECT_EQ(r.font.style, c.style);
    EXPECT_EQ(r.align, c.align);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_TRUE(same(r.text, c.text)) << (r.text ? r.text : "(none)");
    EXPECT_TRUE(same(r.picture, c.picture));
  }
}

// The 53 bound values belong to exactly these controls, in this order, and
// every value control and text box is named after the value it shows.
TEST(ReportLayout, BoundValuesInControlOrder) {
  // Control 21, the group, is the one entry here that is neither a value control nor a text box;
  // it holds the break key.
  const std::vector<int> kControls = {
      2,  6,  9,  10, 14, 15,  16,  17,  20,  21,  24,  28,  29,  30,  32,  33,  34, 35,
      37, 41, 42, 43, 44, 53,  54,  56,  57,  72,  76,  77,  87,  88,  89,  91,  92, 93,
      94, 95, 96, 97, 99, 103, 106, 107, 109, 110, 115, 116, 117, 118, 122, 126, 129};
  ASSERT_EQ(static_cast<int>(kControls.size()), kBoundValueCount);
  std::vector<int> bound_controls;
  for (int n = 1; n <= kLastControl; ++n) {
    const ControlDecl& r = Row(n);
    const bool shows_value = r.kind == Kind::kValue || r.kind == Kind::kTextBox;
    // An index below 0 means unbound, which is right for texts, lines, images and the page number.
    if (r.bound < 0) {
      EXPECT_FALSE(shows_value) << "row " << n << " shows no value";
      continue;
    }
    bound_controls.push_back(n);
    // The indices must rise by one in control order: control 6 is the second bound one, so its
    // index is 1.
    EXPECT_EQ(r.bound, static_cast<int>(bound_controls.size()) - 1) << "row " << n;
    // The group is left out because its name, ?UNNAMED:4, does not follow its key, OCP:CNSOCP.
    if (shows_value) {
      EXPECT_EQ(std::string(r.name), std::string("?") + kBoundValueNames[r.bound]) << "row " << n;
    }
  }
  // Catches a bound control that moved to another number while the order of the indices stayed
  // intact.
  EXPECT_EQ(bound_controls, kControls);
}

TEST(ReportLayout, HiddenControls) {
  // Includes all four controls of the imputation band, 115 to 118, but not the band row 114, which
  // is not hidden itself.
  const std::set<int> kHidden = {2,  4,  13, 14,  15,  30,  33,  54,  55,  56, 57,
                                 60, 77, 89, 107, 111, 115, 116, 117, 118, 129};
  std::set<int> hidden;
  for (int n = 1; n <= kLastControl; ++n) {
    if (Row(n).hidden) hidden.insert(n);
  }
  EXPECT_EQ(hidden, kHidden);
}

// Lines are horizontal or vertical; the ten column separators of the line
// band are 490 long.
TEST(ReportLayout, LinesAreStraight) {
  // Controls 75 to 99 are those of the line band. The ten verticals include its outer edges, at x
  // 10 and 7896.
  int separators = 0;
  for (int n = 75; n <= 99; ++n) {
    const ControlDecl& r = Row(n);
    // A width other than 0 marks a horizontal rule, which is not a separator.
    if (r.kind != Kind::kLine || r.w != 0) continue;
    EXPECT_EQ(r.h, 490) << "row " << n;
    ++separators;
  }
  EXPECT_EQ(separators, 10);
  for (int n = 1; n <= kLastControl; ++n) {
    const ControlDecl& r = Row(n);
    if (r.kind == Kind::kLine) {
      // Exactly one extent must be 0: two zeros would be a point, and two other values a slanted
      // line.
      EXPECT_TRUE((r.w == 0) != (r.h == 0)) << "row " << n;
    }
  }
}

TEST(ProgressWindow, Layout) {
  const auto& w = kProgressWindow;
  EXPECT_STREQ(w.module, "EOC01$EOC01001");
  EXPECT_STREQ(w.label, "P1$PROGRESSWINDOW");
  EXPECT_STREQ(w.title, "Progress...");
  // The width leaves room for the texts, 141 wide, and the height for the button, which ends at 42
  // + 15 = 57.
  EXPECT_EQ(w.w, 142);
  EXPECT_EQ(w.h, 59);
  EXPECT_TRUE(w.centered);
  struct Case {
    const char* name;
    Kind kind;
    int x, y, w, h;
    Align align;
    const char* text;
    int bound;
  } const kCases[] = {
      {"?PROGRESS:THERMOMETER", Kind::kProgress, 15, 15, 111, 12, Align::kLeft, nullptr, 0},
      {"?PROGRESS:USERSTRING", Kind::kText, 0, 3, 141, 10, Align::kCenter, "", -1},
      {"?PROGRESS:PCTTEXT", Kind::kText, 0, 30, 141, 10, Align::kCenter, "", -1},
      {"?PROGRESS:CANCEL", Kind::kButton, 45, 42, 50, 15, Align::kLeft, "Cancel", -1},
  };
  // Stops the test on a mismatch, because the loop indexes the window's controls by the length of
  // kCases.
  ASSERT_EQ(w.controls.size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const ControlDecl& r = w.controls[i];
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    EXPECT_EQ(r.align, c.align);
    // A null here demands a null in the table, so an empty text would not pass for a missing one.
    if (c.text) {
      EXPECT_STREQ(r.text, c.text);
    } else {
      EXPECT_EQ(r.text, nullptr);
    }
    // The text and button rows leave the index out, so the -1 expected for them also pins the
    // default of ControlDecl.
    EXPECT_EQ(r.bound, c.bound);
    EXPECT_FALSE(r.hidden);
  }
}

}  // namespace
}  // namespace eoc01

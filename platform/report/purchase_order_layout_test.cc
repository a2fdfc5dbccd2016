// The band engine on the purchase-order layout itself: where its bands
// land, how orders share pages, what never prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "eoc/report.h"
#include "eoc/types.h"
#include "eoc01/layout/report_layout.h"
#include "platform/fonts/font_metrics.h"
#include "platform/report/band_engine.h"

namespace eoc::platform {
namespace {

using eoc01::kPurchaseOrderReport;

// Keeps a copy of every finished page, so a test can look at them after the engine has moved on.
class Pages : public PageSink {
 public:
  void PageFinished(const PageDrawing& page, int) override { pages.push_back(page); }
  std::vector<PageDrawing> pages;
};

// Every value held as text: number and date pictures read it as a number.
struct Order {
  // The entries in bound point into this array, so an Order has to stay where it was built: a copy
  // would still point at the values of the first one.
  std::array<host::Text<256>, eoc01::kBoundValueCount> values{};
  std::vector<host::BoundValue> bound;
  Order() {
    for (int i = 0; i < eoc01::kBoundValueCount; ++i)
      bound.push_back({eoc01::kBoundValueNames[i], host::ValueKind::kText,
                       &values[static_cast<std::size_t>(i)], 256});
  }
  // Finds a value by its layout name. The reference leads to the storage the engine was given, so
  // an assignment made between bands reaches the next band printed.
  host::Text<256>& operator[](std::string_view name) {
    for (int i = 0; i < eoc01::kBoundValueCount; ++i)
      if (name == eoc01::kBoundValueNames[i]) return values[static_cast<std::size_t>(i)];
    // A misspelt name fails the test, and slot 0 is returned just to have a valid reference.
    ADD_FAILURE() << "no bound value " << name;
    return values[0];
  }
};

// An order, an engine bound to it and a sink for its pages. The order is declared before the
// engine because the engine is constructed from its bound values.
struct OrderRun {
  Order order;
  BandEngine engine{kPurchaseOrderReport, order.bound};
  Pages out;
  OrderRun() { engine.SetSink(&out); }
  // One order with `lines` line bands, its totals and `imputations` imputation bands.
  void PrintOrder(const char* key, int lines, int imputations) {
    // A new key is what makes the engine close the previous order and start another. The report is
    // not ended here, so several orders can follow one another.
    order["OCP:CNSOCP"] = key;
    for (int i = 0; i < lines; ++i) engine.PrintBand(eoc01::kLineBand);
    engine.PrintBand(eoc01::kTotalsBand);
    for (int i = 0; i < imputations; ++i) engine.PrintBand(eoc01::kImputationBand);
  }
};

// Returns pointers into the page, valid while the page lives and its texts are unchanged.
std::vector<const DrawText*> FindAll(const PageDrawing& page, std::string_view text) {
  std::vector<const DrawText*> found;
  for (const DrawText& t : page.texts)
    if (t.text == text) found.push_back(&t);
  return found;
}

TEST(PurchaseOrderLayoutTest, IsAddressedByNumberUpTo135) {
  // Tests below loop up to LastControl, so the numbering must cover the whole layout. Number 119
  // pins one known row, the group footer, to show that the numbers have not shifted.
  OrderRun r;
  EXPECT_EQ(r.engine.LastControl(), 135);
  EXPECT_EQ(r.engine.Control(119)->kind, host::Kind::kGroupFooter);
}

// A text and the place it must have. Expected positions are written as sums of the area origin,
// the bands above and the offset in the band: the footer caption is at 938 + 1510 + 542 + 813 + 94
// = 3897, and three imputation bands move it down 531 to 4428.
struct PlaceCase {
  const char* name;
  int imputations;
  const char* text;
  int x, y;
};

// Detail area at 250, 938; header 1510, line 542, totals 813, imputation 177.
// clang-format off
const PlaceCase kPlaceCases[] = {
    {"order_number_caption", 0, "Orden de Compra Nro.:", 250 + 5302, 938 + 31},
    {"line_item_in_offset_band", 0, "0001", 250 + 21, 938 + 1510 + 10 + 63},
    {"subtotal_caption", 0, "SubTotal de la Orden.......", 250 + 5463, 938 + 1510 + 542 + 10},
    {"footer_after_4303_minus_1438", 0, "Observaciones :", 250 + 177, 938 + 1510 + 542 + 813 + 94},
    {"footer_after_imputations", 3, "Observaciones :", 250 + 177, 938 + 1510 + 542 + 813 + 3 * 177 + 94},
    {"page_number", 0, "Pagina    1", 281 + 6823, 125 + 135},
    {"date", 0, "05.03.2021", 281 + 7219, 125 + 313},
    {"time", 0, "14.30.05", 281 + 7229, 125 + 479},
};
// clang-format on

TEST(PurchaseOrderLayoutTest, OneOrderFillsItsPlaces) {
  for (const PlaceCase& c : kPlaceCases) {
    OrderRun r;
    r.order["GLO:FECHA"] = "80418";  // 5 March 2021
    r.order["GLO:HORA"] = std::to_string((14 * 3600 + 30 * 60 + 5) * 100 + 1);
    r.order["OCPI:ITEM_OC"] = "0001";
    r.PrintOrder("OC-1", 1, c.imputations);
    r.engine.EndReport();
    ASSERT_EQ(r.out.pages.size(), 1u) << c.name;
    const auto found = FindAll(r.out.pages[0], c.text);
    // Exactly one match is required before found[0] is read; a second one would leave it unclear
    // which place was checked.
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0]->x, c.x) << c.name;
    EXPECT_EQ(found[0]->y, c.y) << c.name;
  }
}

TEST(PurchaseOrderLayoutTest, OrdersSharePagesUnlessBrokenAfterTheFooter) {
  struct Case {
    const char* name;
    bool break_after;
    int orders;
    // A one-line order is 4303 high, so the second header on a page starts at 938 + 4303 = 5241.
    // The third order is expected at the top of a new page. With a break after the footer, the
    // last order must not leave an empty page behind.
    std::vector<std::vector<int>> header_tops;  // per page: y of each order header
  } const kCases[] = {
      {"two_orders_per_page", false, 3, {{938, 938 + 4303}, {938}}},
      {"each_order_its_own_page", true, 3, {{938}, {938}, {938}}},
      {"break_after_one_order_one_page", true, 1, {{938}}},
  };
  for (const Case& c : kCases) {
    OrderRun r;
    if (c.break_after)
      r.engine.SetProperty(eoc01::kOrderFooterBand, host::kPropPageBreakAfter, "1");
    for (int i = 0; i < c.orders; ++i) r.PrintOrder(std::to_string(i).c_str(), 1, 0);
    r.engine.EndReport();
    std::vector<std::vector<int>> tops;
    for (const PageDrawing& p : r.out.pages) {
      tops.emplace_back();
      // The caption sits 31 below the top of its header band, so taking 31 off its y gives the
      // band's top.
      for (const DrawText* t : FindAll(p, "Orden de Compra Nro.:"))
        tops.back().push_back(t->y - 31);
    }
    EXPECT_EQ(tops, c.header_tops) << c.name;
  }
}

TEST(PurchaseOrderLayoutTest, HiddenControlsNeverPrint) {
  OrderRun r;
  // Values of hidden controls carry a mark; visible ones plain text.
  std::vector<int> hidden_bound;
  // Collects the values read by hidden controls. Hidden controls with fixed text have no value to
  // mark and are looked for by their wording further down.
  for (const host::ControlDecl& c : kPurchaseOrderReport.controls)
    if (c.hidden && c.bound >= 0) hidden_bound.push_back(c.bound);
  // Pins how many hidden controls are bound, so the test cannot pass by marking too few.
  EXPECT_EQ(hidden_bound.size(), 16u);  // 2, 14, 15, 30, 33, 54, 56, 57, 77, 89, 107, 115-118, 129
  for (int b : hidden_bound) r.order.values[static_cast<std::size_t>(b)] = "ZZZZZZZZ";
  r.PrintOrder("OC-1", 2, 2);
  r.engine.EndReport();
  const char* const kHiddenTexts[] = {"Sistema - Talverin", "Ref - Zorat:RptOCP", "Moneda",
                                      "Bodega:", "IMPUESTOS"};
  ASSERT_EQ(r.out.pages.size(), 1u);
  for (const DrawText& t : r.out.pages[0].texts) {
    // Two letters of the mark are enough to find it even where a picture has cut the text short.
    EXPECT_EQ(t.text.find("ZZ"), std::string::npos) << t.text << " at " << t.x << "," << t.y;
    for (const char* hidden : kHiddenTexts) EXPECT_NE(t.text, hidden);
  }
}

TEST(PurchaseOrderLayoutTest, OneFontForEveryNumber) {
  OrderRun r;
  // The loop runs over bands as well as controls, so it needs no knowledge of which numbers print
  // text.
  for (int n = 1; n <= r.engine.LastControl(); ++n)
    r.engine.SetFont(n, "Times New Roman", 7, 0, 400);
  r.PrintOrder("OC-1", 1, 1);
  r.engine.EndReport();
  ASSERT_EQ(r.out.pages.size(), 1u);
  const PageFont expected{"Times New Roman", 7, 400, false, false};
  int texts = 0;
  for (const DrawText& t : r.out.pages[0].texts) {
    EXPECT_EQ(t.font, expected) << t.text;
    ++texts;
  }
  // Without a minimum count, a page with almost no text would pass the font check.
  EXPECT_GT(texts, 40);
}

// The width a drawn text takes in its own font.
int WidthOf(const DrawText& t) {
  return FontMeasure{&FindFace(t.font.typeface, t.font.weight >= 600, t.font.italic),
                     t.font.size_pt}
      .TextWidth(t.text);
}

int HeightOf(const DrawText& t) {
  return FontMeasure{&FindFace(t.font.typeface, t.font.weight >= 600, t.font.italic),
                     t.font.size_pt}
      .TextHeight();
}

// Ordinary values beside the amount under test, so that its neighbours print.
void FillOrdinaryValues(Order& o) {
  o["OCPI:Q_OC"] = "12";
  o["OCP:QT_RECIBIDA"] = "4";
  o["IPF:TASA"] = "19";
  o["OCP:PORC_DSCTO"] = "5";
  o["OCPI:PCIO_UNT"] = "1500";
  for (const char* amount :
       {"LOC:PCIOTOTAL", "LOC:TOTAL", "LOC:DESCUENTOSTOTAL", "LOC:TOTALIVA", "LOC:TOTALAPAGAR"})
    o[amount] = "123456.78";
}

// Every number the order shows, at the widest value its picture has
// positions for (printed as laid out, in its own size) and at the largest
// its field holds (999,999,999,999.99, printed whole, smaller where its
// column needs it, never below 5 pt): inside the page, crossing no rule of
// its band and touching no other text, also when every number of the line
// is that large.
TEST(PurchaseOrderLayoutTest, EveryAmountShowsTheLargestValue) {
  const std::vector<std::pair<const char*, const char*>> kLineAtMost = {
      {"OCPI:Q_OC", "999999999999.99"},     {"OCP:QT_RECIBIDA", "999999999999.99"},
      {"IPF:TASA", "999999999999.99"},      {"OCP:PORC_DSCTO", "999999999999.9"},
      {"OCPI:PCIO_UNT", "999999999999.99"}, {"LOC:PCIOTOTAL", "999999999999.99"}};
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;  // set over ordinary ones
    std::vector<const char*> shown;                           // each printed once, clear
    bool own_size;                                            // each in its control's own size
  } const kCases[] = {
      // clang-format off
      {"quantity_widest_picture", {{"OCPI:Q_OC", "9999999.99"}}, {"9,999,999.99"}, true},
      {"received_widest_picture", {{"OCP:QT_RECIBIDA", "99999.99"}}, {"99,999.99"}, true},
      {"rate_widest_picture", {{"IPF:TASA", "999.99"}}, {"999.99"}, true},
      {"discount_widest_picture", {{"OCP:PORC_DSCTO", "99.9"}}, {"99.9"}, true},
      {"unit_price_widest_picture", {{"OCPI:PCIO_UNT", "99999999.99"}}, {"99,999,999.99"}, true},
      {"line_total_widest_picture", {{"LOC:PCIOTOTAL", "999999999.99"}}, {"999,999,999.99"}, true},
      {"quantity_largest", {{"OCPI:Q_OC", "999999999999.99"}}, {"999,999,999,999.99"}, false},
      {"received_largest", {{"OCP:QT_RECIBIDA", "999999999999.99"}}, {"999,999,999,999.99"}, false},
      {"rate_largest", {{"IPF:TASA", "999999999999.99"}}, {"999,999,999,999.99"}, false},
      {"discount_largest", {{"OCP:PORC_DSCTO", "999999999999.9"}}, {"999,999,999,999.9"}, false},
      {"unit_price_largest", {{"OCPI:PCIO_UNT", "999999999999.99"}}, {"999,999,999,999.99"}, false},
      {"line_total_largest", {{"LOC:PCIOTOTAL", "999999999999.99"}}, {"999,999,999,999.99"}, false},
      {"whole_line_largest", kLineAtMost,
       {"999,999,999,999.99", "999,999,999,999.99", "999,999,999,999.99", "999,999,999,999.9",
        "999,999,999,999.99", "999,999,999,999.99"}, false},
      {"subtotal_largest", {{"LOC:TOTAL", "999999999999.99"}}, {"999,999,999,999.99"}, true},
      {"discounts_largest", {{"LOC:DESCUENTOSTOTAL", "999999999999.99"}}, {"999,999,999,999.99"}, true},
      {"tax_largest", {{"LOC:TOTALIVA", "999999999999.99"}}, {"999,999,999,999.99"}, true},
      {"to_pay_largest", {{"LOC:TOTALAPAGAR", "999999999999.99"}}, {"999,999,999,999.99"}, true},
      // clang-format on
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OrderRun r;
    FillOrdinaryValues(r.order);
    for (const auto& [name, value] : c.values) r.order[name] = value;
    r.PrintOrder("OC-1", 1, 0);
    r.engine.EndReport();
    ASSERT_EQ(r.out.pages.size(), 1u);
    const PageDrawing& page = r.out.pages[0];
    for (const DrawText& t : page.texts)
      EXPECT_EQ(t.text.find('#'), std::string::npos) << "expected no '#' but got " << t.text;
    std::vector<const DrawText*> amounts;
    for (const char* shown : c.shown)
      for (const DrawText* t : FindAll(page, shown))
        if (std::find(amounts.begin(), amounts.end(), t) == amounts.end()) amounts.push_back(t);
    ASSERT_EQ(amounts.size(), c.shown.size())
        << "expected each amount printed once in full as " << c.shown.front();
    for (const DrawText* found : amounts) {
      const DrawText& a = *found;
      const int left = a.x, right = a.x + WidthOf(a), top = a.y, bottom = a.y + HeightOf(a);
      if (c.own_size) {
        EXPECT_GE(a.font.size_pt, 8) << "expected " << a.text << " in its own size";
      }
      EXPECT_GE(a.font.size_pt, 5) << "expected " << a.text << " legible, in 5 pt or more";
      EXPECT_GE(left, 0) << "expected the amount inside the page";
      EXPECT_LE(right, page.width) << "expected the amount inside the page";
      for (const DrawText& t : page.texts) {
        if (&t == &a || t.y >= bottom || t.y + HeightOf(t) <= top) continue;
        EXPECT_TRUE(t.x + WidthOf(t) <= left || t.x >= right)
            << "expected the amount [" << left << ", " << right << ") clear of \"" << t.text
            << "\" at [" << t.x << ", " << t.x + WidthOf(t) << ")";
      }
      for (const DrawLine& l : page.lines) {
        if (l.x1 != l.x2 || std::max(l.y1, l.y2) <= top || std::min(l.y1, l.y2) >= bottom) continue;
        EXPECT_TRUE(l.x1 <= left || l.x1 >= right) << "expected the amount [" << left << ", "
                                                   << right << ") clear of the rule at x " << l.x1;
      }
    }
  }
}

// Amounts that fit the narrower pictures the order had before, and numbers
// of the line that fit the positions their columns hold, stay exactly where
// those pictures put them (within a thousandth: the blanks before a
// number round as a whole), but for discounts and tax: their column ended so
// near the band's right rule that the widest amount needed it moved left.
TEST(PurchaseOrderLayoutTest, OrdinaryAmountsKeepTheirPlaces) {
  struct Case {
    const char* amount;
    const char* value;
    const char* shown;
    int x;      // where the narrower picture drew it
    int moved;  // how far it moves now
  } const kCases[] = {
      // clang-format off
      {"LOC:PCIOTOTAL", "0.5", "0.50", 7849, 0},
      {"LOC:PCIOTOTAL", "987654.32", "987,654.32", 7509, 0},
      {"LOC:TOTAL", "0.5", "0.50", 7478, 0},
      {"LOC:TOTAL", "987654.32", "987,654.32", 7292, 0},
      {"LOC:DESCUENTOSTOTAL", "0.5", "0.50", 7706, -177},
      {"LOC:DESCUENTOSTOTAL", "987654.32", "987,654.32", 7521, -177},
      {"LOC:TOTALIVA", "0.5", "0.50", 7706, -177},
      {"LOC:TOTALIVA", "987654.32", "987,654.32", 7521, -177},
      {"LOC:TOTALAPAGAR", "0.5", "0.50", 7486, 0},
      {"LOC:TOTALAPAGAR", "987654.32", "987,654.32", 7278, 0},
      {"OCPI:Q_OC", "12", "12.00", 4383, 0},
      {"OCPI:Q_OC", "9999999.99", "9,999,999.99", 4167, 0},
      {"OCP:QT_RECIBIDA", "4", "4.00", 5163, 0},
      {"OCP:QT_RECIBIDA", "98765.43", "98,765.43", 5008, 0},
      {"IPF:TASA", "19", "19.00", 5872, 0},
      {"IPF:TASA", "999.99", "999.99", 5841, 0},
      {"OCP:PORC_DSCTO", "5", "5.0", 6281, 0},
      {"OCP:PORC_DSCTO", "99.9", "99.9", 6250, 0},
      {"OCPI:PCIO_UNT", "1500", "1,500.00", 6625, 0},
      {"OCPI:PCIO_UNT", "99999999.99", "99,999,999.99", 6471, 0},
      // clang-format on
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.amount) + " = " + c.value);
    OrderRun r;
    r.order[c.amount] = c.value;
    r.PrintOrder("OC-1", 1, 0);
    r.engine.EndReport();
    ASSERT_EQ(r.out.pages.size(), 1u);
    const auto found = FindAll(r.out.pages[0], c.shown);
    ASSERT_EQ(found.size(), 1u) << "expected " << c.shown << " printed once";
    EXPECT_NEAR(found[0]->x, c.x + c.moved, 1) << "expected " << c.shown << " at " << c.x + c.moved;
  }
}

// An order of `lines` numbered lines ("L001", ...) with its totals, after
// which the next order "OC-2" starts with one line.
void PrintNumberedOrder(OrderRun& r, int lines) {
  r.order["OCP:CNSOCP"] = "1";
  r.order["OCP:NRO_OC"] = "OC-1";
  r.order["LOC:RAZONSOCIALPRO"] = "Proveedor Uno";
  for (int i = 1; i <= lines; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "L%03d", i);
    r.order["OCPI:ARTICULO"] = item;  // the item column is too narrow for a bold "L001"
    r.engine.PrintBand(eoc01::kLineBand);
  }
  r.engine.PrintBand(eoc01::kTotalsBand);
}

// Per page, the marks of what it holds, top to bottom: line items, the
// totals ("T"), the footer ("F"), an order header ("H <number>") and a
// continuation line ("C <number> <supplier>").
std::vector<std::string> PageContents(const PageDrawing& page) {
  std::vector<std::pair<int, std::string>> marks;
  const DrawText* supplier_caption = nullptr;
  for (const DrawText& t : page.texts) {
    if (t.text.size() == 4 && t.text[0] == 'L') marks.emplace_back(t.y, t.text);
    if (t.text == "SubTotal de la Orden.......") marks.emplace_back(t.y, "T");
    if (t.text == "Observaciones :") marks.emplace_back(t.y, "F");
    if (t.text == "Proveedor :") supplier_caption = &t;
  }
  for (const DrawText& t : page.texts) {
    if (t.text != "Orden de Compra Nro.:") continue;
    std::string number, supplier;
    bool continued = false;
    for (const DrawText& u : page.texts) {
      if (std::abs(u.y - t.y) > 20) continue;
      if (u.text.rfind("OC-", 0) == 0) number = u.text;
      if (u.text == "(continuaci\363n)") continued = true;
      if (supplier_caption && u.text.rfind("Proveedor ", 0) == 0 && &u != supplier_caption)
        supplier = u.text;
    }
    marks.emplace_back(t.y, (continued ? "C " : "H ") + number + (continued ? " " + supplier : ""));
  }
  std::stable_sort(marks.begin(), marks.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(marks.size());
  for (auto& m : marks) out.push_back(m.second);
  return out;
}

// Every line of an order appears once, in order, in both orientations, and
// nothing is drawn below the page's bottom edge.
TEST(PurchaseOrderLayoutTest, EveryLineOnSomePageInBothOrientations) {
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    OrderRun r;
    r.engine.SetProperty(0, host::kPropLandscape, landscape ? "1" : "0");
    PrintNumberedOrder(r, 30);
    r.engine.EndReport();
    std::vector<std::string> items;
    int totals = 0, footers = 0;
    for (const PageDrawing& page : r.out.pages) {
      EXPECT_EQ(page.height, landscape ? 8500 : 11000);
      for (const DrawText& t : page.texts)
        EXPECT_LE(t.y + HeightOf(t), page.height)
            << "expected \"" << t.text << "\" above the page's bottom edge";
      for (const DrawLine& l : page.lines)
        EXPECT_LE(std::max(l.y1, l.y2), page.height) << "expected every rule inside the page";
      for (const std::string& m : PageContents(page)) {
        if (m[0] == 'L') items.push_back(m);
        totals += m == "T";
        footers += m == "F";
      }
    }
    ASSERT_EQ(items.size(), 30u) << "expected all 30 lines printed";
    for (int i = 0; i < 30; ++i) {
      char item[8];
      std::snprintf(item, sizeof item, "L%03d", i + 1);
      EXPECT_EQ(items[static_cast<std::size_t>(i)], item) << "expected the lines in order";
    }
    EXPECT_EQ(totals, 1) << "expected the totals once";
    EXPECT_EQ(footers, 1) << "expected the footer once";
  }
}

// A page where an order goes on says which order and supplier it continues;
// the totals never start a page without the order's last line.
TEST(PurchaseOrderLayoutTest, ContinuationPagesAndTotalsKeptWithTheirLine) {
  struct Case {
    const char* name;
    int lines;
    bool next_order;  // another order follows
    std::vector<std::vector<std::string>> pages;
  };
  const std::string kCont = "C OC-1 Proveedor Uno";
  // clang-format off
  const Case kCases[] = {
      {"one_page_no_continuation", 3, false, {{"H OC-1", "L001", "L002", "L003", "T", "F"}}},
      {"totals_take_the_last_line", 12, false,
       {{"H OC-1", "L001", "L002", "L003", "L004", "L005", "L006", "L007", "L008", "L009", "L010", "L011"},
        {kCont, "L012", "T", "F"}}},
      {"lines_go_on", 14, false,
       {{"H OC-1", "L001", "L002", "L003", "L004", "L005", "L006", "L007", "L008", "L009", "L010", "L011", "L012", "L013"},
        {kCont, "L014", "T", "F"}}},
      {"footer_alone_names_its_order_not_the_next", 10, true,
       {{"H OC-1", "L001", "L002", "L003", "L004", "L005", "L006", "L007", "L008", "L009", "L010", "T"},
        {kCont, "F", "H OC-2", "L001", "T", "F"}}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OrderRun r;
    PrintNumberedOrder(r, c.lines);
    if (c.next_order) {
      r.order["OCP:CNSOCP"] = "2";
      r.order["OCP:NRO_OC"] = "OC-2";
      r.order["LOC:RAZONSOCIALPRO"] = "Proveedor Dos";
      r.order["OCPI:ARTICULO"] = "L001";
      r.engine.PrintBand(eoc01::kLineBand);
      r.engine.PrintBand(eoc01::kTotalsBand);
    }
    r.engine.EndReport();
    std::vector<std::vector<std::string>> got;
    for (const PageDrawing& page : r.out.pages) got.push_back(PageContents(page));
    EXPECT_EQ(got, c.pages);
  }
}

}  // namespace
}  // namespace eoc::platform

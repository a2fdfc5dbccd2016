// The band engine on the purchase-order layout itself: where its bands
// land, how orders share pages, what never prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "eoc/report.h"
#include "eoc/types.h"
#include "eoc01/layout/report_layout.h"
#include "platform/report/band_engine.h"
#include "platform/report/font_metrics.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::platform {
namespace {

using eoc01::kPurchaseOrderReport;

class Pages : public PageSink {
 public:
  void PageFinished(const PageDrawing& page, int) override { pages.push_back(page); }
  std::vector<PageDrawing> pages;
};

// Every value held as text: number and date pictures read it as a number.
struct Order {
  std::array<host::Text<256>, eoc01::kBoundValueCount> values{};
  std::vector<host::BoundValue> bound;
  Order() {
    for (int i = 0; i < eoc01::kBoundValueCount; ++i)
      bound.push_back({eoc01::kBoundValueNames[i], host::ValueKind::kText,
                       &values[static_cast<std::size_t>(i)], 256});
  }
  host::Text<256>& operator[](std::string_view name) {
    for (int i = 0; i < eoc01::kBoundValueCount; ++i)
      if (name == eoc01::kBoundValueNames[i]) return values[static_cast<std::size_t>(i)];
    ADD_FAILURE() << "no bound value " << name;
    return values[0];
  }
};

struct OrderRun {
  Order order;
  BandEngine engine{kPurchaseOrderReport, order.bound};
  Pages out;
  OrderRun() { engine.SetSink(&out); }
  // One order with `lines` line bands, its totals and `imputations` imputation bands.
  void PrintOrder(const char* key, int lines, int imputations) {
    order["OCP:CNSOCP"] = key;
    for (int i = 0; i < lines; ++i) engine.PrintBand(eoc01::kLineBand);
    engine.PrintBand(eoc01::kTotalsBand);
    for (int i = 0; i < imputations; ++i) engine.PrintBand(eoc01::kImputationBand);
  }
};

std::vector<const DrawText*> FindAll(const PageDrawing& page, std::string_view text) {
  std::vector<const DrawText*> found;
  for (const DrawText& t : page.texts)
    if (t.text == text) found.push_back(&t);
  return found;
}

TEST(PurchaseOrderLayoutTest, IsAddressedByNumberUpTo135) {
  OrderRun r;
  EXPECT_EQ(r.engine.LastControl(), 135);
  EXPECT_EQ(r.engine.Control(119)->kind, host::Kind::kGroupFooter);
}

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
  for (const host::ControlDecl& c : kPurchaseOrderReport.controls)
    if (c.hidden && c.bound >= 0) hidden_bound.push_back(c.bound);
  EXPECT_EQ(hidden_bound.size(), 16u);  // 2, 14, 15, 30, 33, 54, 56, 57, 77, 89, 107, 115-118, 129
  for (int b : hidden_bound) r.order.values[static_cast<std::size_t>(b)] = "ZZZZZZZZ";
  r.PrintOrder("OC-1", 2, 2);
  r.engine.EndReport();
  const char* const kHiddenTexts[] = {"Sistema - Talverin", "Ref - Zorat:RptOCP", "Moneda",
                                      "Bodega:", "IMPUESTOS"};
  ASSERT_EQ(r.out.pages.size(), 1u);
  for (const DrawText& t : r.out.pages[0].texts) {
    EXPECT_EQ(t.text.find("ZZ"), std::string::npos) << t.text << " at " << t.x << "," << t.y;
    for (const char* hidden : kHiddenTexts) EXPECT_NE(t.text, hidden);
  }
}

TEST(PurchaseOrderLayoutTest, OneFontForEveryNumber) {
  OrderRun r;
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

// Every amount the order shows holds 999,999,999,999.99: printed in full,
// inside the page, crossing no rule of its band and touching no other text.
TEST(PurchaseOrderLayoutTest, EveryAmountShowsTheLargestValue) {
  const char* const kAmounts[] = {"LOC:PCIOTOTAL", "LOC:TOTAL", "LOC:DESCUENTOSTOTAL",
                                  "LOC:TOTALIVA", "LOC:TOTALAPAGAR"};
  const std::string kLargest = "999,999,999,999.99";
  for (const char* amount : kAmounts) {
    SCOPED_TRACE(amount);
    OrderRun r;
    FillOrdinaryValues(r.order);
    r.order[amount] = "999999999999.99";
    r.PrintOrder("OC-1", 1, 0);
    r.engine.EndReport();
    ASSERT_EQ(r.out.pages.size(), 1u);
    const PageDrawing& page = r.out.pages[0];
    const auto found = FindAll(page, kLargest);
    ASSERT_EQ(found.size(), 1u) << "expected the amount printed once in full as " << kLargest;
    const DrawText& a = *found[0];
    const int left = a.x, right = a.x + WidthOf(a), top = a.y, bottom = a.y + HeightOf(a);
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
      EXPECT_TRUE(l.x1 <= left || l.x1 >= right) << "expected the amount [" << left << ", " << right
                                                 << ") clear of the rule at x " << l.x1;
    }
  }
}

// Amounts that fit the narrower pictures the order had before stay exactly
// where those pictures put them (within a thousandth: the blanks before a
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

}  // namespace
}  // namespace eoc::platform

// The documents of a per-order print: which orders share one, by which
// range criteria each is selected, and the file names made of order numbers.
#include "platform/per_order/plan.h"

#include <gtest/gtest.h>

#include <utility>

namespace eoc::platform {
namespace {

// An order with the given number and key; the other columns blank but usable.
ListedOrder Order(const std::string& number, const std::string& key, std::string supplier = "P1") {
  ListedOrder o;
  o.number = number;
  o.key = key;
  // Values in the order of the distinguishing columns: number, key, supplier, then the rest.
  o.values = {number, key, std::move(supplier)};
  o.values.resize(15, "");
  o.usable.assign(15, true);
  return o;
}

std::string Criteria(const PlannedDocument& d) {
  std::string out;
  for (const RangeCriterion& c : d.criteria)
    out += c.column + "=" + c.from + (c.from == c.to ? ";" : "!;");
  return out;
}

TEST(PlanDocumentsTest, EachOrderIsSelectedAloneWhereSomeColumnTellsItApart) {
  std::vector<ListedOrder> orders = {Order("OC-1", "K1"), Order("OC-2", "K2"), Order("OC-2", "K3"),
                                     Order("OC-3", "K4")};
  const std::vector<PlannedDocument> docs = PlanDocuments(orders);
  ASSERT_EQ(docs.size(), 4u);
  EXPECT_EQ(Criteria(docs[0]), "OCP.NRO_OC=OC-1;");
  EXPECT_EQ(Criteria(docs[1]), "OCP.NRO_OC=OC-2;OCP.CNSOCP=K2;");
  EXPECT_EQ(Criteria(docs[2]), "OCP.NRO_OC=OC-2;OCP.CNSOCP=K3;");
  // The same number twice: unique file names, in listing order.
  EXPECT_EQ(docs[1].file_stem, "OC-2");
  EXPECT_EQ(docs[2].file_stem, "OC-2-2");
  for (std::size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(docs[i].orders, std::vector<int>{static_cast<int>(i)});
    EXPECT_TRUE(docs[i].problem.empty());
  }
}

TEST(PlanDocumentsTest, OrdersNoCriteriaTellApartShareOneDocument) {
  // Keys longer than a range bound (20 characters) cannot be used.
  std::vector<ListedOrder> orders = {
      Order("OC-7", "OCP-01-01-0000007-PRIMERA"), Order("OC-7", "OCP-01-01-0000007-SEGUNDA"),
      Order("OC-7", "OCP-01-01-0000007-TERCERA", "P2"), Order("", "")};
  for (ListedOrder& o : orders) o.usable[1] = o.key.size() <= 20;
  // The last order has no value that a bound can hold.
  orders[3].usable.assign(15, false);
  const std::vector<PlannedDocument> docs = PlanDocuments(orders);
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[0].orders, (std::vector<int>{0, 1}));
  EXPECT_EQ(Criteria(docs[0]), "OCP.NRO_OC=OC-7;OCP.IDTERCERO=P1;");
  EXPECT_EQ(docs[1].orders, std::vector<int>{2});
  EXPECT_EQ(Criteria(docs[1]), "OCP.NRO_OC=OC-7;OCP.IDTERCERO=P2;");
  EXPECT_EQ(DocumentNumbers(docs[0], orders), "OC-7, OC-7");
  EXPECT_EQ(docs[2].orders, std::vector<int>{3});
  EXPECT_FALSE(docs[2].problem.empty());
  EXPECT_TRUE(docs[2].criteria.empty());
}

// Every document's name is its own also where the file system ignores
// case, and the manifests' names are never a document's.
TEST(PlanDocumentsTest, NamesDifferOtherwiseThanInCaseAndNeverTakeTheManifests) {
  std::vector<ListedOrder> orders = {Order("MANIFEST.CSV", "K1"), Order("OC-1", "K2"),
                                     Order("manifest.json", "K3"), Order("oc-1", "K4"),
                                     Order("oc-1-2", "K5")};
  const std::vector<PlannedDocument> docs = PlanDocuments(orders);
  ASSERT_EQ(docs.size(), 5u);
  const char* expected[] = {"MANIFEST.CSV-2", "OC-1", "manifest.json-2", "oc-1-2", "oc-1-2-2"};
  for (std::size_t i = 0; i < docs.size(); ++i)
    EXPECT_EQ(docs[i].file_stem, expected[i]) << "order " << orders[i].number;
}

TEST(FileSafeNameTest, KeepsPlainNamesAndMakesTheRestSafe) {
  struct Case {
    const char* name;
    std::string number, stem;
  } cases[] = {
      {"plain", "OC-0000001", "OC-0000001"},
      {"slash and blanks", "OC/2024 01", "OC_2024_01"},
      {"parent folder", "..", "_._"},
      {"hidden", ".oculta", "_.oculta"},
      {"empty", "", "_"},
      {"accent (UTF-8 bytes)", "Ñ1", "__1"},
      {"long", std::string(100, 'A'), std::string(80, 'A')},
      {"long, cut at a point", std::string(79, 'A') + ".B", std::string(79, 'A') + "_"},
      {"an option's dash", "-rf", "_-rf"},
      {"two dashes", "--help", "_--help"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileSafeName(c.number), c.stem) << c.name;
}

}  // namespace
}  // namespace eoc::platform

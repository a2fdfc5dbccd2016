// The generator on both databases: the same seed gives the same rows, every
// row it counts is there, and the awkward cases the print must survive are
// in the data.
#include "tools/demo/generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eoc/records.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "tools/demo/contents.h"

namespace eoc::demo {
namespace {

using test::TestDatabase;

// Flattens a result into text that can be compared: each cell ends with '|' and each row with a
// newline, so a row of 01 and NULL gives "01|<null>|". NULL is spelled out to differ from empty
// text. A query without rows gives empty text; a failed one does too, but also marks the test
// failed.
std::string QueryText(platform::Connection& db, const std::string& sql) {
  std::unique_ptr<platform::Statement> st;
  platform::Status s = db.Query(sql, st);
  EOC_EXPECT_OK(s) << sql;
  std::string out;
  if (!s.ok()) return out;
  while (st->Step()) {
    for (int c = 0; c < st->ColumnCount(); ++c) {
      out += st->IsNull(c) ? "<null>" : std::string(st->ColumnText(c));
      out += '|';
    }
    out += '\n';
  }
  // The loop ends on an error as well as after the last row, so a result cut short is caught here.
  EOC_EXPECT_OK(st->status()) << sql;
  return out;
}

// Reads the first cell of the first row: stol takes 60 from "60|" and stops at the bar. No rows or
// a failed query give -1, which no count can be. A NULL in that cell would make stol throw, so the
// queries passed here must yield a number.
long QueryNumber(platform::Connection& db, const std::string& sql) {
  const std::string text = QueryText(db, sql);
  return text.empty() ? -1 : std::stol(text);
}

// Every table's rows in a fixed order.
std::string Dump(platform::Connection& db) {
  std::string out;
  for (const host::TableDecl* t : host::AllTables()) {
    // Sorts by every column position, "1, 2, 3" for a table of three fields, so the text depends
    // on the rows alone and not on the order in which the database returns them. Rows that tie on
    // all columns are equal, so their order does not show.
    std::string order;
    for (std::size_t i = 1; i <= t->fields.size(); ++i) {
      order += (i > 1 ? ", " : "") + std::to_string(i);
    }
    out += std::string("== ") + t->label + "\n" +
           QueryText(db, std::string("SELECT * FROM ") + t->label + " ORDER BY " + order);
  }
  return out;
}

// Agrees with DemoSummary::rows only if the tables were empty before Fill(), since it counts
// whatever they hold.
long AllRows(platform::Connection& db) {
  long rows = 0;
  for (const host::TableDecl* t : host::AllTables()) {
    rows += QueryNumber(db, std::string("SELECT COUNT(*) FROM ") + t->label);
  }
  return rows;
}

// A failure is recorded but does not stop the test; the summary then comes back with its zeros,
// because the generator fills it only on success.
DemoSummary Fill(TestDatabase& db, long orders, std::uint64_t seed, bool full_texts = false) {
  DemoSummary summary;
  DemoOptions options;
  options.orders = orders;
  options.seed = seed;
  options.full_texts = full_texts;
  platform::Status s = FillDemoDatabase(db.connection(), options, &summary);
  EOC_EXPECT_OK(s);
  return summary;
}

// The base class supplies db() and the parameter; tests that need more databases build them from
// GetParam(), so that all those compared are of the same kind.
class DemoTest : public test::OnEachDatabase {};

TEST_P(DemoTest, SameSeedSameRowsAndEveryRowWritten) {
  // 1 order leaves every multi-row insert partial; 300 orders cross full
  // batches and transaction boundaries.
  for (long orders : {1L, 300L}) {
    SCOPED_TRACE(orders);
    // a and b share seed 7 and must match; c takes seed 8 and must differ. Without c, a generator
    // that ignored its seed would pass.
    TestDatabase a(GetParam()), b(GetParam()), c(GetParam());
    ASSERT_TRUE(a.ok() && b.ok() && c.ok()) << a.error() << b.error() << c.error();
    const DemoSummary sa = Fill(a, orders, 7);
    Fill(b, orders, 7);
    Fill(c, orders, 8);
    EXPECT_EQ(AllRows(a.connection()), sa.rows);
    EXPECT_EQ(QueryNumber(a.connection(), "SELECT COUNT(*) FROM OCP"), orders);
    const std::string dump = Dump(a.connection());
    EXPECT_EQ(dump, Dump(b.connection()));
    EXPECT_NE(dump, Dump(c.connection()));
  }
}

// The groups of orders told after the demo is made hold every order once,
// and on both databases read the same.
TEST_P(DemoTest, OrderGroupsHoldEveryOrderOnce) {
  Fill(db(), 60, 1);
  std::vector<OrderGroup> groups;
  const platform::Status s = ReadOrderGroups(db().connection(), groups);
  EOC_ASSERT_OK(s);
  long orders = 0, state_one = 0;
  // Tells that the demo's own group turned up. If it were missing, the strict comparison inside
  // the loop would be skipped and nothing else would report it.
  bool home = false;
  for (const OrderGroup& g : groups) {
    SCOPED_TRACE(g.company + "/" + g.warehouse);
    orders += g.orders;
    state_one += g.state_one;
    // Each count covers a subset of the one before: a group of 20 orders may hold 8 in state 1 and
    // 5 of those printable, but not the reverse.
    EXPECT_LE(g.printable, g.state_one);
    EXPECT_LE(g.state_one, g.orders);
    if (g.company == kDemoCompany && g.warehouse == kDemoWarehouse) {
      home = true;
      // The demo's own orders hold one in state 1 without lines.
      EXPECT_LT(g.printable, g.state_one) << "an order without lines is not counted as printed";
    }
  }
  EXPECT_TRUE(home) << "the demo's company and warehouse are among the groups";
  // Grouping must neither lose an order nor count one twice, so the groups add up to the 60 that
  // were asked for.
  EXPECT_EQ(orders, 60);
  // A plain WHERE count checks the query's conditional sum by another route.
  EXPECT_EQ(state_one,
            QueryNumber(db().connection(), "SELECT COUNT(*) FROM OCP WHERE TRAMITE = '1'"));
}

TEST_P(DemoTest, AwkwardCasesArePresent) {
  Fill(db(), 60, 1);
  struct Case {
    const char* name;
    const char* sql;  // a count that must be positive
  };
  // Each query returns one number that is positive only when the case is present. Exact conditions
  // become 1 or 0 through CASE. Where two are needed, 1 is subtracted: three companies give 2, a
  // single one gives 0 and fails. The product for quoted keys is positive only if both of its
  // counts are. In SQL text '' inside a literal stands for one quote, so '%''%' finds values that
  // hold a quote.
  const Case kCases[] = {
      {"demo company and warehouse have orders in tramit state 1",
       "SELECT COUNT(*) FROM OCP WHERE COMPANIA = '01' AND BODEGA = '01' AND TRAMITE = '1'"},
      {"tramit states 1, 2 and 3 in the demo warehouse",
       "SELECT CASE WHEN COUNT(DISTINCT TRAMITE) = 3 THEN 1 ELSE 0 END FROM OCP "
       "WHERE COMPANIA = '01' AND BODEGA = '01'"},
      {"statuses 0 to 3", "SELECT CASE WHEN COUNT(DISTINCT ESTADO) = 4 THEN 1 ELSE 0 END FROM OCP"},
      {"origins requisition, quotation and other",
       "SELECT CASE WHEN COUNT(DISTINCT ORIGEN) = 3 THEN 1 ELSE 0 END FROM OCP"},
      {"two or more companies with orders", "SELECT COUNT(DISTINCT COMPANIA) - 1 FROM OCP"},
      {"supplier without a row",
       "SELECT COUNT(*) FROM OCP WHERE IDTERCERO NOT IN (SELECT IDTERCERO FROM PRO)"},
      {"buyer without a row",
       "SELECT COUNT(*) FROM OCP WHERE COMPRADOR NOT IN (SELECT CODIGO FROM FUN)"},
      {"annex without a row", "SELECT COUNT(*) FROM OCP WHERE ANX2 NOT IN (SELECT ANEXO FROM ANX)"},
      {"article without a row",
       "SELECT COUNT(*) FROM OCPI WHERE ARTICULO NOT IN (SELECT ARTICULO FROM ART)"},
      {"unit without a row for the order's company and warehouse",
       "SELECT COUNT(*) FROM OCPI I JOIN OCP O ON O.CNSOCP = I.CNSOCP WHERE NOT EXISTS "
       "(SELECT 1 FROM UNC U WHERE U.COMPANIA = O.COMPANIA AND U.BODEGA = O.BODEGA "
       "AND U.UNDCIAL = I.UNDCIAL)"},
      {"article whose tax imputation has no rate",
       "SELECT COUNT(*) FROM OCPI I JOIN ART A ON A.ARTICULO = I.ARTICULO "
       "WHERE A.IMPUTACION NOT IN (SELECT IMPUTACION FROM IPF)"},
      {"requisition without lines",
       "SELECT COUNT(*) FROM RQU R WHERE NOT EXISTS (SELECT 1 FROM RQUI L WHERE L.CNSRQU = "
       "R.CNSRQU)"},
      {"order without lines",
       "SELECT COUNT(*) FROM OCP O WHERE NOT EXISTS (SELECT 1 FROM OCPI L WHERE L.CNSOCP = "
       "O.CNSOCP)"},
      {"quotation chain reaching a requisition with lines",
       "SELECT COUNT(*) FROM OCPI I JOIN CTZ C ON C.CNSCTZ = I.CNSORIGEN JOIN CTZI Q ON "
       "Q.CNSCTZ = C.CNSCTZ JOIN RQUI R ON R.CNSRQU = Q.CNSRQU"},
      {"quotation-origin line naming no quotation",
       "SELECT COUNT(*) FROM OCPI I JOIN OCP O ON O.CNSOCP = I.CNSOCP WHERE O.ORIGEN = '' AND "
       "I.CNSORIGEN NOT IN (SELECT CNSCTZ FROM CTZ)"},
      {"single quotes in order, supplier and article keys",
       "SELECT (SELECT COUNT(*) FROM OCP WHERE CNSOCP LIKE '%''%' AND IDTERCERO LIKE '%''%') * "
       "(SELECT COUNT(*) FROM OCPI WHERE ARTICULO LIKE '%''%')"},
      {"tax rates 19, 5 and 0 in two companies",
       "SELECT CASE WHEN COUNT(DISTINCT COMPANIA) >= 2 THEN 1 ELSE 0 END FROM IPF WHERE "
       "TASA = 19 AND COMPANIA IN (SELECT COMPANIA FROM IPF WHERE TASA = 5) "
       "AND COMPANIA IN (SELECT COMPANIA FROM IPF WHERE TASA = 0)"},
      {"one tax code with two rates",
       "SELECT COUNT(*) - 1 FROM (SELECT DISTINCT TASA FROM IPF "
       "WHERE IMPUTACION = 'IVA16') T"},
      {"supplier name beyond 60 characters",
       "SELECT COUNT(*) FROM PRO WHERE LENGTH(RAZONSOCIAL) > 60"},
      {"address beyond 160 characters", "SELECT COUNT(*) FROM PRO WHERE LENGTH(DIRECCION) > 160"},
      {"annex text beyond 255 characters", "SELECT COUNT(*) FROM ANX WHERE LENGTH(TEXTO) > 255"},
      {"unit text beyond 3 characters", "SELECT COUNT(*) FROM UNC WHERE LENGTH(UNIDAD) > 3"},
      {"line description long enough to wrap",
       "SELECT COUNT(*) FROM OCPI WHERE LENGTH(DESCRIPCION) > 120"},
      {"order with enough lines for several pages",
       "SELECT COUNT(*) FROM (SELECT CNSOCP FROM OCPI GROUP BY CNSOCP HAVING COUNT(*) >= 20) T"},
      {"discounts", "SELECT COUNT(*) FROM OCP WHERE PORC_DSCTO > 0"},
      {"cost imputation without a row",
       "SELECT COUNT(*) FROM OCPC WHERE IMPUTACION NOT IN (SELECT IMPUTACION FROM IPF)"},
      {"company whose city has no row",
       "SELECT COUNT(*) FROM EPR WHERE MUNICIPIO NOT IN (SELECT CODIGO FROM CIU)"},
      {"accented names kept exactly",
       "SELECT COUNT(*) FROM EPR WHERE NOMBRE = 'Compañía Cafetera del Quindío Ltda.'"},
  };
  // EXPECT and not ASSERT, so that one run names all the missing cases.
  for (const Case& c : kCases) {
    EXPECT_GT(QueryNumber(db().connection(), c.sql), 0) << c.name;
  }
}

// With full texts every descriptive field holds as many characters as its
// column (one fewer where the cut fell on a blank), the same for the same
// seed; keys and codes stay as they are.
TEST_P(DemoTest, FullTextsFillDescriptiveFieldsToTheirWidth) {
  // again repeats the full-text fill of db() to check that it is reproducible; plain uses the same
  // seed without full texts, so a difference in keys can come only from the filling.
  TestDatabase plain(GetParam()), again(GetParam());
  ASSERT_TRUE(plain.ok() && again.ok()) << plain.error() << again.error();
  Fill(db(), 40, 5, true);
  Fill(again, 40, 5, true);
  Fill(plain, 40, 5);
  EXPECT_EQ(Dump(db().connection()), Dump(again.connection()));
  struct Column {
    const host::TableDecl& table;
    const char* field;
  };
  const Column kFilled[] = {
      {host::kProDecl, "RAZONSOCIAL"},   {host::kProDecl, "DIRECCION"},
      {host::kProDecl, "TELEFONOS"},     {host::kAnxDecl, "TEXTO"},
      {host::kOcpDecl, "OBSERVACIONES"}, {host::kOcpiDecl, "DESCRIPCION"},
      {host::kEprDecl, "DIRECCION"},     {host::kCiuDecl, "NOMBRE"},
  };
  for (const Column& c : kFilled) {
    // Stays -1 when the table declares no field of that name, so a misspelt entry in kFilled stops
    // at the assertion below instead of passing.
    long width = -1;
    // The declared size is one more than the characters the column holds: a size of 81 gives a
    // width of 80.
    for (const host::FieldDecl& f : c.table.fields)
      if (std::string_view(f.name) == c.field) width = static_cast<long>(f.size) - 1;
    ASSERT_GT(width, 0) << c.table.label << "." << c.field;
    // The tail shared by both queries; its second closing parenthesis matches the one opened by
    // "SELECT MIN(" or "SELECT MAX(".
    const std::string length = std::string("LENGTH(") + c.field + ")) FROM " + c.table.label;
    // Checking the shortest value covers every row: for a width of 80 the minimum must be at least
    // 79 and, with the next check, the maximum at most 80.
    EXPECT_GE(QueryNumber(db().connection(), "SELECT MIN(" + length), width - 1)
        << c.table.label << "." << c.field << " should be filled to its " << width << " characters";
    EXPECT_LE(QueryNumber(db().connection(), "SELECT MAX(" + length), width)
        << c.table.label << "." << c.field;
  }
  // Supplier ids are drawn from the same random sequence as other data, so equal keys also show
  // that filling texts does not shift that sequence. The ORDER BY makes the two results comparable
  // as text.
  const char* kKeys[] = {"SELECT NRO_OC, IDTERCERO, ANX2, COMPRADOR FROM OCP ORDER BY 1",
                         "SELECT CNSOCP, ITEM_OC, ARTICULO, CCOSTO FROM OCPI ORDER BY 1, 2"};
  for (const char* sql : kKeys)
    EXPECT_EQ(QueryText(db().connection(), sql), QueryText(plain.connection(), sql))
        << "full texts changed keys: " << sql;
}

// Runs the suite's TEST_P bodies for each database; they have no parameter without it.
EOC_ON_EACH_DATABASE(DemoTest);

}  // namespace
}  // namespace eoc::demo

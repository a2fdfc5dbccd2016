// One order at a time through a run opened on each database: the totals of
// the order, what is reported in GLO.QTX, the values the lookups leave for
// the report, and the header data of the selection.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "eoc/globals.h"
#include "eoc/host_api/host.h"
#include "eoc01/run/procedure.h"
#include "eoc01/testing/run_fixture.h"

namespace eoc01 {
namespace {

namespace host = eoc::host;

// Prints orders through a run on each database and compares what they leave behind: working
// values, record buffers, the keys in GLO.QTX and the statements sent. SetUp stores the shared
// rows, a test adds its own orders with AddOrder, and the run prints them by key. Except in the
// header test, one run prints all the orders of a test, so what one order leaves is still there
// when the next starts and PrintOrder has to reset it. GLO.QTX also outlives an order, so the
// tests that compare it case by case empty it before each print.
class PrintOrderTest : public eoc::test::OnEachDatabase {
 protected:
  void SetUp() override {
    OnEachDatabase::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the inserts
    // below would run with the test already skipped.
    if (IsSkipped()) return;
    test::ResetHostGlobals();
    eoc::platform::InstallUi(eoc::platform::MakeUnattendedUi(test::QuietAnswers()));
    test::InsertOrders(db());
    // Articles at 0 %, 4 %, -5 %, and one whose imputation has no rate row.
    db().Exec(
        "INSERT INTO ART (ARTICULO, IMPUTACION) VALUES ('A0', 'IVA0'), ('A4', 'IVA4'),"
        " ('AN', 'IVAN'), ('AX', 'SINFILA');"
        "INSERT INTO IPF (COMPANIA, IMPUTACION, DESCRIPCION, TASA) VALUES"
        " ('C1', 'IVA0', 'Exento', 0), ('C1', 'IVA4', 'IVA reducido', 4),"
        " ('C1', 'IVAN', 'Negativo', -5);"
        "INSERT INTO UNC (COMPANIA, BODEGA, UNIDAD, UNDCIAL) VALUES ('C1', 'B1', 'UNIDADES', 'U2');"
        "INSERT INTO RQU (CNSRQU, COMPANIA, BODEGA, NRO_RQU) VALUES ('R2', 'C1', 'B1', 'RQ-2')");
  }

  // An order of C1/B1 without origin chain, with its lines
  // (article, quantity, unit price, unit).
  struct Line {
    const char* article;
    double quantity;
    double price;
    // U1 has a row in UNC whose text is UND, so a line that names no unit still finds one.
    const char* unit = "U1";
  };
  // The default origin X is neither "1" nor empty, so PrintOrder runs neither the requisition nor
  // the quotation chain and reads just the annex. With "1", origin_key names a requisition; with
  // "", a quotation. The delivery party is P2 in each order added here.
  void AddOrder(const std::string& key, double percent, const char* status,
                const std::vector<Line>& lines, const char* origin = "X",
                const char* origin_key = "", const char* supplier = "P1") {
    db().Exec(
        "INSERT INTO OCP (CNSOCP, COMPANIA, BODEGA, NRO_OC, IDTERCERO, ESTADO, DESPACHAR,"
        " TRAMITE, COMPRADOR, ANX2, PORC_DSCTO, ORIGEN) VALUES ('" +
        key + "', 'C1', 'B1', '1', '" + supplier + "', '" + status + "', 'P2', '1', 'F1', 'A1', " +
        std::to_string(percent) + ", '" + origin + "')");
    // Items are numbered from 1 in the order of the vector, and all lines of the order share one
    // origin key.
    int item = 0;
    for (const Line& l : lines) {
      db().Exec(
          "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, Q_OC, UNDCIAL, PCIO_UNT, CNSORIGEN)"
          " VALUES ('" +
          key + "', '" + std::to_string(++item) + "', '" + l.article + "', " +
          std::to_string(l.quantity) + ", '" + l.unit + "', " + std::to_string(l.price) + ", '" +
          origin_key + "')");
    }
  }

  // The keys are copied into strings while the lock is held, so the result stays valid after
  // GLO.QTX is emptied or filled again.
  static std::vector<std::string> Printed() {
    std::vector<std::string> out;
    host::GlobalsLock lock;
    for (const host::QtxEntry& e : host::GLO.QTX.Snapshot()) out.emplace_back(e.CNSOCP.view());
    return out;
  }
};

// Checks the sums PrintOrder builds line by line, their rounding, and the early return of an order
// without lines.
TEST_P(PrintOrderTest, TotalsOfAnOrder) {
  struct Case {
    const char* name;
    double percent;
    std::vector<Line> lines;
    const char* rounding;
    // tax_total is TOTALIVA, which the rounding changes; tax_sum is IVAACUM, which it leaves
    // alone. last_discount is the discount of the last line, not a sum.
    double total, discounts_total, tax_total, to_pay, tax_sum, last_discount;
    int lines_read;
  };
  // With 10 % on lines of 100 and 50 the discounts are 10 and 5, so 15 in all, 135 to pay, and 5
  // left as the last discount. One line of 10.4 at 4 % has tax 0.416 and 10.816 to pay; rounded
  // one by one these give total 10, tax 0 and 11 to pay, though 10 + 0 is not 11. Article AX
  // follows a line at 16 %: its 2 x 10 adds 20 to the total and no tax, because the IPF record is
  // emptied before each article is looked up.
  const Case cases[] = {
      {"16 % then 0 %: the tax is the first line's",
       0,
       {{"ART1", 1, 100}, {"A0", 1, 50}},
       "0",
       150,
       0,
       16,
       166,
       16,
       0,
       2},
      {"negative rate and percent count as none",
       -10,
       {{"AN", 1, 100}},
       "0",
       100,
       0,
       0,
       100,
       0,
       0,
       1},
      {"10 % on 100 and 50", 10, {{"A0", 1, 100}, {"A0", 1, 50}}, "0", 150, 15, 0, 135, 0, 5, 2},
      {"rounded parts need not add up", 0, {{"A4", 1, 10.4}}, "1", 10, 0, 0, 11, 0.416, 0, 1},
      {"rounding setting 0", 0, {{"A4", 1, 10.4}}, "0", 10.4, 0, 0.416, 10.816, 0.416, 0, 1},
      {"rounding setting empty", 0, {{"A4", 1, 10.4}}, "", 10.4, 0, 0.416, 10.816, 0.416, 0, 1},
      {"a line without article is taxed at 0",
       0,
       {{"ART1", 1, 100}, {"NOART", 1, 100}},
       "0",
       200,
       0,
       16,
       216,
       16,
       0,
       2},
      {"an article without rate row is taxed at 0",
       0,
       {{"ART1", 1, 100}, {"AX", 2, 10}},
       "0",
       120,
       0,
       16,
       136,
       16,
       0,
       2},
      {"an order without lines", 10, {}, "1", 0, 0, 0, 0, 0, 0, 0},
  };
  test::OpenRun open;
  eoc01::RunState& run = open.run();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "T" + std::to_string(++n);
    AddOrder(key, c.percent, "1", c.lines);
    // PrintOrder reads this setting but does not load it, so it can be set straight on the run.
    // Text other than the number 1, the empty text included, leaves the totals unrounded.
    run.LOC.REDONDEO = c.rounding;
    {
      // The inner block releases the lock before the order is printed and before Printed() takes
      // it.
      host::GlobalsLock lock;
      host::GLO.QTX.Free();
    }
    open.PrintOrder(key);
    // The values are products and quotients with fractions such as 0.416, so they are compared
    // within a small tolerance instead of exactly.
    EXPECT_NEAR(run.LOC.TOTAL, c.total, 1e-9);
    EXPECT_NEAR(run.LOC.DESCUENTOSTOTAL, c.discounts_total, 1e-9);
    EXPECT_NEAR(run.LOC.TOTALIVA, c.tax_total, 1e-9);
    EXPECT_NEAR(run.LOC.TOTALAPAGAR, c.to_pay, 1e-9);
    EXPECT_NEAR(run.LOC.IVAACUM, c.tax_sum, 1e-9);
    EXPECT_NEAR(run.LOC.DESCUENTOS, c.last_discount, 1e-9);
    EXPECT_EQ(run.counters->LINEAS, c.lines_read);
    // PrintOrder returns before the totals band when it read no line, so such an order is never
    // reported.
    EXPECT_EQ(Printed(),
              c.lines_read > 0 ? std::vector<std::string>{key} : std::vector<std::string>{});
  }
}

// The status is compared as text and after all the bands are printed: an order with status 2 is
// still in the report but does not reach GLO.QTX.
TEST_P(PrintOrderTest, ReportsOrdersWhoseStatusIsNotBeyondOne) {
  struct Case {
    const char* name;
    const char* key;
    const char* status;
    std::vector<std::string> printed;
  };
  // An empty status sorts before "1" and so counts as not beyond it. The last key shows that
  // trimming removes trailing blanks only.
  const Case cases[] = {
      {"status 2", "S2", "2", {}},
      {"status 1", "S1", "1", {"S1"}},
      {"status 0", "S0", "0", {"S0"}},
      {"status empty", "SE", "", {"SE"}},
      {"key with trailing blanks, leading blank kept", " S9  ", "1", {" S9"}},
  };
  test::OpenRun open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One line is enough, and it is needed: an order without lines goes unreported whatever its
    // status, which would hide what the status does.
    AddOrder(c.key, 0, c.status, {{"A0", 1, 5}});
    {
      host::GlobalsLock lock;
      host::GLO.QTX.Free();
    }
    open.PrintOrder(c.key);
    EXPECT_EQ(Printed(), c.printed);
  }
}

TEST_P(PrintOrderTest, LookupsFillTheWorkingValues) {
  // Both texts are longer than the working fields that receive them: the name of 80 characters
  // must arrive cut to 60, the annex text of 280 cut to 255.
  db().Exec("UPDATE PRO SET RAZONSOCIAL = '" + std::string(80, 'N') +
            "' WHERE IDTERCERO = 'P2';"
            "UPDATE ANX SET TEXTO = '" +
            std::string(280, 'x') + "' WHERE ANEXO = 'A1'");
  test::OpenRun open;
  eoc01::RunState& run = open.run();
  open.PrintOrder("O1");
  const Loc& LOC = run.LOC;
  EXPECT_EQ(LOC.RAZONSOCIALPRO.view(), "Proveedor Uno");
  EXPECT_EQ(LOC.NITPRO.view(), "800-1");
  EXPECT_EQ(LOC.DIRECCIONPRO.view(), "Carrera 7");
  EXPECT_EQ(LOC.TELEFONOSPRO.view(), "111");
  EXPECT_EQ(LOC.RAZONSOCIALDES.view(), std::string(60, 'N'));
  EXPECT_EQ(LOC.DIRECCIONDES.view(), "Avenida 9");
  EXPECT_EQ(LOC.TELEFONOSDES.view(), "222");
  EXPECT_EQ(LOC.ANX2.view(), std::string(255, 'x'));
  EXPECT_EQ(LOC.UND.view(), "UND");
  EXPECT_EQ(LOC.NRO_RQU.view(), "RQ-1");
  EXPECT_EQ(LOC.NRO_CTZ.view(), "");  // emptied after the order's lines
  // The imputation's description is 16 characters long and the field 45, so the view ends in 29
  // blanks; this field is compared with its padding.
  EXPECT_EQ(LOC.DSCIPT.view(), "Costo de compras" + std::string(45 - 16, ' '));
  // The record buffer itself must still hold the requisition after the lines, since the order's
  // header takes the required date from there.
  EXPECT_EQ(run.RQU.NRO_RQU.view(), "RQ-1");

  // The quotation chain reaches the requisition through the quotation's line.
  open.PrintOrder("O2");
  // PrintOrder empties the number before the lines are read, so this RQ-1 was found by O2 and is
  // not the one O1 left.
  EXPECT_EQ(LOC.NRO_RQU.view(), "RQ-1");
  EXPECT_EQ(LOC.NRO_CTZ.view(), "");
}

// A lookup without rows leaves its destinations as they were, so blanks appear here only if
// PrintOrder clears them, the unit before each line and the other values before each order.
TEST_P(PrintOrderTest, EachLineAndOrderStartsFromItsOwnReferences) {
  struct Case {
    const char* name;
    const char* origin;
    const char* origin_key;
    const char* supplier;
    std::vector<Line> lines;
    const char* unit;
    const char* requisition;
    const char* supplier_name;
  };
  // In the first case the first line finds UND and the second, with U9, finds nothing, so the unit
  // must end empty. R2 exists as a requisition but has no lines, and the number is only reached
  // through a line.
  const Case cases[] = {
      {"a unit not found shows none",
       "X",
       "",
       "P1",
       {{"A0", 1, 1, "U1"}, {"A0", 1, 1, "U9"}},
       "",
       "",
       "Proveedor Uno"},
      {"a unit text is cut to three",
       "X",
       "",
       "P1",
       {{"A0", 1, 1, "U2"}},
       "UNI",
       "",
       "Proveedor Uno"},
      {"a requisition without lines gives no number",
       "1",
       "R2",
       "P1",
       {{"A0", 1, 1}},
       "UND",
       "",
       "Proveedor Uno"},
      {"a supplier not found shows none", "X", "", "PX", {{"A0", 1, 1}}, "UND", "", ""},
  };
  test::OpenRun open;
  eoc01::RunState& run = open.run();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order before leaves a requisition behind.
    open.PrintOrder("O1");
    // Makes sure there is a number to carry over; otherwise the empty numbers expected below would
    // prove nothing.
    ASSERT_EQ(run.LOC.NRO_RQU.view(), "RQ-1");
    const std::string key = "L" + std::to_string(++n);
    AddOrder(key, 0, "1", c.lines, c.origin, c.origin_key, c.supplier);
    open.PrintOrder(key);
    EXPECT_EQ(run.LOC.UND.view(), c.unit);
    EXPECT_EQ(run.LOC.NRO_RQU.view(), c.requisition);
    EXPECT_EQ(run.LOC.RAZONSOCIALPRO.view(), c.supplier_name);
    EXPECT_EQ(run.LOC.RAZONSOCIALDES.view(), "Destino Dos");
    // With this origin no requisition is read, so the RQU record must be as PrintOrder emptied it,
    // without the required date of O1.
    if (std::string(c.origin) == "X") {
      EXPECT_EQ(run.RQU.F_REQUERIDA.get(), 0);
    }
  }
}

// Every value goes into its statement as the field holds it: quotes
// doubled by FNSQLFMT, trailing blanks kept.
TEST_P(PrintOrderTest, LookupValuesGoAsTheFieldsHoldThem) {
  // Doubled quotes are SQL notation: the stored supplier is P'1, the annex A' and the article A'B
  // with two trailing blanks.
  db().Exec(
      "INSERT INTO OCP (CNSOCP, COMPANIA, BODEGA, IDTERCERO, ESTADO, DESPACHAR, TRAMITE, ANX2,"
      " PORC_DSCTO, ORIGEN) VALUES ('K1  ', 'C1', 'B1', 'P''1', '1', 'P2  ', '1', 'A''', 0, '1');"
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, ARTICULO, Q_OC, UNDCIAL, PCIO_UNT, CNSORIGEN) VALUES"
      " ('K1  ', '1', 'A''B  ', 1, 'U1 ', 1, 'R''1 ')");
  test::OpenRun open;
  const std::vector<std::string> sent = test::StatementsDuring([&] { open.PrintOrder("K1  "); });
  // No tax rate is asked for because the article is not found, and no requisition because R'1 has
  // no lines: both are read from inside the rows of the lookup before them. The whole list is
  // compared, so order counts too.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "SELECT * FROM OCP WHERE CNSOCP = 'K1  '",
                      "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  'K1  ' ORDER BY OCPI.CNSOCP",
                      "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P''1'",
                      "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P2  '",
                      "SELECT * FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  "
                      "UNC.UNDCIAL =  'U1 '",
                      "SELECT * FROM ART  WHERE  ART.ARTICULO =  'A''B  ' ORDER BY ART.ARTICULO",
                      "SELECT * FROM ANX  WHERE  ANX.ANEXO =  'A'''",
                      "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R''1 ' ORDER BY RQUI.CNSRQU",
                      "SELECT * FROM OCPC  WHERE  OCPC.CNSOCP =  'K1  ' ORDER BY OCPC.CNSOCP",
                  }));
  EXPECT_EQ(Printed(), std::vector<std::string>{"K1"});
}

// On a server the reads that follow from an order's row are made ahead,
// level by level in one batch each (the run's read plan), a line's own
// reads ahead of it in two batches where they were not, and a read the run
// already answered goes to no server; SQLite answers each statement on its
// own. Either way the statements and their order are those of a run that
// sends nothing ahead.
TEST_P(PrintOrderTest, ALinesReadsGoInTwoBatchesOnAServer) {
  // R3's requisition has three lines; quotation Q3 has two lines, one
  // reaching R3 and one reaching R2, whose requisition has none.
  db().Exec(
      "INSERT INTO RQU (CNSRQU, COMPANIA, BODEGA, NRO_RQU) VALUES ('R3', 'C1', 'B1', 'RQ-3');"
      "INSERT INTO RQUI (CNSRQU, ITEM, ARTICULO, CANTIDAD) VALUES"
      " ('R3', '1', 'A0', 1), ('R3', '2', 'A4', 1), ('R3', '3', 'A0', 1);"
      "INSERT INTO CTZ (CNSCTZ, COMPANIA, BODEGA, NRO_CTZ) VALUES ('Q3', 'C1', 'B1', 'CT-3');"
      "INSERT INTO CTZI (CNSCTZ, ITEM, ARTICULO, CNSRQU) VALUES"
      " ('Q3', '1', 'A0', 'R3'), ('Q3', '2', 'A4', 'R2')");
  AddOrder("M1", 0, "1", {{"A0", 1, 1}, {"A4", 1, 1}, {"AX", 1, 1}}, "1", "R3");
  AddOrder("M2", 0, "1", {{"A0", 1, 1}, {"A4", 1, 1}}, "", "Q3");
  // More requisition lines than a result read whole holds.
  std::string long_requisition =
      "INSERT INTO RQU (CNSRQU, COMPANIA, BODEGA, NRO_RQU) VALUES ('R7', 'C1', 'B1', 'RQ-7');"
      "INSERT INTO RQUI (CNSRQU, ITEM, ARTICULO, CANTIDAD) VALUES ('R7', '0', 'A0', 1)";
  for (int i = 1; i < 70; ++i) long_requisition += ", ('R7', '" + std::to_string(i) + "', 'A0', 1)";
  db().Exec(long_requisition);
  AddOrder("M3", 0, "1", {{"A0", 1, 1}}, "1", "R7");

  const std::string rqu = "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'R3' ORDER BY RQU.CNSRQU";
  auto order = [](const std::string& key) {
    return std::vector<std::string>{
        "SELECT * FROM OCP WHERE CNSOCP = '" + key + "'",
        "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  '" + key + "' ORDER BY OCPI.CNSOCP"};
  };
  auto line = [](const std::string& article, const std::string& imputation) {
    return std::vector<std::string>{
        "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P1'",
        "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P2'",
        "SELECT * FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  UNC.UNDCIAL "
        "=  'U1'",
        "SELECT * FROM ART  WHERE  ART.ARTICULO =  '" + article + "' ORDER BY ART.ARTICULO",
        "SELECT * FROM IPF  WHERE  IPF.IMPUTACION =  '" + imputation + "' ORDER BY IPF.IMPUTACION",
        "SELECT * FROM ANX  WHERE  ANX.ANEXO =  'A1'"};
  };
  auto then = [](std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
  };
  const std::vector<std::string> requisition = {
      "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R3' ORDER BY RQUI.CNSRQU", rqu, rqu, rqu};
  const std::vector<std::string> quotation = {
      "SELECT * FROM CTZ  WHERE  CTZ.CNSCTZ =  'Q3' ORDER BY CTZ.CNSCTZ",
      "SELECT * FROM CTZI  WHERE  CTZI.CNSCTZ =  'Q3' ORDER BY CTZI.CNSCTZ",
      "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R3' ORDER BY RQUI.CNSRQU",
      rqu,
      rqu,
      rqu,
      "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R2' ORDER BY RQUI.CNSRQU"};
  auto imputations = [](const std::string& key) {
    return std::vector<std::string>{"SELECT * FROM OCPC  WHERE  OCPC.CNSOCP =  '" + key +
                                    "' ORDER BY OCPC.CNSOCP"};
  };

  std::vector<std::string> m1 = order("M1");
  for (auto [article, imputation] : {std::pair{"A0", "IVA0"}, {"A4", "IVA4"}, {"AX", "SINFILA"}}) {
    then(m1, line(article, imputation));
    then(m1, requisition);
  }
  then(m1, imputations("M1"));
  std::vector<std::string> m2 = order("M2");
  for (auto [article, imputation] : {std::pair{"A0", "IVA0"}, {"A4", "IVA4"}}) {
    then(m2, line(article, imputation));
    then(m2, quotation);
  }
  then(m2, imputations("M2"));
  std::vector<std::string> m3 = order("M3");
  then(m3, line("A0", "IVA0"));
  m3.emplace_back("SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R7' ORDER BY RQUI.CNSRQU");
  m3.insert(m3.end(), 70, "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'R7' ORDER BY RQU.CNSRQU");
  then(m3, imputations("M3"));

  const bool server = std::string(GetParam()) == "postgres";
  struct Case {
    const char* key;
    const std::vector<std::string>& statements;
    long trips_on_server;
    double total;  // each line 1 x 1, read from its own row, not from one looked at ahead
  } const cases[] = {
      // The order's row, then what follows from it, level by level, each
      // level one batch: its lines, imputation lines, parties and annex;
      // the lines' units, articles and origins; the tax rates and R3's
      // requisition. The run's own statements are then all answered.
      {"M1", m1, 1 + 3, 3},
      // Each order is printed in a snapshot of its own, with answers of
      // its own: nothing read for M1 answers M2. The order's lines; their
      // units, articles and quotation; the tax rates and the quotation's
      // lines; their requisition lines, R3's and R2's; R3's requisition.
      {"M2", m2, 1 + 5, 2},
      // The three levels of the order; R7's 70 lines are more than a read
      // made ahead keeps, so the run's own read of them goes, and then R7's
      // requisition once for all of them.
      {"M3", m3, 1 + 3 + 1 + 1, 1},
  };
  test::OpenRun open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const long before = eoc::platform::ThisThreadRoundTrips();
    EXPECT_EQ(test::StatementsDuring([&] { open.PrintOrder(c.key); }), c.statements);
    const long trips = eoc::platform::ThisThreadRoundTrips() - before;
    // SQLite reads nothing ahead, and answers a repeat from the run's
    // answers: each statement is asked once.
    const std::set<std::string> distinct(c.statements.begin(), c.statements.end());
    EXPECT_EQ(trips, server ? c.trips_on_server : static_cast<long>(distinct.size()));
    EXPECT_EQ(open.run().LOC.TOTAL, c.total);
  }
}

// Goes through PrintOrders, the whole selection, because the buyer, the warehouse and the other
// header data are not read by PrintOrder.
TEST_P(PrintOrderTest, HeaderDataOfTheSelection) {
  struct Case {
    const char* name;
    const char* rounding_setting;  // nullptr: not stored, the default is made
    const char* buyer;
    const char* rounding;
    const char* buyer_name;
  };
  // The buyer's name is joined from two parts with one blank between them, so a buyer not found
  // gives a single blank and not an empty text. Accented letters are written as single bytes, E9
  // and E1.
  const Case cases[] = {
      {"default rounding, buyer found", nullptr, "F1", "1", "Ana P\xE9rez"},
      {"rounding 10 keeps its first character", "10", "F1", "1", "Ana P\xE9rez"},
      {"buyer not found", "0", "F9", "0", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is a stored row that would last into the next case, and the first case needs it
    // absent.
    db().Exec("DELETE FROM VSV");
    if (c.rounding_setting) {
      db().Exec(std::string("INSERT INTO VSV (CLAVE, VALOR, DESCRIPCION, TIPO) VALUES "
                            "('ZORAT:REDONDEO', '") +
                c.rounding_setting + "', 'r', 'Alfanumerica')");
    }
    // Without a WHERE this changes every order, so whichever one the selection prints has the
    // buyer of the case.
    db().Exec(std::string("UPDATE OCP SET COMPRADOR = '") + c.buyer + "'");
    // Opened anew for each case, after its rows are written, so that neither the setting nor the
    // buyer's name can come from the case before.
    test::OpenRun open;
    eoc01::RunState& run = open.run();
    eoc01::PrintOrders(run);
    EXPECT_EQ(run.LOC.REDONDEO.view(), c.rounding);
    EXPECT_EQ(run.LOC.NOMCOMPRADOR.view(), c.buyer_name);
    EXPECT_EQ(run.EPR.DIRECCION.view(), "Calle 1 # 2-3");
    EXPECT_EQ(run.CIU.NOMBRE.view(), "Bogot\xE1");
    EXPECT_EQ(run.BDG.DESCRIPCION.view(), "Bodega Central");
    EXPECT_EQ(run.counters->REGISTROS, 1);
  }
}

// Tests written with TEST_P run only once their suite is instantiated; this does it for each
// database, whose name the tests get from GetParam().
EOC_ON_EACH_DATABASE(PrintOrderTest);

}  // namespace
}  // namespace eoc01

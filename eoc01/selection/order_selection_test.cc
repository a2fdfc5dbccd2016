// Whole runs on each database: the statements exactly as sent for both
// tramit modes, range criteria and both origin chains; refused statements
// (prompt, clipboard, the run going on); criteria that name no column of
// the orders; a run without orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eoc/globals.h"
#include "eoc01/testing/run_fixture.h"

namespace eoc01 {
namespace {

namespace host = eoc::host;
using test::Outcome;

class OrderSelectionTest : public test::OrdersOnEachDatabase {};

// Entries are appended, so the order of calls gives the criterion number the user is told. `from`
// is the lower bound and `to` the upper, although the statement compares the upper one first.
void AddCriterion(int active, const char* column, const char* from, const char* to) {
  host::QclEntry e{};
  e.ACTIVO = active;
  e.NOMBRE = "rango";
  e.COLUMNA = column;
  e.DESDE = from;
  e.HASTA = to;
  {
    host::GlobalsLock lock;
    host::GLO.QCL.Add(e);
  }
}

// Counts matches, not lines: two on one line give 2. The search goes on behind each match, so
// overlapping ones are not counted twice. `part` must not be empty, since an empty text is found
// without moving on and the loop would not end.
int CountLinesWith(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST_P(OrderSelectionTest, SendsEveryStatementOfBothChainsAsWritten) {
  struct Case {
    const char* name;
    int prcimp;
    std::vector<std::string> statements;
    std::vector<std::string> printed;
  };
  // The blanks are part of what is compared. " AND " followed by " OCP.BODEGA   =  " gives the
  // double blank before the column, and the trailing blank of the ORDER BY piece is trimmed away.
  // State 1 sends 12 statements; the quotation chain sends 14, with CTZ and CTZI ahead of the
  // requisition tables. The fetches of the company and city rows in PrepareHeader are in neither
  // list.
  const Case cases[] = {
      {"state 1, requisition chain",
       0,
       {
           " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
           "OCP.TRAMITE  =  '1'",
           " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
           "OCP.TRAMITE  =  '1' ORDER BY OCP.COMPANIA",
           "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  'O1' ORDER BY OCPI.CNSOCP",
           "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P1'",
           "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P2'",
           "SELECT * FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  "
           "UNC.UNDCIAL =  'U1'",
           "SELECT * FROM ART  WHERE  ART.ARTICULO =  'ART1' ORDER BY ART.ARTICULO",
           "SELECT * FROM IPF  WHERE  IPF.IMPUTACION =  'IVA16' ORDER BY IPF.IMPUTACION",
           "SELECT * FROM ANX  WHERE  ANX.ANEXO =  'A1'",
           "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R1' ORDER BY RQUI.CNSRQU",
           "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'R1' ORDER BY RQU.CNSRQU",
           "SELECT * FROM OCPC  WHERE  OCPC.CNSOCP =  'O1' ORDER BY OCPC.CNSOCP",
       },
       {"O1"}},
      {"state 2 and beyond, quotation chain",
       1,
       {
           " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
           "OCP.TRAMITE  >=  '2'",
           " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
           "OCP.TRAMITE  >=  '2' ORDER BY OCP.COMPANIA",
           "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  'O2' ORDER BY OCPI.CNSOCP",
           "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P1'",
           "SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  'P2'",
           "SELECT * FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  "
           "UNC.UNDCIAL =  'U1'",
           "SELECT * FROM ART  WHERE  ART.ARTICULO =  'ART1' ORDER BY ART.ARTICULO",
           "SELECT * FROM IPF  WHERE  IPF.IMPUTACION =  'IVA16' ORDER BY IPF.IMPUTACION",
           "SELECT * FROM ANX  WHERE  ANX.ANEXO =  'A1'",
           "SELECT * FROM CTZ  WHERE  CTZ.CNSCTZ =  'Q1' ORDER BY CTZ.CNSCTZ",
           "SELECT * FROM CTZI  WHERE  CTZI.CNSCTZ =  'Q1' ORDER BY CTZI.CNSCTZ",
           "SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  'R1' ORDER BY RQUI.CNSRQU",
           "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'R1' ORDER BY RQU.CNSRQU",
           "SELECT * FROM OCPC  WHERE  OCPC.CNSOCP =  'O2' ORDER BY OCPC.CNSOCP",
       },
       {"O2"}},
  };
  // The host globals are not reset between the cases; the mode is the one value that each case
  // sets for itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The lock is given back before the run starts, because the run takes it itself, for
      // instance to copy the criteria.
      host::GlobalsLock lock;
      host::GLO.PRCIMP = static_cast<host::Byte>(c.prcimp);
    }
    const Outcome out = test::RunOnce(test::QuietAnswers());
    EXPECT_EQ(out.statements, c.statements);
    EXPECT_EQ(out.printed, c.printed);
    EXPECT_EQ(out.response, 1);
  }
}

TEST_P(OrderSelectionTest, BuildsTheConditionsFromModeCodesAndCriteria) {
  struct Criterion {
    int active;
    const char* column;
    const char* from;
    const char* to;
  };
  struct Case {
    const char* name;
    int prcimp;
    const char* company;
    std::vector<Criterion> criteria;
    const char* count;      // the count statement as sent
    const char* selection;  // the order statement, "" when none is sent
  };
  // What the cases pin down: mode 2 is treated like 0; activity 2 counts as active, while 0 and -1
  // add nothing; "nro_oc" and "OCP.IdTercero" come out as OCP.NRO_OC and OCP.IDTERCERO. The bound
  // "Z'  " is first trimmed to Z' and then quoted as 'Z'''. Empty bounds are not taken as "no
  // limit": NRO_OC <= '' leaves out every order that has a number, so the count is zero and no
  // order statement follows. The company "C1  " keeps its blanks and matches no order either.
  const Case cases[] = {
      {"mode 2 selects state 1",
       2,
       "C1",
       {},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1'",
       " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' ORDER BY OCP.COMPANIA"},
      {"one criterion, upper bound first",
       0,
       "C1",
       {{1, "NRO_OC", "100", "150"}},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.NRO_OC <= '150' AND OCP.NRO_OC >= '100'",
       " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.NRO_OC <= '150' AND OCP.NRO_OC >= '100' ORDER BY "
       "OCP.COMPANIA"},
      {"three criteria, the middle one inactive",
       0,
       "C1",
       {{1, "nro_oc", "100", "199"}, {0, "TRAMITE", "x", "y"}, {2, "OCP.IdTercero", "P0", "P9"}},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.NRO_OC <= '199' AND OCP.NRO_OC >= '100' AND OCP.IDTERCERO "
       "<= 'P9' AND OCP.IDTERCERO >= 'P0'",
       " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.NRO_OC <= '199' AND OCP.NRO_OC >= '100' AND OCP.IDTERCERO "
       "<= 'P9' AND OCP.IDTERCERO >= 'P0' ORDER BY OCP.COMPANIA"},
      {"negative activity adds nothing",
       0,
       "C1",
       {{-1, "NRO_OC", "900", "999"}},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1'",
       " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' ORDER BY OCP.COMPANIA"},
      {"empty bounds still compared",
       0,
       "C1",
       {{1, "NRO_OC", "", ""}},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.NRO_OC <= '' AND OCP.NRO_OC >= ''",
       ""},
      {"bounds lose trailing blanks, quotes doubled",
       0,
       "C1",
       {{1, "IDTERCERO", "O'Brien  ", "Z'  "}},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.IDTERCERO <= 'Z''' AND OCP.IDTERCERO >= 'O''Brien'",
       " SELECT * FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1' AND OCP.IDTERCERO <= 'Z''' AND OCP.IDTERCERO >= 'O''Brien' ORDER BY "
       "OCP.COMPANIA"},
      {"codes keep their trailing blanks",
       0,
       "C1  ",
       {},
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1  ' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1'",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Criteria are appended to the host's list, so without the reset each case would also carry
    // those of the cases before it.
    test::ResetHostGlobals();
    {
      host::GlobalsLock lock;
      host::GLO.PRCIMP = static_cast<host::Byte>(c.prcimp);
      host::GLO.CIAUSR = c.company;
    }
    for (const Criterion& k : c.criteria) AddCriterion(k.active, k.column, k.from, k.to);
    const Outcome out = test::RunOnce(test::QuietAnswers());
    // Stops the test here when nothing was sent, since the next line reads the first element.
    ASSERT_FALSE(out.statements.empty());
    EXPECT_EQ(out.statements[0], c.count);
    // An empty expected selection stands for a count of zero: the count is then the one statement
    // sent, and the user is told exactly once.
    if (*c.selection == '\0') {
      EXPECT_EQ(out.statements.size(), 1u);
      EXPECT_EQ(CountLinesWith(out.messages, "No hay Registros disponibles para Imprimir"), 1);
    } else {
      ASSERT_GE(out.statements.size(), 2u);
      EXPECT_EQ(out.statements[1], c.selection);
    }
    EXPECT_EQ(out.response, 1);
  }
}

TEST_P(OrderSelectionTest, WithoutOrdersTellsTheUserOnceAndCompletes) {
  {
    host::GlobalsLock lock;
    // A company that has no orders, so the count statement is sent and answers zero.
    host::GLO.CIAUSR = "C9";
  }
  // An order left over in GLO.QTX. SelectOrders empties the list before it counts, so `printed`
  // must come out empty even though this run adds nothing.
  host::QtxEntry stale{};
  stale.CNSOCP = "OLD";
  {
    host::GlobalsLock lock;
    host::GLO.QTX.Add(stale);
  }
  const Outcome out = test::RunOnce(test::QuietAnswers());
  EXPECT_EQ(out.statements.size(), 1u);
  // The title comes first and the text after it. The line break in the searched text makes sure
  // that nothing follows the message on its line.
  EXPECT_EQ(CountLinesWith(out.messages, "Revise: No hay Registros disponibles para Imprimir\n"),
            1);
  EXPECT_TRUE(out.printed.empty());
  // Having no orders is no failure: PrintOrders simply returns, and Steps goes on to set the
  // response to 1.
  EXPECT_EQ(out.response, 1);
}

TEST_P(OrderSelectionTest, CriteriaNamingNoColumnOfTheOrdersSelectNothing) {
  struct Case {
    const char* name;
    std::vector<const char*> columns;  // all active
    const char* told;                  // the start of the message
  };
  // The expected text stops before the reason, which comes from the column check. In the last case
  // the first criterion is good and its conditions are already in the buffer when the second is
  // refused; still nothing may be sent. The number told is then 2, the position in the host's
  // list.
  const Case cases[] = {
      {"blank inside", {"NRO OC"}, "Revise: El criterio de rango 1 (\"NRO OC\") no se aplica: "},
      {"statement appended",
       {"NRO_OC; DELETE FROM OCP"},
       "Revise: El criterio de rango 1 (\"NRO_OC; DELETE FROM OCP\") no se aplica: "},
      {"comment", {"NRO_OC --"}, "Revise: El criterio de rango 1 (\"NRO_OC --\") no se aplica: "},
      {"another table",
       {"OCPI.CNSOCP"},
       "Revise: El criterio de rango 1 (\"OCPI.CNSOCP\") no se aplica: "},
      {"unknown column, second criterion",
       {"NRO_OC", "NADA"},
       "Revise: El criterio de rango 2 (\"NADA\") no se aplica: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetHostGlobals();
    for (const char* column : c.columns) AddCriterion(1, column, "0", "999");
    // The list of reported orders has to be emptied on this path too, although the selection stops
    // before the count.
    host::QtxEntry stale{};
    stale.CNSOCP = "OLD";
    {
      host::GlobalsLock lock;
      host::GLO.QTX.Add(stale);
    }
    const Outcome out = test::RunOnce(test::QuietAnswers());
    // Not even the count is sent, because the criteria are checked before the statement is put
    // together.
    EXPECT_TRUE(out.statements.empty());
    EXPECT_EQ(CountLinesWith(out.messages, c.told), 1) << out.messages;
    // Keeps the two outcomes apart: a refused criterion has its own message and must not be
    // followed by the one for an empty selection.
    EXPECT_EQ(CountLinesWith(out.messages, "No hay Registros"), 0);
    EXPECT_TRUE(out.printed.empty());
    EXPECT_EQ(out.response, 1);
  }
}

TEST_P(OrderSelectionTest, RefusedStatementGoesToClipboardAndPromptAndTheRunGoesOn) {
  struct Case {
    const char* name;
    const char* drop;
    const char* refused;    // the statement the database refuses
    const char* separator;  // between error text and statement
    std::vector<std::string> printed;
    const char* then_sent;  // a statement sent after the refused one ("" none)
  };
  // The separator is what the caller handed to Send: the order count passes " WDUM ", while the
  // unit lookup shows a single blank. Without UNC the order is still printed and the next lookup,
  // ART, is still sent. Without OCP the count reads no row, so REGISTROS stays 0 and nothing is
  // printed.
  const Case cases[] = {
      {"unit lookup",
       "DROP TABLE UNC",
       "SELECT * FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  "
       "UNC.UNDCIAL =  'U1'",
       " ",
       {"O1"},
       "SELECT * FROM ART  WHERE  ART.ARTICULO =  'ART1' ORDER BY ART.ARTICULO"},
      {"order count",
       "DROP TABLE OCP",
       " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  'B1' AND "
       "OCP.TRAMITE  =  '1'",
       " WDUM ",
       {},
       ""},
  };
  // The cases run in this order on one database: the second drops a table
  // the first still needs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().Exec(c.drop);
    const Outcome out = test::RunOnce(test::QuietAnswers());
    EXPECT_EQ(out.clipboard, c.refused);
    // error text, separator, statement, one blank, back-end message
    const std::string middle = std::string(c.separator) + c.refused + " ";
    // The error text in front and the back-end message behind differ between databases, so only
    // the part between them is searched for.
    const std::size_t at = out.messages.find(middle);
    ASSERT_NE(at, std::string::npos) << out.messages;
    // Some character other than a line break must stand right before the separator, which shows
    // that an error text is on the same line.
    EXPECT_TRUE(at > 0 && out.messages[at - 1] != '\n') << "no error text before the statement";
    EXPECT_EQ(out.printed, c.printed);
    EXPECT_EQ(out.response, 1);
    if (*c.then_sent != '\0') {
      // A statement the database refuses was still sent, so it is in the list. Searching from its
      // position on shows that the next lookup came after it and not before.
      const auto refused = std::find(out.statements.begin(), out.statements.end(), c.refused);
      ASSERT_NE(refused, out.statements.end());
      EXPECT_NE(std::find(refused, out.statements.end(), c.then_sent), out.statements.end());
    } else {
      // The refused count ends like a count of zero, with the usual message shown once.
      EXPECT_EQ(CountLinesWith(out.messages, "No hay Registros disponibles para Imprimir"), 1);
    }
  }
}

// A value that cannot be a literal makes the statement it is in refused,
// not sent; the run goes on as after any refused statement.
TEST_P(OrderSelectionTest, ValueThatCannotBeALiteralRefusesItsStatement) {
  {
    host::GlobalsLock lock;
    // The value goes into the very first statement, as the warehouse code, so the run gets no
    // further than the count.
    host::GLO.BODEGA = "B\x81";
  }
  const Outcome out = test::RunOnce(test::QuietAnswers());
  EXPECT_TRUE(out.statements.empty());
  // The literal that could not be made is left as '' in the text the user gets. Sending that text
  // would ask for orders with an empty warehouse, which is why the statement must not reach the
  // database; the empty list above checks this.
  EXPECT_EQ(out.clipboard,
            " SELECT COUNT(*) FROM OCP  WHERE  OCP.COMPANIA =  'C1' AND  OCP.BODEGA   =  '' AND "
            "OCP.TRAMITE  =  '1'");
  EXPECT_NE(out.messages.find(" WDUM " + out.clipboard + " "), std::string::npos) << out.messages;
  EXPECT_EQ(CountLinesWith(out.messages, "No hay Registros disponibles para Imprimir"), 1);
  EXPECT_EQ(out.response, 1);
}

// A statement longer than its buffer is refused before it is sent: the
// prompt says so, the clipboard holds what the buffer kept, and the count
// reads no row.
TEST_P(OrderSelectionTest, StatementBeyondTheBufferIsNotSent) {
  // Each criterion adds two conditions of 41 characters, 82 in all, so 150 of them make 12300
  // characters, well beyond the roughly 10000 that the buffer keeps.
  for (int i = 0; i < 150; ++i)
    AddCriterion(1, "NRO_OC", "00000000000000000000", "99999999999999999999");
  const Outcome out = test::RunOnce(test::QuietAnswers());
  EXPECT_TRUE(out.statements.empty());
  // The exact place of the cut is left open: anything from 10030 to 10039 characters passes, as
  // long as the text still begins with the count.
  EXPECT_LE(out.clipboard.size(), 10039u);
  EXPECT_GE(out.clipboard.size(), 10030u);
  EXPECT_EQ(out.clipboard.substr(0, 16), " SELECT COUNT(*)");
  const std::size_t at = out.messages.find(" WDUM  SELECT COUNT(*) FROM OCP");
  ASSERT_NE(at, std::string::npos);
  // rfind searches backwards from the statement, so the reason has to stand before it in the
  // messages, where a database's error text would be.
  EXPECT_NE(out.messages.rfind("demasiado larga", at), std::string::npos);
  EXPECT_EQ(CountLinesWith(out.messages, "No hay Registros disponibles para Imprimir"), 1);
  EXPECT_EQ(out.response, 1);
}

EOC_ON_EACH_DATABASE(OrderSelectionTest);

// The same orders on both databases give the same run: statements, orders
// reported and what the user reads.
TEST(OrderSelectionOnBothDatabasesTest, SameTranscript) {
  // The comparison needs both databases, so without a server the test is skipped rather than
  // passed on half of its runs.
  if (eoc::test::TestDatabase::PostgresServerUrl().empty()) {
    EOC_SKIP_WITHOUT_POSTGRES("no PostgreSQL server");
  }
  std::vector<Outcome> outcomes;
  // The database is the outer loop and the mode the inner one, so the outcomes are stored as
  // sqlite 0, sqlite 1, postgres 0, postgres 1.
  for (const char* kind : {"sqlite", "postgres"}) {
    SCOPED_TRACE(kind);
    eoc::test::TestDatabase db(kind);
    ASSERT_TRUE(db.ok()) << db.error();
    test::InsertOrders(db);
    for (int prcimp : {0, 1}) {
      // Clears the criterion added in the pass before, so that each run has exactly one.
      test::ResetHostGlobals();
      {
        host::GlobalsLock lock;
        host::GLO.PRCIMP = static_cast<host::Byte>(prcimp);
      }
      AddCriterion(1, "NRO_OC", "000", "999");
      outcomes.push_back(test::RunOnce(test::QuietAnswers()));
    }
    // The thread's connection has to be closed before this database goes out of scope, or the next
    // pass could go on using it.
    eoc::platform::CloseThreadDatabase();
  }
  // The indexes below reach up to 3, so a missing outcome must stop the test here.
  ASSERT_EQ(outcomes.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    // Two places further on is the same mode on the other database: 0 is compared with 2, and 1
    // with 3.
    EXPECT_EQ(outcomes[i].statements, outcomes[i + 2].statements);
    EXPECT_EQ(outcomes[i].printed, outcomes[i + 2].printed);
    EXPECT_EQ(outcomes[i].messages, outcomes[i + 2].messages);
    // Guards against two runs that agree only because both stopped early: 12 statements for the
    // requisition chain and 14 for the quotation chain mean that an order was followed to its end.
    EXPECT_EQ(outcomes[i].statements.size(), i == 0 ? 12u : 14u);
  }
}

}  // namespace
}  // namespace eoc01

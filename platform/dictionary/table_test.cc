// The tables against real databases: pass-through with streamed rows,
// column mapping, keyed reads, refused statements and nesting.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "eoc/tables.h"
#include "platform/dictionary/row_mapping.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

using test::OnEachDatabase;

// A record with every form, for clearing.
struct MixedRecord {
  Text<4> NAME;
  Fixed<5> CODE;
  F64 AMOUNT;
  Date WHEN;
  I32 COUNT;
  Byte FLAG;
};
constexpr FieldDecl kMixedFields[] = {
    EOC_FIELD(MixedRecord, NAME), EOC_FIELD(MixedRecord, CODE),  EOC_FIELD(MixedRecord, AMOUNT),
    EOC_FIELD(MixedRecord, WHEN), EOC_FIELD(MixedRecord, COUNT), EOC_FIELD(MixedRecord, FLAG),
};
const TableDecl kMixedDecl{"MIXED", kMixedFields, sizeof(MixedRecord), {}};

TEST(ClearRecordTest, TextsBlankNumbersZero) {
  TableOf<MixedRecord> t(kMixedDecl);
  std::memset(&t.rec, 'x', sizeof t.rec);
  t.ClearRecord();
  EXPECT_EQ(std::string(t.rec.NAME.v, 4), std::string(4, '\0'));
  EXPECT_EQ(std::string(t.rec.CODE.v, 5), "     ");
  EXPECT_EQ(t.rec.AMOUNT.get(), 0.0);
  EXPECT_EQ(t.rec.WHEN.get(), 0);
  EXPECT_EQ(t.rec.COUNT.get(), 0);
  EXPECT_EQ(t.rec.FLAG, 0);
}

// OCPC's columns but the cost, which a case adds.
constexpr const char* kOcpcColumns = "SELECT 'A' AS CNSOCP, '1' AS ITEM_OCPC, 'X' AS IMPUTACION, ";

class TableTest : public OnEachDatabase {
 protected:
  bool Pg() const { return std::string(GetParam()) == "postgres"; }
};

// Every read of a statement, one line per row: what a loop sees.
template <class R>
int CountRows(TableOf<R>& t) {
  int n = 0;
  while (t.access().Next() == 0) ++n;
  return n;
}

TEST_P(TableTest, RowsFillTheBufferColumnByColumn) {
  db().Exec(
      "INSERT INTO OCP (CNSOCP, COMPANIA, BODEGA, NRO_OC, F_EMISION, PORC_DSCTO, ORIGEN) VALUES "
      "('OC-1', 'C1', '01', '1001', '2024-03-15', 12.5, '1'),"
      "('OC-2', 'C1', '01', '1002', NULL, NULL, NULL),"
      "('OC-3', 'C1', '02', '1003', '1801-01-01', 0.1, '')");
  Tables& t = ThreadTables();
  struct Case {
    const char* name;
    const char* sql;
    int rows;
    const char* last_cnsocp;  // what the buffer holds after the loop
    std::int32_t last_date;
    double last_discount;
  } const kCases[] = {
      {"several rows: the last one stays", "SELECT * FROM OCP ORDER BY CNSOCP", 3, "OC-3", 1, 0.1},
      {"one row with NULLs", "SELECT * FROM OCP WHERE CNSOCP = 'OC-2'", 1, "OC-2", 0, 0},
      {"one row", "SELECT * FROM OCP WHERE NRO_OC = '1001'", 1, "OC-1", DayNumber(2024, 3, 15),
       12.5},
      {"no rows: the buffer keeps the last row read", "SELECT * FROM OCP WHERE 1 = 0", 0, "OC-1",
       DayNumber(2024, 3, 15), 12.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    t.OCP.RunStatement(c.sql);
    EOC_ASSERT_OK(LastError());
    EXPECT_EQ(CountRows(t.OCP), c.rows);
    EXPECT_EQ(t.OCP.rec.CNSOCP.view(), c.last_cnsocp);
    EXPECT_EQ(t.OCP.rec.F_EMISION.get(), c.last_date);
    EXPECT_EQ(t.OCP.rec.PORC_DSCTO.get(), c.last_discount);
  }
  t.OCP.RunStatement("SELECT * FROM OCP WHERE CNSOCP = 'OC-2'");
  ASSERT_EQ(t.OCP.access().Next(), 0);
  EXPECT_EQ(t.OCP.rec.ORIGEN.view(), "");  // NULL text reads empty

  // The order count arrives as text in WDUM's one field.
  t.WDUM.RunStatement("SELECT COUNT(*) FROM OCP WHERE BODEGA = '01'");
  ASSERT_EQ(t.WDUM.access().Next(), 0);
  EXPECT_EQ(t.WDUM.rec.VALOR.view(), "2");
}

TEST_P(TableTest, ValuesAreCutToTheFieldOrReadAsZero) {
  Tables& t = ThreadTables();
  // UNC: COMPANIA text 21, BODEGA text 3, UNIDAD text 11, UNDCIAL text 5.
  t.UNC.RunStatement(
      "SELECT 'Compa\361\355a de nombre muy largo' AS COMPANIA, 'BOD' AS BODEGA, "
      "'KILOGRAMOS' AS UNIDAD, NULL AS UNDCIAL");
  EOC_ASSERT_OK(LastError());
  ASSERT_EQ(t.UNC.access().Next(), 0);
  EXPECT_EQ(t.UNC.rec.COMPANIA.view(), "Compa\361\355a de nombre m");
  EXPECT_EQ(t.UNC.rec.BODEGA.view(), "BO");
  EXPECT_EQ(t.UNC.rec.UNIDAD.view(), "KILOGRAMOS");
  EXPECT_EQ(t.UNC.rec.UNDCIAL.view(), "");
  // OCPC: CNSOCP, ITEM_OCPC, IMPUTACION, COSTO float.
  struct Case {
    const char* name;
    const char* value;
    double expected;
  } const kNumbers[] = {
      {"text that is no number", "'abc'", 0},
      {"number as text", "'  42.25 '", 42.25},
      {"number", "1234567.891", 1234567.891},
      {"negative", "-0.5", -0.5},
      {"exact double", "0.1", 0.1},
      {"double needing 17 digits", "CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION)",
       0.1 + 0.2},
  };
  for (const Case& c : kNumbers) {
    SCOPED_TRACE(c.name);
    t.OCPC.RunStatement(std::string(kOcpcColumns) + c.value + " AS COSTO");
    EOC_ASSERT_OK(LastError());
    ASSERT_EQ(t.OCPC.access().Next(), 0);
    EXPECT_EQ(t.OCPC.rec.COSTO.get(), c.expected);
  }
}

TEST_P(TableTest, Windows1252RoundTripAndReplacedCharacters) {
  db().Exec(
      "INSERT INTO PRO (IDTERCERO, RAZONSOCIAL, DIRECCION, TELEFONOS) VALUES "
      "('Ñ1', 'Añadir', 'Dirección', 'Ω 555')");
  Tables& t = ThreadTables();
  // A 1252 text in the statement finds the UTF-8 text in the database.
  testing::internal::CaptureStderr();
  t.OCP.relate().Open(0);  // a run starts: the notice may be given again
  t.PRO.RunStatement("SELECT * FROM PRO WHERE RAZONSOCIAL = 'A\361adir'");
  EOC_ASSERT_OK(LastError());
  ASSERT_EQ(t.PRO.access().Next(), 0);
  EXPECT_EQ(t.PRO.rec.IDTERCERO.view(), "\3211");
  EXPECT_EQ(t.PRO.rec.DIRECCION.view(), "Direcci\xF3n");
  EXPECT_EQ(t.PRO.rec.TELEFONOS.view(), "? 555");
  // The same loss again in the same run is not reported twice.
  t.PRO.RunStatement("SELECT * FROM PRO");
  ASSERT_EQ(t.PRO.access().Next(), 0);
  t.OCP.relate().Close(0);
  const std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_NE(notices.find("\"?\""), std::string::npos) << notices;
  EXPECT_EQ(notices.find("\"?\""), notices.rfind("\"?\"")) << notices;

  // Keyed read with a 1252 key.
  t.PRO.ClearRecord();
  t.PRO.rec.IDTERCERO = "\3211";
  EXPECT_EQ(t.PRO.access().Fetch(KeyOf(kProDecl, "PRO:PROLLAVE")), 0);
  EXPECT_EQ(t.PRO.rec.RAZONSOCIAL.view(), "A\361adir");
}

TEST_P(TableTest, KeyedReadsFindTheRowOrLeaveTheBuffer) {
  db().Exec(
      "INSERT INTO IPF (COMPANIA, IMPUTACION, DESCRIPCION, TASA) VALUES "
      "('C1', 'IVA', 'Impuesto', 19), ('C2', 'IVA', 'Otro', 5)");
  Tables& t = ThreadTables();
  const KeyDecl& key = KeyOf(kIpfDecl, "IPF:IPFLLAVE");
  struct Case {
    const char* name;
    const char* company;
    const char* imputation;
    bool found;
    double rate;
  } const kCases[] = {
      {"both key fields", "C2", "IVA", true, 5},
      {"other company", "C1", "IVA", true, 19},
      {"miss", "C3", "IVA", false, 19},  // the buffer is left as it was
      {"trailing blank matters", "C1", "IVA ", false, 19},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    t.IPF.rec.COMPANIA = c.company;
    t.IPF.rec.IMPUTACION = c.imputation;
    t.IPF.GetByKey(key);
    EXPECT_EQ(LastError().ok(), c.found) << LastError().message();
    EXPECT_EQ(t.IPF.rec.TASA.get(), c.rate);
    t.IPF.rec.COMPANIA = c.company;
    t.IPF.rec.IMPUTACION = c.imputation;
    EXPECT_EQ(t.IPF.access().Fetch(key) == 0, c.found);
  }
}

TEST_P(TableTest, RefusedStatementLeavesNoRows) {
  db().Exec("INSERT INTO ANX (ANEXO, TEXTO) VALUES ('01', 'Contado'), ('02', 'Crédito')");
  Tables& t = ThreadTables();
  t.ANX.RunStatement("SELECT * FROM ANX ORDER BY ANEXO");
  ASSERT_EQ(t.ANX.access().Next(), 0);  // one row read, one still open
  t.ANX.RunStatement("SELECT * FROM NO_EXISTE");
  EXPECT_FALSE(LastError().ok());
  EXPECT_STRNE(BackEndError(), "");
  EXPECT_NE(t.ANX.access().Next(), 0);
  EXPECT_EQ(t.ANX.rec.ANEXO.view(), "01");  // unchanged by the failed read
  // Another connection writes while this table's sequence is open.
  t.ANX.RunStatement("SELECT * FROM ANX ORDER BY ANEXO");
  db().Exec("INSERT INTO ANX (ANEXO, TEXTO) VALUES ('03', 'Giro')");
  t.ANX.RefuseStatement("demasiado larga");
  EXPECT_EQ(LastError().message(), "demasiado larga");
  EXPECT_STREQ(BackEndError(), "");
  EXPECT_NE(t.ANX.access().Next(), 0);
  // A refusal without a reason still reads as a failure.
  t.ANX.RefuseStatement("");
  EXPECT_FALSE(LastError().ok());
  EXPECT_EQ(LastError().message(), "error");
  // The table works again with its next statement.
  t.ANX.RunStatement("SELECT * FROM ANX WHERE ANEXO = '02'");
  EOC_EXPECT_OK(LastError());
  ASSERT_EQ(t.ANX.access().Next(), 0);
  EXPECT_EQ(t.ANX.rec.TEXTO.view(), "Cr\351dito");
}

TEST_P(TableTest, RowsStreamAndABrokenReadEndsTheLoop) {
  // The fifth row fails to compute: streamed rows arrive before it, and the
  // statement itself is accepted.
  const char* sql =
      Pg() ? "SELECT x::text AS CNSOCP, '1' AS ITEM_OCPC, 'I' AS IMPUTACION, 1 / (5 - x) AS COSTO "
             "FROM generate_series(1, 9) AS x"
           : "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 9) "
             "SELECT x AS CNSOCP, '1' AS ITEM_OCPC, 'I' AS IMPUTACION, "
             "CASE WHEN x = 5 THEN abs(-9223372036854775807 - 1) ELSE 1 END AS COSTO FROM s";
  Tables& t = ThreadTables();
  t.OCPC.RunStatement(sql);
  EOC_ASSERT_OK(LastError());
  EXPECT_EQ(CountRows(t.OCPC), 4);
  EXPECT_EQ(t.OCPC.rec.CNSOCP.view(), "4");

  // A long sequence left open is ended by the table's next statement.
  const char* many =
      Pg() ? "SELECT x::text AS CNSOCP, '1' AS ITEM_OCPC, '' AS IMPUTACION, 0 AS COSTO "
             "FROM generate_series(1, 2000000) AS x"
           : "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 2000000) "
             "SELECT x AS CNSOCP, '1' AS ITEM_OCPC, '' AS IMPUTACION, 0 AS COSTO FROM s";
  t.OCPC.RunStatement(many);
  ASSERT_EQ(t.OCPC.access().Next(), 0);
  ASSERT_EQ(t.OCPC.access().Next(), 0);
  EXPECT_EQ(t.OCPC.rec.CNSOCP.view(), "2");
  t.OCPC.RunStatement(std::string(kOcpcColumns) + "0 AS COSTO");
  EOC_ASSERT_OK(LastError());
  EXPECT_EQ(CountRows(t.OCPC), 1);
  EXPECT_EQ(t.OCPC.rec.CNSOCP.view(), "A");
}

// A result longer than what is read ahead streams on its own connection:
// the statement nested in its loop runs between its rows, on another server
// backend, and the rows still arrive whole and in order. A short result
// gives its connection back at once, and the nested statement reuses it.
TEST_P(TableTest, LongResultsStreamBesideTheStatementsNestedInTheirLoop) {
  const std::string backend = Pg() ? "pg_backend_pid()::text" : "'main'";
  const auto series = [&](int n) {
    const std::string count = std::to_string(n);
    const std::string columns =
        " AS CNSOCP, '1' AS ITEM_OCPC, " + backend + " AS IMPUTACION, 0 AS COSTO";
    return Pg() ? "SELECT x::text" + columns + " FROM generate_series(1, " + count +
                      ") AS x ORDER BY x"
                : "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < " +
                      count + ") SELECT x" + columns + " FROM s";
  };
  struct Case {
    const char* name;
    int rows;
    bool shares_backend;  // the nested statements run where the outer one ran
  } const kCases[] = {
      {"one row", 1, true},
      {"a few rows", 3, true},
      {"many rows", 1000, false},
  };
  Tables& t = ThreadTables();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    t.OCPC.RunStatement(series(c.rows));
    EOC_ASSERT_OK(LastError());
    int n = 0;
    bool shared = true;
    while (t.OCPC.access().Next() == 0) {
      ++n;
      ASSERT_EQ(t.OCPC.rec.CNSOCP.view(), std::to_string(n));
      const std::string outer(t.OCPC.rec.IMPUTACION.view());
      t.WDUM.RunStatement("SELECT " + backend);
      EOC_ASSERT_OK(LastError());
      ASSERT_EQ(t.WDUM.access().Next(), 0);
      shared = shared && t.WDUM.rec.VALOR.view() == outer;
      EXPECT_NE(t.WDUM.access().Next(), 0);
    }
    EXPECT_EQ(LastError().message(), "No hay m\xE1s registros");
    EXPECT_EQ(n, c.rows);
    if (Pg()) {
      EXPECT_EQ(shared, c.shares_backend);
    }
  }
}

// Nested loops on six tables: each level runs its statement while every
// outer level's row sequence is open.
void Nest(std::vector<Table*>& tables, std::size_t level, std::string& seen) {
  if (level == tables.size()) return;
  Table& t = *tables[level];
  t.RunStatement("SELECT * FROM " + std::string(t.decl().label) + " ORDER BY 1");
  EOC_ASSERT_OK(LastError());
  while (t.access().Next() == 0) {
    seen += reinterpret_cast<const char*>(t.buffer());  // first field: a text
    Nest(tables, level + 1, seen);
  }
  seen += '.';
}

TEST_P(TableTest, SixNestedStatementsKeepTheirRows) {
  Tables& t = ThreadTables();
  std::vector<Table*> tables = {&t.OCP, &t.OCPI, &t.PRO, &t.ART, &t.RQU, &t.CTZ};
  for (Table* table : tables) {
    const std::string first = table->decl().fields[0].name;
    const std::string label = table->decl().label;
    db().Exec("INSERT INTO " + label + " (" + first + ") VALUES ('a'), ('b')");
  }
  std::string seen;
  Nest(tables, 0, seen);
  // Each level reads a and b, running the next level after each.
  std::string expected;
  for (int level = 0; level < 6; ++level) expected = "a" + expected + "b" + expected + ".";
  EXPECT_EQ(seen, expected);
}

TEST_P(TableTest, ClosingTheThreadDatabaseEndsSequencesAndReconnects) {
  db().Exec("INSERT INTO ART (ARTICULO) VALUES ('A1'), ('A2')");
  Tables& t = ThreadTables();
  t.ART.RunStatement("SELECT * FROM ART ORDER BY ARTICULO");
  ASSERT_EQ(t.ART.access().Next(), 0);
  t.EPR.rec.COMPANIA = "C1";
  t.EPR.GetByKey(KeyOf(kEprDecl, "EPR:EPRLLAVE"));  // a prepared keyed read
  platform::CloseThreadDatabase();
  EXPECT_NE(t.ART.access().Next(), 0);
  EXPECT_EQ(t.ART.rec.ARTICULO.view(), "A1");
  t.ART.RunStatement("SELECT * FROM ART WHERE ARTICULO = 'A2'");
  EOC_ASSERT_OK(LastError());
  ASSERT_EQ(t.ART.access().Next(), 0);
  EXPECT_EQ(t.ART.rec.ARTICULO.view(), "A2");
  t.EPR.GetByKey(KeyOf(kEprDecl, "EPR:EPRLLAVE"));
  EXPECT_FALSE(LastError().ok());  // no such company, but the read ran
  EXPECT_STREQ(BackEndError(), "");
}

// The statement trace holds the statements as sent; the trace of every read
// also holds the keyed reads between them, with their bound values.
TEST_P(TableTest, EveryStatementIsTracedAsSent) {
  test::TempDir dir;
  const std::string path = dir.File("trace.sql");
  const std::string reads_path = dir.File("reads.trace");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::FILE* reads = std::fopen(reads_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(reads, nullptr);
  platform::TraceStatementsTo(f);
  platform::TraceReadsTo(reads);
  Tables& t = ThreadTables();
  t.ANX.RunStatement(" SELECT * FROM ANX  WHERE  ANEXO = 'A\xF1'");
  t.CIU.ClearRecord();
  t.CIU.rec.CODIGO = "05\t01";
  const host::KeyDecl& key = KeyOf(kCiuDecl, "CIU:CIULLAVE");
  t.CIU.access().Fetch(key);
  t.ANX.RunStatement("SELECT * FROM NO_EXISTE");
  platform::TraceStatementsTo(nullptr);
  platform::TraceReadsTo(nullptr);
  std::fclose(f);
  std::fclose(reads);
  auto contents = [](const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(contents(path), " SELECT * FROM ANX  WHERE  ANEXO = 'Añ'\nSELECT * FROM NO_EXISTE\n");
  EXPECT_EQ(contents(reads_path),
            "S\t SELECT * FROM ANX  WHERE  ANEXO = 'Añ'\n"
            "K\t" +
                platform::KeyedSelectText(kCiuDecl, key) +
                "\tt05\\t01\n"
                "S\tSELECT * FROM NO_EXISTE\n");
}

TEST_P(TableTest, EachThreadHasItsOwnTables) {
  db().Exec("INSERT INTO CIU (CODIGO, NOMBRE) VALUES ('05001', 'Medellín'), ('11001', 'Bogotá')");
  const char* kCodes[] = {"05001", "11001"};
  std::string names[2];
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      Tables& t = ThreadTables();
      for (int round = 0; round < 20; ++round) {
        t.CIU.ClearRecord();
        t.CIU.rec.CODIGO = kCodes[i];
        if (t.CIU.access().Fetch(KeyOf(kCiuDecl, "CIU:CIULLAVE")) != 0) return;
      }
      names[i] = std::string(t.CIU.rec.NOMBRE.view());
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(names[0], "Medell\xEDn");
  EXPECT_EQ(names[1], "Bogot\xE1");
}

// A WAL checkpoint that must truncate the log is busy while any
// connection still reads: so it tells whether a thread left one open.
TEST(ThreadEndTest, TheThreadsConnectionsCloseWithIt) {
  test::TestDatabase db("sqlite");
  ASSERT_TRUE(db.ok()) << db.error();
  db.Exec("INSERT INTO OCP (CNSOCP) VALUES ('A'), ('B')");
  db.Exec("PRAGMA busy_timeout = 0");  // busy is answered, not waited out
  const auto checkpoint_busy = [&db] {
    std::unique_ptr<platform::Statement> st;
    EOC_EXPECT_OK(db.connection().Query("PRAGMA wal_checkpoint(TRUNCATE)", st));
    EXPECT_TRUE(st->Step());
    return std::string(st->ColumnText(0));
  };
  const auto leave_sequence_open = [] {
    Tables& t = ThreadTables();
    t.OCP.RunStatement("SELECT * FROM OCP");
    ASSERT_EQ(t.OCP.access().Next(), 0);
  };
  leave_sequence_open();  // on this thread, still open
  db.Exec("INSERT INTO OCP (CNSOCP) VALUES ('C')");
  EXPECT_EQ(checkpoint_busy(), "1");
  platform::CloseThreadDatabase();
  std::thread(leave_sequence_open).join();
  db.Exec("INSERT INTO OCP (CNSOCP) VALUES ('D')");
  EXPECT_EQ(checkpoint_busy(), "0");
}

EOC_ON_EACH_DATABASE(TableTest);

}  // namespace
}  // namespace eoc::host

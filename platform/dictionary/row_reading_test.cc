// What the tables read when a database is not shaped as declared: columns
// in another order, a declared column missing, values that are no number
// or date, keys that do not survive their field, tables that are not there.
#include <gtest/gtest.h>

#include <string>

#include "eoc/host_api/host.h"
#include "eoc/tables.h"
#include "platform/run_tally.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

class RowReadingTest : public test::OnEachDatabase {
 protected:
  bool Pg() const { return std::string(GetParam()) == "postgres"; }
  // A run starts: what is said once per run may be said again.
  void StartRun() { ThreadTables().OCP.relate().Open(0); }
  void EndRun() { ThreadTables().OCP.relate().Close(0); }
};

// OCPI made again with the same columns in the reverse order.
void ReverseColumns(test::TestDatabase& db, const TableDecl& decl) {
  std::string columns;
  for (std::size_t i = decl.fields.size(); i-- > 0;) {
    columns += decl.fields[i].name;
    if (i) columns += ", ";
  }
  const std::string label = decl.label;
  db.Exec("CREATE TABLE REVERSED AS SELECT " + columns + " FROM " + label);
  db.Exec("DROP TABLE " + label);
  db.Exec("ALTER TABLE REVERSED RENAME TO " + label);
}

TEST_P(RowReadingTest, ColumnsAreFoundByNameWhereverTheyStand) {
  db().Exec(
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, Q_OC, PCIO_UNT, DESCRIPCION) "
      "VALUES ('OC-1', '1', 3, 250.5, 'Tornillos')");
  ReverseColumns(db(), kOcpiDecl);
  db().Exec("ALTER TABLE OCPI ADD COLUMN EXTRA_NUESTRA VARCHAR(10)");
  Tables& t = ThreadTables();
  t.OCPI.RunStatement("SELECT * FROM OCPI");
  EOC_ASSERT_OK(LastError());
  ASSERT_EQ(t.OCPI.access().Next(), 0);
  EXPECT_EQ(t.OCPI.rec.CNSOCP.view(), "OC-1");
  EXPECT_EQ(t.OCPI.rec.Q_OC.get(), 3);
  EXPECT_EQ(t.OCPI.rec.PCIO_UNT.get(), 250.5);
  EXPECT_EQ(t.OCPI.rec.DESCRIPCION.view(), "Tornillos");
  EXPECT_NE(t.OCPI.access().Next(), 0);  // the sequence ends, and its snapshot with it
  // A keyed read maps its own columns the same way.
  db().Exec("INSERT INTO CIU (CODIGO, NOMBRE) VALUES ('05001', 'Medellín')");
  ReverseColumns(db(), kCiuDecl);
  t.CIU.ClearRecord();
  t.CIU.rec.CODIGO = "05001";
  ASSERT_EQ(t.CIU.access().Fetch(KeyOf(kCiuDecl, "CIU:CIULLAVE")), 0);
  EXPECT_EQ(t.CIU.rec.NOMBRE.view(), "Medell\xEDn");
}

// A statement of a shape read before is mapped again when the table's
// columns moved in between (the database prepares the shape again).
TEST_P(RowReadingTest, AShapeReadAgainAfterItsColumnsMovedFindsThemAnew) {
  db().Exec(
      "INSERT INTO OCPI (CNSOCP, ITEM_OC, Q_OC, PCIO_UNT, DESCRIPCION) "
      "VALUES ('OC-1', '1', 3, 250.5, 'Tornillos'), ('OC-2', '1', 4, 9.5, 'Tuercas')");
  Tables& t = ThreadTables();
  for (const char* key : {"OC-1", "OC-2"}) {
    SCOPED_TRACE(key);
    t.OCPI.RunStatement(std::string("SELECT * FROM OCPI WHERE CNSOCP = '") + key + "'");
    ASSERT_EQ(t.OCPI.access().Next(), 0) << LastError().message();
    EXPECT_EQ(t.OCPI.rec.CNSOCP.view(), key);
    EXPECT_EQ(t.OCPI.rec.DESCRIPCION.view(), key[3] == '1' ? "Tornillos" : "Tuercas");
    EXPECT_NE(t.OCPI.access().Next(), 0);
    ReverseColumns(db(), kOcpiDecl);
  }
}

TEST_P(RowReadingTest, ATableWithoutADeclaredColumnIsRefusedNamingIt) {
  db().Exec("INSERT INTO OCPI (CNSOCP, ITEM_OC, PCIO_UNT) VALUES ('OC-1', '1', 9)");
  db().Exec("INSERT INTO FUN (CODIGO, NOMBRE1) VALUES ('F1', 'Ana')");
  db().Exec("ALTER TABLE OCPI DROP COLUMN PCIO_UNT");
  db().Exec("ALTER TABLE FUN DROP COLUMN NOMBRE1");
  Tables& t = ThreadTables();
  const platform::LiveCounts before = platform::ThisThreadTally().Now();
  testing::internal::CaptureStderr();
  StartRun();
  t.OCPI.RunStatement("SELECT * FROM OCPI");
  EXPECT_STREQ(BackEndError(), "La tabla OCPI no tiene la columna PCIO_UNT");
  EXPECT_NE(t.OCPI.access().Next(), 0);
  t.FUN.ClearRecord();
  t.FUN.rec.CODIGO = "F1";
  t.FUN.GetByKey(KeyOf(kFunDecl, "FUN:FUNLLAVE"));
  EXPECT_FALSE(LastError().ok());
  EndRun();
  const std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_NE(notices.find("La tabla FUN no tiene la columna NOMBRE1"), std::string::npos) << notices;
  const platform::LiveCounts after = platform::ThisThreadTally().Now();
  EXPECT_EQ(after.statements_refused - before.statements_refused, 1);
  EXPECT_EQ(after.reads_failed - before.reads_failed, 1);
}

// A keyed read that finds no row is not a failure; one on a table that is
// not there is, and so is preparing a file manager whose table is missing.
TEST_P(RowReadingTest, AMissingTableIsAFailedReadNotAMissingRow) {
  Tables& t = ThreadTables();
  testing::internal::CaptureStderr();
  StartRun();
  platform::LiveCounts before = platform::ThisThreadTally().Now();
  t.BDG.ClearRecord();
  t.BDG.rec.BODEGA = "99";
  t.BDG.GetByKey(KeyOf(kBdgDecl, "BDG:BDGLLAVE"));
  EXPECT_EQ(LastError().message(), "Registro no encontrado");
  EXPECT_EQ(t.CTZC.access().UseFile(0), 0);
  EXPECT_EQ(platform::ThisThreadTally().Now().reads_failed, before.reads_failed);

  // The tables were found on these connections, whose snapshot of the run
  // also holds them (a table read in it is dropped once it ends).
  platform::CloseThreadDatabase();
  db().Exec("DROP TABLE BDG");
  db().Exec("DROP TABLE CTZC");
  for (int i = 0; i < 2; ++i) {
    t.BDG.GetByKey(KeyOf(kBdgDecl, "BDG:BDGLLAVE"));
    EXPECT_NE(LastError().message(), "Registro no encontrado");
  }
  EXPECT_NE(t.CTZC.access().UseFile(0), 0);
  EndRun();
  const std::string notices = testing::internal::GetCapturedStderr();
  const std::size_t bdg = notices.find("No se pudo leer la tabla BDG");
  EXPECT_NE(bdg, std::string::npos) << notices;
  EXPECT_EQ(bdg, notices.rfind("No se pudo leer la tabla BDG")) << "once per run: " << notices;
  EXPECT_NE(notices.find("No se pudo leer la tabla CTZC"), std::string::npos) << notices;
  EXPECT_EQ(platform::ThisThreadTally().Now().reads_failed - before.reads_failed, 3);
}

TEST_P(RowReadingTest, ValuesThatAreNoneAreToldOncePerColumnWithAnExample) {
  struct Case {
    const char* name;
    std::string cost;   // the COSTO column's value
    std::string shown;  // how the notice shows it
  };
  const Case kCases[] = {
      {"a word", "'abc'", "abc"},
      {"infinity", Pg() ? "CAST('Infinity' AS DOUBLE PRECISION)" : "9e999", "nf"},
      {"not a number", Pg() ? "CAST('NaN' AS DOUBLE PRECISION)" : "'NaN'", "NaN"},
      {"a blob", Pg() ? "CAST('\\x00ff' AS BYTEA)" : "x'00ff'", "\\x"},
  };
  Tables& t = ThreadTables();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    StartRun();
    for (int row = 0; row < 2; ++row) {
      t.OCPC.RunStatement("SELECT 'OC-7' AS CNSOCP, '3' AS ITEM_OCPC, 'X' AS IMPUTACION, " +
                          c.cost + " AS COSTO");
      EOC_ASSERT_OK(LastError());
      ASSERT_EQ(t.OCPC.access().Next(), 0);
      EXPECT_EQ(t.OCPC.rec.COSTO.get(), 0);
    }
    EndRun();
    const std::string notices = testing::internal::GetCapturedStderr();
    const std::size_t at = notices.find("OCPC.COSTO");
    ASSERT_NE(at, std::string::npos) << notices;
    EXPECT_EQ(at, notices.rfind("OCPC.COSTO")) << "once per column and run: " << notices;
    EXPECT_NE(notices.find(c.shown), std::string::npos) << notices;
    EXPECT_NE(notices.find("CNSOCP «OC-7», ITEM_OCPC «3»"), std::string::npos) << notices;
  }
  // A date the calendar lacks, and one that is no date.
  testing::internal::CaptureStderr();
  StartRun();
  for (const char* date : {"'2024-02-30'", "'ayer'"}) {
    t.RQU.RunStatement(std::string("SELECT 'R1' AS CNSRQU, '' AS COMPANIA, '' AS BODEGA, "
                                   "'' AS NRO_RQU, ") +
                       date + " AS F_REQUERIDA");
    EOC_ASSERT_OK(LastError()) << date;
    ASSERT_EQ(t.RQU.access().Next(), 0);
    EXPECT_EQ(t.RQU.rec.F_REQUERIDA.get(), 0);
  }
  EndRun();
  const std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_NE(notices.find("RQU.F_REQUERIDA"), std::string::npos) << notices;
  EXPECT_NE(notices.find("2024-02-30"), std::string::npos) << notices;
  EXPECT_EQ(notices.find("ayer"), std::string::npos) << "one example per column: " << notices;
}

// A number fills its field the same whether the database holds it as an
// integer, a real or a text, and a text field takes the number's text.
TEST_P(RowReadingTest, ANumberReadsTheSameWhateverItIsStoredAs) {
  struct Case {
    const char* name;
    const char* value;  // the SQL of the value, for COSTO and IMPUTACION
    double cost;
    const char* text;
  };
  const Case kCases[] = {
      {"integer", "42", 42, "42"},
      {"real", "0.1", 0.1, "0.1"},
      {"text", "'0.1'", 0.1, "0.1"},
      {"negative real", "-2.5", -2.5, "-2.5"},
      {"integer past 2^53", "9007199254740993", 9007199254740992.0, "9007199254740993"},
      {"null", "NULL", 0, ""},
  };
  Tables& t = ThreadTables();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    t.OCPC.RunStatement(std::string("SELECT 'OC-7' AS CNSOCP, '3' AS ITEM_OCPC, ") + c.value +
                        " AS IMPUTACION, " + c.value + " AS COSTO");
    EOC_ASSERT_OK(LastError());
    ASSERT_EQ(t.OCPC.access().Next(), 0);
    EXPECT_EQ(t.OCPC.rec.COSTO.get(), c.cost);
    EXPECT_EQ(t.OCPC.rec.IMPUTACION.view(), c.text);
  }
}

// A value that finds other rows (an order's key, its supplier's id) and did
// not survive its field makes its row unusable; any other text is just cut.
TEST_P(RowReadingTest, AValueThatFindsOtherRowsAndDidNotSurviveMakesTheRowUnusable) {
  if (Pg()) {
    for (const char* column : {"CNSOCP", "IDTERCERO", "NRO_OC"}) {
      db().Exec(std::string("ALTER TABLE OCP ALTER COLUMN ") + column + " TYPE TEXT");
    }
  }
  const auto repeat = [&](char c, int n) {
    return Pg() ? "repeat('" + std::string(1, c) + "', " + std::to_string(n) + ")"
                : "replace(hex(zeroblob(" + std::to_string(n) + ")), '00', '" + std::string(1, c) +
                      "')";
  };
  db().Exec("INSERT INTO OCP (CNSOCP, NRO_OC, IDTERCERO) VALUES ('OC-\U0001F600', '1', 'P1'), (" +
            repeat('K', 100017) + ", '2', 'P1'), ('OC-3', '3', " + repeat('P', 30) +
            "), ('OC-4', " + repeat('9', 30) + ", 'P1')");
  Tables& t = ThreadTables();
  const long before = platform::ThisThreadTally().Now().rows_unusable;
  testing::internal::CaptureStderr();
  StartRun();
  t.OCP.RunStatement("SELECT * FROM OCP ORDER BY CNSOCP");
  int rows = 0;
  while (t.OCP.access().Next() == 0) ++rows;
  EndRun();
  const std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(platform::ThisThreadTally().Now().rows_unusable - before, 3) << notices;
  EXPECT_NE(notices.find("CNSOCP «OC-?»"), std::string::npos) << notices;
  EXPECT_NE(notices.find("(100017 caracteres)"), std::string::npos) << notices;
  EXPECT_NE(notices.find("OCP.CNSOCP, con la que se buscan filas de OCPI, OCPC, tiene 100017 "
                         "caracteres y caben 40"),
            std::string::npos)
      << notices;
  EXPECT_NE(notices.find("CNSOCP «OC-3»): su columna OCP.IDTERCERO"), std::string::npos) << notices;
  EXPECT_EQ(notices.find("OC-4"), std::string::npos) << notices;
  EXPECT_LT(notices.size(), 2000u) << "the long key is shortened";
}

EOC_ON_EACH_DATABASE(RowReadingTest);

}  // namespace
}  // namespace eoc::host

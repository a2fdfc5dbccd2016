#include <cstdio>
#include <fstream>
#include <sstream>

#include "eoc/host_api/host.h"
#include "eoc/services.h"
#include "eoc/tables.h"
#include "platform/run_tally.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

struct LiteralCase {
  const char* name;
  std::string value;  // Windows-1252
  std::string literal;
};

// clang-format off
const LiteralCase kLiterals[] = {
    {"plain code", "C1", "'C1'"},
    {"empty", "", "''"},
    {"quote doubled", "O'Brien", "'O''Brien'"},
    {"only quotes", "''", "''''''"},
    {"trailing blanks kept", "01  ", "'01  '"},
    {"leading blanks kept", "  7", "'  7'"},
    {"backslash is ordinary", "a\\b", "'a\\b'"},
    {"accents", "A\361adir", "'A\361adir'"},
    {"statement words", "1' OR '1'='1", "'1'' OR ''1''=''1'"},
};
// clang-format on

TEST(FnsqlfmtTest, StandardLiteral) {
  for (const LiteralCase& c : kLiterals) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FNSQLFMT(c.value), c.literal);
    char out[64];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(FNSQLFMT(c.value, out, sizeof out), c.literal.size());
    EXPECT_STREQ(out, c.literal.c_str());
  }
  // A literal longer than the room is cut, and its full length returned.
  char small[4];
  EXPECT_EQ(FNSQLFMT("ABCDEF", small, sizeof small), 8u);
  EXPECT_EQ(std::string(small, 4), "'ABC");
}

class SettingsTest : public test::OnEachDatabase {};

TEST_P(SettingsTest, LiteralsReadBackAsTheirValue) {
  Tables& t = ThreadTables();
  for (const LiteralCase& c : kLiterals) {
    SCOPED_TRACE(c.name);
    t.WDUM.ClearRecord();
    t.WDUM.RunStatement("SELECT " + FNSQLFMT(c.value));
    EOC_ASSERT_OK(LastError()) << BackEndError();
    ASSERT_EQ(t.WDUM.access().Next(), 0);
    EXPECT_EQ(t.WDUM.rec.VALOR.view(), c.value);
  }
}

TEST_P(SettingsTest, UnfitValueRefusesTheNextStatementUnsent) {
  struct Case {
    const char* name;
    std::string value;
    const char* problem;  // part of the error text
  } const kCases[] = {
      {"zero byte", std::string("A\0B", 3), "byte cero"},
      {"undefined byte 0x81", "A\x81", "0x81"},
      {"undefined byte 0x8D", "\x8D", "0x8D"},
      {"undefined byte 0x8F", "x\x8Fy", "0x8F"},
      {"undefined byte 0x90", "\x90", "0x90"},
      {"undefined byte 0x9D", "\x9D", "0x9D"},
  };
  test::TempDir dir;
  const std::string path = dir.File("trace.sql");
  Tables& t = ThreadTables();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    platform::TraceStatementsTo(f);
    const std::string sql = "SELECT " + FNSQLFMT(c.value);
    EXPECT_EQ(sql, "SELECT ''");
    t.WDUM.RunStatement(sql);
    EXPECT_NE(LastError().message().find(c.problem), std::string::npos) << LastError().message();
    EXPECT_NE(t.WDUM.access().Next(), 0);
    // Only the statement that was refused is affected.
    t.WDUM.RunStatement("SELECT 'siguiente'");
    EOC_EXPECT_OK(LastError());
    platform::TraceStatementsTo(nullptr);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream sent;
    sent << in.rdbuf();
    EXPECT_EQ(sent.str(), "SELECT 'siguiente'\n");
  }
}

TEST_P(SettingsTest, SettingsAreCreatedOnceAndRead) {
  // Option 1 creates the missing setting with its default.
  EXPECT_EQ(LEERVSV("ZORAT:REDONDEO", 1, "Redondear los valores de la Orden de Compra (1|0)",
                    "Alfanumerica", "1"),
            "1");
  EXPECT_EQ(LEERVSV("ZORAT:REDONDEO", 1, "otra", "Alfanumerica", "0"), "1");
  EXPECT_EQ(LEERVSV("RPT:Logo", 1, "Logo de la Empresa para Reportes", "Alfanumerica", ""), "");
  // Without option 1 a missing setting is not made.
  EXPECT_EQ(LEERVSV("NO:EXISTE", 0, "d", "Alfanumerica", "x"), "");
  db().Exec("UPDATE VSV SET VALOR = 'C:\\logos\\compañía.bmp' WHERE CLAVE = 'RPT:Logo'");
  EXPECT_EQ(LEERVSV("RPT:Logo", 1, "d", "Alfanumerica", ""), "C:\\logos\\compa\361\355a.bmp");

  std::unique_ptr<platform::Statement> rows;
  ASSERT_TRUE(db().connection()
                  .Query("SELECT CLAVE, VALOR, DESCRIPCION, TIPO FROM VSV ORDER BY CLAVE", rows)
                  .ok());
  std::string table;
  while (rows->Step()) {
    for (int i = 0; i < 4; ++i) table += std::string(rows->ColumnText(i)) + "|";
    table += "\n";
  }
  EXPECT_EQ(table,
            "RPT:Logo|C:\\logos\\compañía.bmp|Logo de la Empresa para Reportes|Alfanumerica|\n"
            "ZORAT:REDONDEO|1|Redondear los valores de la Orden de Compra (1|0)|Alfanumerica|\n");
}

// A setting that cannot be read is told and counted, and the run goes on
// with what a missing setting gives.
TEST_P(SettingsTest, ASettingThatCannotBeReadIsToldNotTakenForMissing) {
  db().Exec("DROP TABLE VSV");
  testing::internal::CaptureStderr();
  ThreadTables().OCP.relate().Open(0);  // a run starts: each failure may be told again
  const platform::LiveCounts before = platform::ThisThreadTally().Now();
  EXPECT_EQ(LEERVSV("ZORAT:REDONDEO", 1, "d", "Alfanumerica", "1"), "1");
  EXPECT_EQ(LEERVSV("NO:EXISTE", 0, "d", "Alfanumerica", "x"), "");
  ThreadTables().OCP.relate().Close(0);
  const std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_NE(notices.find("No se pudo leer el ajuste ZORAT:REDONDEO"), std::string::npos) << notices;
  EXPECT_NE(notices.find("No se pudo leer el ajuste NO:EXISTE"), std::string::npos) << notices;
  EXPECT_EQ(platform::ThisThreadTally().Now().reads_failed - before.reads_failed, 2);
}

EOC_ON_EACH_DATABASE(SettingsTest);

}  // namespace
}  // namespace eoc::host

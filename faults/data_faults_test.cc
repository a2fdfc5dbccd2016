// The host program on databases that are not shaped or filled as the
// tables declare: columns in another order, a declared column or a whole
// table missing, order keys that cannot be kept, values that are no number;
// and orders whose pages could not be made. A run that could not do what
// was asked exits 1 and says what went wrong; one whose data is merely odd
// completes and says so once.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/status_testing.h"

namespace eoc::faults {
namespace {

std::vector<std::string> PrintArgs(const std::string& url, const std::string& base,
                                   const std::string& on_error = "continue") {
  return {"print", "--db",       url,        "--company", "01",        "--warehouse",
          "01",    "--dest",     "MetaFile", "--file",    base,        "--preview",
          "skip",  "--on-error", on_error,   "--ui",      "unattended"};
}

// The pages of a MetaFile run, in index order.
std::vector<std::string> Pages(const std::string& base) {
  std::vector<std::string> pages;
  for (const std::string& line : CheckOutput(base).index_lines)
    pages.push_back(test::ReadFile(line));
  return pages;
}

// Every demo order is selected and printed: the lines of standard output
// that list them, and the page count.
std::string Summary(const test::ChildResult& r) {
  std::string s = r.out;
  return s.substr(0, s.find("Copias"));
}

class DataFaults : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string kind = GetParam();
    const std::string server = test::TestDatabase::PostgresServerUrl();
    if (kind == "postgres" && server.empty()) {
      EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    }
    Renew();
  }
  void Renew() {
    demo_.reset();
    demo_ = std::make_unique<DemoDatabase>(GetParam(), 12, test::TestDatabase::PostgresServerUrl());
    ASSERT_EQ(demo_->error(), "");
  }
  bool Pg() const { return std::string(GetParam()) == "postgres"; }
  DemoDatabase& demo() { return *demo_; }
  void Exec(const std::string& sql) { ASSERT_EQ(demo().Exec(sql), "") << sql; }

  // A run into a folder of its own.
  test::ChildResult Print(test::TempDir& out, const std::string& on_error = "continue") {
    return RunEoc(PrintArgs(demo().url(), out.File("OC"), on_error));
  }

 private:
  std::unique_ptr<DemoDatabase> demo_;
};

// The table made again with the same columns in the reverse order.
void ReverseColumns(DemoDatabase& db, const std::string& table) {
  std::unique_ptr<platform::Statement> st;
  EOC_ASSERT_OK(db.connection()->Query("SELECT * FROM " + table, st));
  ASSERT_TRUE(st->Step());
  std::string columns;
  for (int col = st->ColumnCount(); col-- > 0;) {
    columns += std::string(st->ColumnName(col)) + (col ? ", " : "");
  }
  st.reset();
  for (const std::string& sql :
       {"CREATE TABLE REVERSED AS SELECT " + columns + " FROM " + table, "DROP TABLE " + table,
        "ALTER TABLE REVERSED RENAME TO " + table}) {
    ASSERT_EQ(db.Exec(sql), "") << sql;
  }
}

TEST_P(DataFaults, ATableWithItsColumnsInAnotherOrderPrintsTheSame) {
  // The same demo twice; the second with OCP and OCPI reordered.
  DemoDatabase reordered(GetParam(), 12, test::TestDatabase::PostgresServerUrl());
  ASSERT_EQ(reordered.error(), "");
  for (const char* table : {"OCPI", "OCP"}) ReverseColumns(reordered, table);
  // The pages print the time to the minute: a pair of runs that straddles
  // a minute is made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    test::TempDir a, b;
    const test::ChildResult before = Print(a);
    const test::ChildResult after = RunEoc(PrintArgs(reordered.url(), b.File("OC")));
    ASSERT_EQ(before.exit_code, 0) << before.err;
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_EQ(Summary(after), Summary(before));
    const std::vector<std::string> pages = Pages(a.File("OC"));
    ASSERT_FALSE(pages.empty());
    if (Pages(b.File("OC")) == pages) return;
  }
  ADD_FAILURE() << "the pages of the reordered tables differ";
}

TEST_P(DataFaults, ATableWithoutADeclaredColumnFailsTheRunNamingIt) {
  Exec("ALTER TABLE OCPI DROP COLUMN PCIO_UNT");
  for (const char* on_error : {"end", "continue"}) {
    SCOPED_TRACE(on_error);
    test::TempDir out;
    const test::ChildResult r = Print(out, on_error);
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "La tabla OCPI no tiene la columna PCIO_UNT")) << r.err;
  }
}

TEST_P(DataFaults, AMissingTableFailsTheRunNamingIt) {
  for (const char* table : {"EPR", "BDG", "FUN", "CIU", "CTZC", "WDUM"}) {
    SCOPED_TRACE(table);
    Renew();  // a whole database for every table dropped
    Exec(std::string("DROP TABLE ") + table);
    test::TempDir out;
    const test::ChildResult r = Print(out);
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, table)) << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
  }
}

TEST_P(DataFaults, OrdersWhoseKeyCannotBeKeptAreToldByKeyAndFailTheRun) {
  if (Pg()) {
    Exec("ALTER TABLE OCP ALTER COLUMN CNSOCP TYPE TEXT");
  }
  const std::string long_key =
      Pg() ? "repeat('K', 100017)" : "replace(hex(zeroblob(100017)), '00', 'K')";
  // Two copies of a printed order, under keys the order buffer cannot hold.
  for (const std::string& key : {std::string("'OC-\U0001F600'"), long_key}) {
    Exec(
        "CREATE TABLE COPIED AS SELECT * FROM OCP WHERE CNSOCP = (SELECT MIN(CNSOCP) FROM OCP "
        "WHERE COMPANIA = '01' AND BODEGA = '01' AND TRAMITE = '1')");
    Exec("UPDATE COPIED SET CNSOCP = " + key);
    Exec("INSERT INTO OCP SELECT * FROM COPIED");
    Exec("DROP TABLE COPIED");
  }
  test::TempDir out;
  const test::ChildResult r = Print(out);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "CNSOCP «OC-?»")) << r.err;
  EXPECT_TRUE(Contains(r.err, "KKKK... (100017 caracteres)")) << r.err;
  EXPECT_TRUE(Contains(r.err, "2 filas que no se pudieron leer enteras")) << r.err;
  EXPECT_LT(r.err.size(), 20000u) << "long keys are shortened";
}

TEST_P(DataFaults, NumbersAndDatesThatAreNoneAreToldOncePerColumn) {
  if (Pg()) {
    Exec("ALTER TABLE OCPI ALTER COLUMN PCIO_UNT TYPE TEXT");
    Exec("ALTER TABLE OCP ALTER COLUMN F_EMISION TYPE TEXT");
  }
  Exec("UPDATE OCPI SET PCIO_UNT = 'doce'");
  Exec("UPDATE OCP SET F_EMISION = '2024-02-30'");
  test::TempDir out;
  const test::ChildResult r = Print(out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* column : {"OCPI.PCIO_UNT", "OCP.F_EMISION"}) {
    const std::size_t at = r.err.find(column);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(at, r.err.rfind(column)) << "once per column: " << r.err;
  }
  EXPECT_TRUE(Contains(r.err, "«doce» en la fila CNSOCP «")) << r.err;
}

// The lines of standard output after `title` that list keys ("  KEY").
std::vector<std::string> ListAfter(const std::string& out, const std::string& title) {
  std::vector<std::string> keys;
  std::istringstream lines(out.substr(std::min(out.find(title), out.size())));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.starts_with("  ")) keys.push_back(line.substr(2));
  return keys;
}

// Orders stay reported as printed (callers rely on that list), but the
// summary names those whose pages were lost, and the run fails.
TEST_P(DataFaults, OrdersWhosePagesWereLostAreNamedInTheSummary) {
  test::TempDir out;
  test::ChildOptions o;
  o.extra_env = {"TMPDIR=" + out.File("missing")};  // no page image can be made
  const test::ChildResult r = RunEoc(PrintArgs(demo().url(), out.File("OC")), o);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::vector<std::string> printed = ListAfter(r.out, "Órdenes reportadas como impresas");
  const std::vector<std::string> lost = ListAfter(r.out, "Órdenes con páginas perdidas");
  ASSERT_FALSE(printed.empty()) << r.out;
  for (const std::string& key : printed) {
    EXPECT_NE(std::find(lost.begin(), lost.end(), key), lost.end()) << key << "\n" << r.out;
  }
}

EOC_ON_EACH_DATABASE(DataFaults);

}  // namespace
}  // namespace eoc::faults

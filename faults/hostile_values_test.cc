// Hostile values through every value that reaches a statement: the company
// and warehouse (GLO.CIAUSR, GLO.BODEGA), the bounds and the column of a
// range criterion, and row values that become the keys of later lookups.
// Afterwards every table is still there with its rows, and on SQLite every
// statement sent is exactly one statement. And hostile option values in the
// messages that echo them: never a raw control character on the terminal,
// never a flood.
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "faults/fault_support.h"
#include "gtest/gtest.h"

namespace eoc::faults {
namespace {

struct Hostile {
  const char* name;
  const char* text;
};

// clang-format off
const Hostile kValues[] = {
    {"quote", "0'1"},
    {"statement after a quote", "01'; DELETE FROM OCP; --"},
    {"line comment", "01' --"},
    {"block comment", "01'/*"},
    {"backslash before a quote", "01\\'; DROP TABLE PRO; --"},
    {"backslash at the end", "01\\"},
    {"semicolons", ";;"},
    {"double quotes", "\"OCP\""},
    {"union", "' UNION SELECT * FROM VSV --"},
};
// clang-format on

// The characters GLO.CIAUSR, GLO.BODEGA and a range bound hold.
constexpr std::size_t kCompanyField = 21, kWarehouseField = 20, kBoundField = 20;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Every traced statement prepares on the database as exactly one statement,
// with nothing after its end.
void ExpectSingleStatements(const std::string& db_path, const std::string& trace) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const std::string& sql : Lines(trace)) {
    const char* tail = nullptr;
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    sqlite3_finalize(st);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
    const std::string rest = rc == SQLITE_OK && tail ? std::string(tail) : "";
    EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << "more than one statement: " << sql;
  }
  sqlite3_close(db);
}

class HostileValues : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string kind = GetParam();
    if (kind == "postgres" && test::TestDatabase::PostgresServerUrl().empty())
      EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    demo_ = std::make_unique<DemoDatabase>(kind, 10, test::TestDatabase::PostgresServerUrl());
    ASSERT_EQ(demo_->error(), "");
    // One ordinary run first: it creates the settings it reads.
    test::TempDir out;
    const test::ChildResult r = RunEoc(Args({}, out.File("OC")));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    before_ = Census(*demo_->connection());
    ASSERT_GE(before_.size(), 18u);
  }

  std::vector<std::string> Args(std::vector<std::string> extra, const std::string& base) {
    std::vector<std::string> a = {"print",    "--db", demo_->url(), "--dest",      "MetaFile",
                                  "--file",   base,   "--preview",  "skip",        "--on-error",
                                  "continue", "--ui", "unattended", "--trace-sql", base + ".sql"};
    bool company = false, warehouse = false;
    for (const std::string& e : extra) {
      company = company || e == "--company";
      warehouse = warehouse || e == "--warehouse";
    }
    if (!company) a.insert(a.end(), {"--company", "01"});
    if (!warehouse) a.insert(a.end(), {"--warehouse", "01"});
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // With `why`, the program's one line on standard error says it.
  void RunAndCheck(const std::vector<std::string>& extra, int exit_code = 0,
                   const char* why = nullptr) {
    test::TempDir out;
    const std::string base = out.File("OC");
    const test::ChildResult r = RunEoc(Args(extra, base));
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_EQ(r.exit_code, exit_code) << r.err;
    if (why) {
      EXPECT_TRUE(Contains(r.err, why)) << r.err;
    }
    if (std::string(GetParam()) == "sqlite")
      ExpectSingleStatements(demo_->sqlite_path(), base + ".sql");
    EXPECT_EQ(Census(*demo_->connection()), before_);
  }

  std::unique_ptr<DemoDatabase> demo_;
  std::map<std::string, long> before_;
};

TEST_P(HostileValues, CompanyWarehouseAndRangeBounds) {
  for (const Hostile& h : kValues) {
    SCOPED_TRACE(h.name);
    // A value longer than its field is refused: cut, it would select other
    // orders than the ones asked for.
    const std::size_t length = std::string(h.text).size();
    RunAndCheck({"--company", h.text}, length <= kCompanyField ? 0 : 1);
    RunAndCheck({"--warehouse", h.text}, length <= kWarehouseField ? 0 : 1);
    // Bounds may not hold the option's own separator.
    if (std::string(h.text).find(':') == std::string::npos)
      RunAndCheck({"--range", std::string("NRO_OC:") + h.text + ":" + h.text},
                  length <= kBoundField ? 0 : 1);
  }
}

TEST_P(HostileValues, RangeColumnsThatAreNotColumns) {
  const char* kColumns[] = {"NRO_OC; DELETE FROM OCP", "NRO_OC--", "1=1 OR NRO_OC",
                            "OCP.NRO_OC/**/",          "PRO.NIT",  "(SELECT 1)"};
  for (const char* column : kColumns) {
    SCOPED_TRACE(column);
    RunAndCheck({"--range", std::string(column) + ":0:9"}, 1,
                "eoc: no se imprimi\u00f3 nada: El criterio de rango");
  }
}

TEST_P(HostileValues, RowValuesThatBecomeKeys) {
  for (const Hostile& h : kValues) {
    SCOPED_TRACE(h.name);
    std::string v = h.text;
    std::string lit;
    for (char c : v) lit += c == '\'' ? std::string("''") : std::string(1, c);
    // The order's supplier, delivery party and annex, the line's article,
    // unit and origin document: each is the key of a lookup.
    // Cut to the columns' sizes, which PostgreSQL enforces.
    auto cut = [&lit](int n) { return "SUBSTR('" + lit + "', 1, " + std::to_string(n) + ")"; };
    ASSERT_EQ(demo_->Exec("UPDATE OCP SET IDTERCERO = " + cut(20) + ", DESPACHAR = " + cut(20) +
                          ", ANX2 = " + cut(2)),
              "");
    ASSERT_EQ(demo_->Exec("UPDATE OCPI SET ARTICULO = " + cut(16) + ", UNDCIAL = " + cut(4) +
                          ", CNSORIGEN = " + cut(40)),
              "");
    before_ = Census(*demo_->connection());
    RunAndCheck({});
  }
}

TEST_P(HostileValues, RowValuesWithAZeroByte) {
  if (std::string(GetParam()) != "sqlite") GTEST_SKIP() << "PostgreSQL texts hold no zero byte";
  ASSERT_EQ(demo_->Exec("UPDATE OCP SET IDTERCERO = 'P1' || char(0) || '''; DELETE FROM PRO; --', "
                        "ANX2 = char(0) || ''''"),
            "");
  ASSERT_EQ(demo_->Exec("UPDATE OCPI SET CNSORIGEN = 'R' || char(0) || ''' OR 1=1 --'"), "");
  before_ = Census(*demo_->connection());
  // Nothing is injected, but a zero byte ends each value in its field, so
  // the lookups would look for other rows than the database names: the run
  // fails, saying so.
  RunAndCheck({}, 1);
}

// A terminal's title set from a value, and a value of 100 KB.
const std::string kRetitle = "x\x1B]0;T\x07";
const std::string kHuge(100000, 'a');

// Every message that echoes a value shows its control characters as \xNN
// and cuts it past 200 characters, saying its length: the line names the
// value and stays short.
TEST(HostileOptionValues, EchoedEscapedAndCut) {
  DemoDatabase demo("sqlite", 4);
  ASSERT_EQ(demo.error(), "");
  test::TempDir out;
  const std::string missing_folder = out.File("nada") + "/";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "print" and the run's usual options
    const char* says;               // in the message, besides the value
  };
  const Case kCases[] = {
      {"database URL", {"--db", kRetitle}, "no reconocida"},
      {"huge database path", {"--db", "sqlite:" + kHuge}, "base de datos"},
      {"huge database URL", {"--db", "postgresql://u@127.0.0.1:1/" + kHuge}, "base de datos"},
      {"number", {"--mode", kRetitle}, "--mode"},
      {"huge number", {"--copies", kHuge}, "--copies"},
      {"word", {"--dest", kRetitle}, "--dest"},
      {"font", {"--font", kRetitle}, "--font"},
      {"range", {"--range", kRetitle}, "--range"},
      {"huge range", {"--range", kHuge}, "--range"},
      {"company too long", {"--company", kHuge}, "--company"},
      {"unknown option", {"--" + kRetitle}, "desconocida"},
      {"unknown option with a value", {"--" + kHuge + "=1"}, "desconocida"},
      {"trace file in a missing folder",
       {"--trace-sql", missing_folder + kHuge.substr(0, 240)},
       "archivo de trazas"},
      {"module", {"--module", out.File(kRetitle)}, ""},
      {"printer", {"--dest", "printer", "--printer", kRetitle}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"print",    "--db",        demo.url(),     "--company",
                                     "01",       "--warehouse", "01",           "--dest",
                                     "MetaFile", "--file",      out.File("OC"), "--preview",
                                     "skip",     "--ui",        "unattended"};
    // A later value of a single option would be refused as repeated: the
    // case's value replaces the usual one.
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const auto same = std::find(args.begin(), args.end(), c.args[i]);
      if (i + 1 < c.args.size() && c.args[i].starts_with("--") && same != args.end()) {
        *(same + 1) = c.args[++i];
      } else {
        args.push_back(c.args[i]);
      }
    }
    const test::ChildResult r = RunEoc(args);
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    for (const std::string* text : {&r.err, &r.out}) {
      for (unsigned char b : *text) {
        EXPECT_TRUE(b >= 0x20 ? b != 0x7F : b == '\n')
            << "a raw control character " << static_cast<int>(b)
            << " reached the terminal: " << text->substr(0, 400);
      }
    }
    const std::string first = r.err.substr(0, r.err.find('\n'));
    // Two echoes of a cut value and the message around them.
    EXPECT_LT(first.size(), 1000u) << "a message line of " << first.size() << " bytes";
    if (c.args.back() == kRetitle || c.args.back() == "--" + kRetitle) {
      EXPECT_TRUE(Contains(first, "\\x1B]0;T\\x07")) << "the value, escaped: " << first;
    }
    if (c.args.back().find(kHuge.substr(0, 240)) != std::string::npos) {
      EXPECT_TRUE(Contains(first, "caracteres)")) << "the length of the cut value: " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, HostileValues, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace eoc::faults

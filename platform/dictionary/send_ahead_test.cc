// Statements sent ahead: noted by the run before it runs them, sent at once
// (PostgreSQL pipeline mode) when the first of them runs. Every run must
// see exactly what it sees without the notes; the trace lists what the
// server got, in order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "eoc/tables.h"
#include "platform/dictionary/city_statements.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

using namespace test_statements;  // NOLINT(google-build-using-namespace): the fixture's texts

// Prepares as a shape, but its value fails when the statement runs.
constexpr const char* kBadValue =
    "SELECT * FROM CIU  WHERE  CODIGO = '1' OR CAST('abc' AS INTEGER) = 1";

class SendAheadTest : public test::OnEachDatabase {
 protected:
  void SetUp() override {
    OnEachDatabase::SetUp();
    if (IsSkipped()) return;
    std::string cities =
        "INSERT INTO CIU (CODIGO, NOMBRE) VALUES ('05001', 'Medell\xC3\xADn'), ('11001', "
        "'Bogot\xC3\xA1')";
    for (int i = 0; i < 100; ++i)
      cities += ", ('9" + std::to_string(1000 + i) + "', 'C" + std::to_string(i) + "')";
    db().Exec(cities);
    db().Exec("INSERT INTO ANX (ANEXO, TEXTO) VALUES ('A1', 'Contado'), ('A2', 'Cr\303\251dito')");
  }
  bool Pg() const { return std::string(GetParam()) == "postgres"; }

  Table& TableOf(const char* sql) {
    Tables& t = ThreadTables();
    return std::string_view(sql).find("ANX") != std::string_view::npos ? static_cast<Table&>(t.ANX)
                                                                       : static_cast<Table&>(t.CIU);
  }
  // What a run of `sql` sees: its rows' first texts, or its error texts.
  std::string Run(const char* sql) {
    Table& t = TableOf(sql);
    t.RunStatement(sql);
    if (!LastError().ok()) return "refused: " + LastError().message() + " | " + BackEndError();
    std::string rows;
    while (t.access().Next() == 0)
      rows += std::string(reinterpret_cast<const char*>(t.buffer())) + ";";
    return rows;
  }
  // Runs `runs` after noting `noted`, with the statement trace on.
  std::vector<std::string> RunTraced(const std::vector<const char*>& noted,
                                     const std::vector<const char*>& runs, std::string& trace) {
    test::TempDir dir;
    const std::string path = dir.File("trace.sql");
    std::FILE* f = std::fopen(path.c_str(), "w");
    platform::TraceStatementsTo(f);
    for (const char* sql : noted) TableOf(sql).SendAhead(sql);
    std::vector<std::string> seen;
    seen.reserve(runs.size());
    for (const char* sql : runs) seen.push_back(Run(sql));
    platform::TraceStatementsTo(nullptr);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    trace = text.str();
    return seen;
  }
};

TEST_P(SendAheadTest, RunsSeeWhatTheySeeWithoutTheNotes) {
  struct Case {
    const char* name;
    std::vector<const char*> noted;
    std::vector<const char*> runs;
    std::vector<const char*> trace_pg;      // what the server got, in order
    std::vector<const char*> trace_sqlite;  // statements as they run
  } const kCases[] = {
      {"in turn",
       {kCity1, kAnnex, kCity2},
       {kCity1, kAnnex, kCity2},
       {kCity1, kAnnex, kCity2},
       {kCity1, kAnnex, kCity2}},
      {"refused in the middle: the rest goes again in its turn",
       {kCity1, kRefused, kCity2},
       {kCity1, kRefused, kCity2},
       {kCity1, kRefused, kCity2, kCity2},
       {kCity1, kRefused, kCity2}},
      {"value refused when run",
       {kCity1, kBadValue, kAnnex},
       {kCity1, kBadValue, kAnnex},
       {kCity1, kBadValue, kAnnex, kAnnex},
       {kCity1, kBadValue, kAnnex}},
      {"another statement drops the rest",
       {kCity1, kAnnex},
       {kCity1, kCity2, kAnnex},
       {kCity1, kAnnex, kCity2, kAnnex},
       {kCity1, kCity2, kAnnex}},
      {"first run not noted: nothing is sent ahead",
       {kAnnex, kCity2},
       {kCity1, kAnnex, kCity2},
       {kCity1, kAnnex, kCity2},
       {kCity1, kAnnex, kCity2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string plain_trace, trace;
    const std::vector<std::string> plain = RunTraced({}, c.runs, plain_trace);
    EXPECT_EQ(RunTraced(c.noted, c.runs, trace), plain);
    std::string expected;
    for (const char* sql : Pg() ? c.trace_pg : c.trace_sqlite) expected += std::string(sql) + "\n";
    EXPECT_EQ(trace, expected);
    // And the connections are free again for what follows.
    EXPECT_EQ(Run(kCity1), "05001;");
    EXPECT_EQ(Run(kAnnex), "A2;");
  }
}

// A result longer than what is read whole stays open on its connection;
// the statement noted after it runs on its own, and both read to the end.
TEST_P(SendAheadTest, LongResultStaysOpenWhileTheNextRuns) {
  test::TempDir dir;
  const std::string path = dir.File("trace.sql");
  std::FILE* f = std::fopen(path.c_str(), "w");
  platform::TraceStatementsTo(f);
  Tables& t = ThreadTables();
  t.CIU.SendAhead(kAllCities);
  t.ANX.SendAhead(kAnnex);
  t.CIU.RunStatement(kAllCities);
  EOC_ASSERT_OK(LastError());
  int cities = 0;
  for (; cities < 3 && t.CIU.access().Next() == 0; ++cities) {
  }
  EXPECT_EQ(Run(kAnnex), "A2;");
  while (t.CIU.access().Next() == 0) ++cities;
  EXPECT_EQ(cities, 102);
  platform::TraceStatementsTo(nullptr);
  std::fclose(f);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string once = std::string(kAllCities) + "\n" + kAnnex + "\n";
  EXPECT_EQ(text.str(), Pg() ? once + kAnnex + "\n" : once);
  EXPECT_EQ(Run(kCity1), "05001;");
}

// On one connection (UseOneConnectionPerThread) a long result is read whole,
// so the statements sent ahead and the keyed reads inside its loop go on the
// same connection, and every read sees what it sees on several.
TEST_P(SendAheadTest, OnOneConnectionNestedReadsSeeTheSame) {
  constexpr const char* kAnnexes = "SELECT * FROM ANX ORDER BY ANEXO";
  // The thread's connections to the test database, besides the test's own.
  auto connections = [&] {
    std::unique_ptr<platform::Statement> st;
    if (!db().connection()
             .Query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND pid <> pg_backend_pid()",
                    st)
             .ok() ||
        !st->Step()) {
      return -1L;
    }
    return std::atol(std::string(st->ColumnText(0)).c_str());
  };
  auto nested = [&](long& most) {
    Tables& t = ThreadTables();
    std::string seen;
    most = 0;
    t.CIU.RunStatement(kAllCities);
    for (int row = 0; t.CIU.access().Next() == 0; ++row) {
      if (row % 40 != 0) continue;
      seen += std::string(t.CIU.rec.CODIGO.view()) + ": ";
      t.ANX.SendAhead(kAnnex);
      t.ANX.SendAhead(kAnnexes);
      seen += Run(kAnnex) + " ";
      // A keyed read between two statements sent ahead.
      t.CIU.rec.CODIGO = "11001";
      t.CIU.GetByKey(KeyOf(kCiuDecl, "CIU:CIULLAVE"));
      seen += std::string(t.CIU.rec.NOMBRE.view()) + " " + Run(kAnnexes) + "\n";
      if (Pg()) most = std::max(most, connections());
    }
    return seen;
  };
  long most_several = 0, most_one = 0;
  const std::string several = nested(most_several);
  platform::CloseThreadDatabase();
  platform::UseOneConnectionPerThread();
  const std::string one = nested(most_one);
  platform::UseOneConnectionPerThread(false);
  platform::CloseThreadDatabase();
  EXPECT_EQ(one, several);
  EXPECT_NE(several.find("05001: A2; Bogot"), std::string::npos) << several;
  if (Pg()) {
    EXPECT_EQ(most_one, 1) << "connections held on one connection";
    EXPECT_GT(most_several, 1) << "where results stream, the nesting takes more than one";
  }
}

EOC_ON_EACH_DATABASE(SendAheadTest);

}  // namespace
}  // namespace eoc::host

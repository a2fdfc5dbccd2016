// The answers of a run: a read the run repeats is answered from what the
// run already read, on either database. What the tables hand out, and the
// statement trace, are those of a run that asks the database every time;
// the trace of what the database received says what was spared.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "eoc/host_api/host.h"
#include "eoc/tables.h"
#include "platform/dictionary/city_statements.h"
#include "platform/dictionary/result_cache.h"
#include "platform/run_tally.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

using namespace test_statements;  // NOLINT(google-build-using-namespace): the fixture's texts

constexpr const char* kCity1Apart = "SELECT * FROM CIU WHERE CODIGO = '05001'";
constexpr const char* kAnnexes = "SELECT * FROM ANX ORDER BY ANEXO";
constexpr const char* kRename = "UPDATE CIU SET NOMBRE = 'Otra' WHERE CODIGO = '05001'";
constexpr const char* kRetext = "UPDATE ANX SET TEXTO = 'Otro' WHERE ANEXO = 'A9'";
constexpr const char* kKeyed = "SELECT * FROM CIU WHERE CODIGO = ? LIMIT 1";
constexpr const char* kAnnex1 = "SELECT * FROM ANX  WHERE  ANEXO =  'A1'";
constexpr const char* kRefused1 = "SELECT * FROM ANX  WHERE  NO_HAY =  'A1'";
constexpr const char* kRefused2 = "SELECT * FROM ANX  WHERE  NO_HAY =  'A2'";

// A city's department names an annex: each city row leads to that annex,
// and to a statement the server refuses.
const host::PlannedRead kTestPlan[] = {
    {&kCiuDecl, &kAnxDecl, {{"SELECT * FROM ANX  WHERE  ANEXO =  ", "DEPARTAMENTO", {}}}, ""},
    {&kCiuDecl, &kAnxDecl, {{"SELECT * FROM ANX  WHERE  NO_HAY =  ", "DEPARTAMENTO", {}}}, ""},
};

enum class Do {
  kRun,        // runs `sql` and reads its rows
  kFromRow,    // runs `sql` with the last row read in place of "%s"
  kNote,       // notes `sql` to send ahead
  kKeyed,      // a keyed read of CIU with `sql` as its code
  kNewRun,     // ends the run and starts another
  kTerminate,  // ends every server backend of the database but the caller's
  kChange,     // another connection renames the first city, on a server
  kPlan,       // plans the reads of kTestPlan for the rest of the run
  kClear,      // clears the record of `sql`'s table
};
struct Step {
  Do what;
  const char* sql = "";
};

class AnswersTest : public test::OnEachDatabase {
 protected:
  void SetUp() override {
    OnEachDatabase::SetUp();
    if (IsSkipped()) return;
    db().Exec(
        "INSERT INTO CIU (CODIGO, DEPARTAMENTO, NOMBRE) VALUES ('05001', 'A2', 'Medell\xC3\xADn'), "
        "('11001', 'A1', 'Bogot\xC3\xA1')");
    db().Exec("INSERT INTO ANX (ANEXO, TEXTO) VALUES ('A1', 'Contado'), ('A2', 'Cr\303\251dito')");
  }
  void TearDown() override {
    platform::CloseThreadDatabase();
    OnEachDatabase::TearDown();
  }
  bool Pg() const { return std::string(GetParam()) == "postgres"; }

  static Table& TableOf(std::string_view sql) {
    Tables& t = ThreadTables();
    return sql.find("ANX") != std::string_view::npos ? static_cast<Table&>(t.ANX)
                                                     : static_cast<Table&>(t.CIU);
  }
  // The text of a row: its code and its name.
  static std::string Row(const Table& t) {
    const auto* at = reinterpret_cast<const char*>(t.buffer());
    for (const FieldDecl& f : t.decl().fields) {
      const std::string_view name = f.name;
      if (name == "NOMBRE" || name == "TEXTO") return std::string(at) + "," + (at + f.offset);
    }
    return at;
  }
  // What a read hands out: its rows, or its error text.
  static std::string Rows(Table& t) {
    if (!LastError().ok()) return "refused: " + LastError().message();
    std::string rows;
    while (t.access().Next() == 0) rows += Row(t) + ";";
    return rows;
  }
  std::string Keyed(const char* code) {
    Table& t = ThreadTables().CIU;
    t.ClearRecord();
    std::snprintf(reinterpret_cast<char*>(t.buffer()), 6, "%s", code);
    return t.access().Fetch(kCiuDecl.keys[0]) == 0 ? Row(t) : "none";
  }
  void Terminate() {
    db().Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
        "current_database() AND pid <> pg_backend_pid()");
  }

  struct Seen {
    std::vector<std::string> reads;  // what each read handed out
    std::string statements;          // the statement trace
    std::vector<std::string> wire;   // what the server received
  };
  Seen Play(const std::vector<Step>& steps) {
    test::TempDir dir;
    const std::string sql_path = dir.File("trace.sql"), wire_path = dir.File("wire.tsv");
    std::FILE* sql = std::fopen(sql_path.c_str(), "w");
    std::FILE* wire = std::fopen(wire_path.c_str(), "w");
    platform::TraceStatementsTo(sql);
    platform::TraceWireTo(wire);
    Seen seen;
    Table& run = ThreadTables().OCP;
    run.relate().Open(0);
    std::string last_row;
    for (const Step& s : steps) {
      std::string text = s.sql;
      switch (s.what) {
        case Do::kFromRow:
          text.replace(text.find("%s"), 2, last_row);
          [[fallthrough]];
        case Do::kRun: {
          Table& t = TableOf(text);
          t.RunStatement(text);
          seen.reads.push_back(Rows(t));
          last_row = reinterpret_cast<const char*>(t.buffer());
          break;
        }
        case Do::kNote:
          TableOf(text).SendAhead(text);
          break;
        case Do::kKeyed:
          seen.reads.push_back(Keyed(s.sql));
          break;
        case Do::kNewRun:
          run.relate().Close(0);
          run.relate().Open(0);
          break;
        case Do::kTerminate:
          if (Pg()) Terminate();
          break;
        case Do::kChange:
          if (Pg()) db().Exec(kRename);
          break;
        case Do::kPlan:
          PlanReads(kTestPlan);
          break;
        case Do::kClear:
          TableOf(text).ClearRecord();
          break;
      }
    }
    PlanReads({});
    run.relate().Close(0);
    platform::TraceStatementsTo(nullptr);
    platform::TraceWireTo(nullptr);
    std::fclose(sql);
    std::fclose(wire);
    seen.statements = test::ReadFile(sql_path);
    std::istringstream lines(test::ReadFile(wire_path));
    for (std::string line; std::getline(lines, line);) seen.wire.push_back(line);
    return seen;
  }
};

std::string S(const char* sql) { return std::string("S\t") + sql; }
std::string K(const char* code) { return std::string("K\t") + kKeyed + "\tt" + code; }

TEST_P(AnswersTest, ARunAsksTheServerOnceForEachRead) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> reads;  // what each read hands out, on both databases
    // What the server received (PostgreSQL); empty: not compared (a lost
    // link may or may not lose the answers).
    std::vector<std::string> wire;
    // What the SQLite file was asked, where it is not `wire`: nothing is
    // sent ahead there, nor read ahead by the plan, and no link is lost.
    std::vector<std::string> sqlite_wire = {};
    // The statement trace there, where it is not the statements run: those
    // sent ahead are traced when sent, and a statement sent again is traced
    // again, as in a run without answers.
    std::vector<const char*> pg_statements = {};
    // What each read hands out there, where it is not `reads`.
    std::vector<std::string> pg_reads = {};
  };
  const std::string city1 = "05001,Medell\355n;", city2 = "11001,Bogot\341;";
  const std::string annex = "A2,Cr\351dito;";
  const std::string refused = "refused: Error de SQL (instrucci\363n rechazada)";
  const Case kCases[] = {
      {"a repeat is answered",
       {{Do::kRun, kCity1}, {Do::kRun, kAnnex}, {Do::kRun, kCity1}, {Do::kRun, kCity1}},
       {city1, annex, city1, city1},
       {S(kCity1), S(kAnnex)}},
      {"the same values written apart",
       {{Do::kRun, kCity1}, {Do::kRun, kCity1Apart}},
       {city1, city1},
       {S(kCity1)}},
      {"a text made from a row read",
       {{Do::kRun, kAnnexes},
        {Do::kFromRow, "SELECT * FROM ANX  WHERE  ANEXO =  '%s'"},
        {Do::kRun, kAnnex}},
       {"A1,Contado;" + annex, annex, annex},
       {S(kAnnexes), S(kAnnex)}},
      {"a repeat among the reads sent ahead goes once",
       {{Do::kNote, kCity1},
        {Do::kNote, kAnnex},
        {Do::kNote, kCity1},
        {Do::kRun, kCity1},
        {Do::kRun, kAnnex},
        {Do::kRun, kCity1}},
       {city1, annex, city1},
       {"P\t2", S(kCity1), S(kAnnex)},
       {S(kCity1), S(kAnnex)}},
      {"a read answered before is not sent ahead",
       {{Do::kRun, kAnnex},
        {Do::kNote, kCity1},
        {Do::kNote, kAnnex},
        {Do::kRun, kCity1},
        {Do::kRun, kAnnex}},
       {annex, city1, annex},
       {S(kAnnex), "P\t1", S(kCity1)},
       {S(kAnnex), S(kCity1)}},
      {"a read not foreseen goes on its own",
       {{Do::kNote, kCity1},
        {Do::kNote, kAnnex},
        {Do::kRun, kCity1},
        {Do::kRun, kCity2},
        {Do::kRun, kAnnex}},
       {city1, city2, annex},
       {"P\t2", S(kCity1), S(kAnnex), S(kCity2), S(kAnnex)},
       {S(kCity1), S(kCity2), S(kAnnex)},
       {kCity1, kAnnex, kCity2, kAnnex}},
      {"a refused statement is refused at each of its places",
       {{Do::kRun, kCity1}, {Do::kRun, kRefused}, {Do::kRun, kCity1}, {Do::kRun, kRefused}},
       {city1, refused, city1, refused},
       {S(kCity1), S(kRefused), S(kRefused)}},
      {"refused among the reads sent ahead: the ones after it go again",
       {{Do::kNote, kCity1},
        {Do::kNote, kRefused},
        {Do::kNote, kCity2},
        {Do::kRun, kCity1},
        {Do::kRun, kRefused},
        {Do::kRun, kCity2},
        {Do::kRun, kCity2}},
       {city1, refused, city2, city2},
       {"P\t3", S(kCity1), S(kRefused), S(kCity2), S(kCity2)},
       {S(kCity1), S(kRefused), S(kCity2)},
       {kCity1, kRefused, kCity2, kCity2, kCity2}},
      {"a statement that writes drops the answers",
       {{Do::kRun, kCity1}, {Do::kRun, kRename}, {Do::kRun, kCity1}},
       {city1, "", "05001,Otra;"},
       {S(kCity1), S(kRename), S(kCity1)}},
      // The table's last answer, kept beside the run's, goes with them.
      {"a statement that writes on another table drops the answers",
       {{Do::kRun, kCity1}, {Do::kRun, kCity1}, {Do::kRun, kRetext}, {Do::kRun, kCity1}},
       {city1, city1, "", city1},
       {S(kCity1), S(kRetext), S(kCity1)}},
      {"a record changed between two answers is filled again",
       {{Do::kRun, kCity1}, {Do::kClear, kCity1}, {Do::kRun, kCity1}, {Do::kRun, kCity1}},
       {city1, city1, city1},
       {S(kCity1)}},
      {"a table's statements in turn are answered",
       {{Do::kRun, kCity1},
        {Do::kRun, kCity2},
        {Do::kRun, kCity1},
        {Do::kRun, kCity1},
        {Do::kRun, kCity2}},
       {city1, city2, city1, city1, city2},
       {S(kCity1), S(kCity2)}},
      {"keyed reads, found and missing, are answered",
       {{Do::kKeyed, "05001"}, {Do::kKeyed, "99999"}, {Do::kKeyed, "05001"}, {Do::kKeyed, "99999"}},
       {"05001,Medell\355n", "none", "05001,Medell\355n", "none"},
       {K("05001"), K("99999")}},
      {"a new run asks again",
       {{Do::kRun, kCity1},
        {Do::kKeyed, "05001"},
        {Do::kNewRun},
        {Do::kRun, kCity1},
        {Do::kKeyed, "05001"}},
       {city1, "05001,Medell\355n", city1, "05001,Medell\355n"},
       {S(kCity1), K("05001"), S(kCity1), K("05001")}},
      {"a lost link among the reads sent ahead",
       {{Do::kNote, kCity1},
        {Do::kNote, kAnnex},
        {Do::kNote, kCity2},
        {Do::kRun, kCity1},
        {Do::kTerminate},
        {Do::kRun, kAnnex},
        {Do::kRun, kCity2},
        {Do::kRun, kCity1},
        {Do::kKeyed, "11001"}},
       {city1, annex, city2, city1, "11001,Bogot\341"},
       {},
       {S(kCity1), S(kAnnex), S(kCity2), K("11001")}},
      {"a lost link before the reads that follow from rows",
       {{Do::kPlan},
        {Do::kRun, kCity2},
        {Do::kTerminate},
        {Do::kRun, kAllCities},
        {Do::kRun, kAnnex},
        {Do::kRun, kAnnex1}},
       {city2, city1 + city2, annex, "A1,Contado;"},
       {},
       {S(kCity2), S(kAllCities), S(kAnnex), S(kAnnex1)}},
      // The server refuses a read made ahead inside the run's transaction:
      // the run's later reads still see the data as it was when it began,
      // whether the refusal came when the read's shape was first prepared
      // (on a connection made anew) or in the pipeline.
      {"a refused read made ahead keeps the snapshot, its shape new",
       {{Do::kTerminate},
        {Do::kPlan},
        {Do::kRun, kAllCities},
        {Do::kChange},
        {Do::kRun, kCity1},
        {Do::kRun, kAnnex}},
       {city1 + city2, city1, annex},
       {},
       {S(kAllCities), S(kCity1), S(kAnnex)}},
      {"a refused read made ahead keeps the snapshot",
       {{Do::kPlan}, {Do::kRun, kAllCities}, {Do::kChange}, {Do::kRun, kCity1}, {Do::kRun, kAnnex}},
       {city1 + city2, city1, annex},
       {S(kAllCities), "P\t4", S(kAnnex), S(kRefused2), S(kAnnex1), S(kRefused1), S(kCity1)},
       {S(kAllCities), S(kCity1), S(kAnnex)}},
      // The server lost the run's snapshot with the link: what the run reads
      // after it is read anew.
      {"after a lost link the run reads the data as it is then",
       {{Do::kRun, kCity2}, {Do::kTerminate}, {Do::kChange}, {Do::kRun, kCity1}},
       {city2, city1},
       {},
       {S(kCity2), S(kCity1)},
       {},
       {city2, "05001,Otra;"}},
      // The run's own read is answered; the reads its rows lead to are the
      // first to meet the lost link.
      {"a lost link inside a batch of reads made ahead",
       {{Do::kRun, kAllCities},
        {Do::kPlan},
        {Do::kTerminate},
        {Do::kRun, kAllCities},
        {Do::kRun, kAnnex},
        {Do::kRun, kAnnex1}},
       {city1 + city2, city1 + city2, annex, "A1,Contado;"},
       {},
       {S(kAllCities), S(kAnnex), S(kAnnex1)}},
      {"reads that follow from rows are made ahead, a refused one dropped",
       {{Do::kPlan},
        {Do::kRun, kAllCities},
        {Do::kRun, kAnnex1},
        {Do::kRun, kAnnex},
        {Do::kRun, kRefused1},
        {Do::kRun, kAnnexes}},
       {city1 + city2, "A1,Contado;", annex, refused, "A1,Contado;" + annex},
       // The first city's annex, read before the refusal, answers the run;
       // what came after the refusal is dropped and goes again in its turn.
       {S(kAllCities), "P\t4", S(kAnnex), S(kRefused2), S(kAnnex1), S(kRefused1), S(kAnnex1),
        S(kRefused1), S(kAnnexes)},
       {S(kAllCities), S(kAnnex1), S(kAnnex), S(kRefused1), S(kAnnexes)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    db().Exec("UPDATE CIU SET NOMBRE = 'Medell\xC3\xADn' WHERE CODIGO = '05001'");
    const long failed_before = platform::ThisThreadTally().Now().reads_failed;
    testing::internal::CaptureStderr();
    const Seen seen = Play(c.steps);
    const std::string notices = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform::ThisThreadTally().Now().reads_failed, failed_before) << "no read failed";
    EXPECT_EQ(seen.reads, Pg() && !c.pg_reads.empty() ? c.pg_reads : c.reads)
        << "the rows of a run that asks the server every time";
    // The statement trace lists every statement the run ran, in its order,
    // whether the server or the run answered it.
    std::string ran;
    for (const Step& s : c.steps) {
      if (s.what == Do::kRun) ran += std::string(s.sql) + "\n";
      if (s.what == Do::kFromRow) ran += std::string(kAnnex) + "\n";
    }
    if (Pg() && !c.pg_statements.empty()) {
      ran.clear();
      for (const char* sql : c.pg_statements) ran += std::string(sql) + "\n";
    }
    if (std::string_view(c.name).starts_with("a lost link among")) {
      // What the lost pipeline held may go again, and be traced again.
      EXPECT_NE(seen.statements.find(kCity2), std::string::npos) << seen.statements;
    } else {
      EXPECT_EQ(seen.statements, ran) << "every statement the run ran, in its order";
    }
    // A lost link inside a run is told once, with the loss of its snapshot.
    const bool loses_link = Pg() && std::any_of(c.steps.begin(), c.steps.end(), [](const Step& s) {
                              return s.what == Do::kTerminate;
                            });
    auto told = [&](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = notices.find(text); at != std::string::npos;
           at = notices.find(text, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(told("se vuelve a conectar"), loses_link ? 1U : 0U)
        << "one notice of the lost link:\n"
        << notices;
    EXPECT_EQ(told("lee los datos tal como est\xC3\xA9n entonces"), loses_link ? 1U : 0U)
        << "the lost snapshot told:\n"
        << notices;
    if (!Pg()) {
      EXPECT_EQ(seen.wire, c.sqlite_wire.empty() ? c.wire : c.sqlite_wire)
          << "each read once, in the order first asked, the file asked for nothing ahead";
    } else if (!c.wire.empty()) {
      EXPECT_EQ(seen.wire, c.wire) << "each read once, in the order first asked";
    }
  }
}

// A result longer than the rows read ahead streams, and is not kept: it is
// asked again at each of its places, and hands out every row each time.
TEST_P(AnswersTest, AResultLongerThanTheLookAheadIsAskedAgain) {
  std::string insert = "INSERT INTO ANX (ANEXO, TEXTO) VALUES ";
  for (int i = 0; i < 70; ++i) {  // B0 ... H9, after A1 and A2
    char row[32];
    const char letter = static_cast<char>('B' + i / 10), digit = static_cast<char>('0' + i % 10);
    std::snprintf(row, sizeof row, "%s('%c%c', 'T%c%c')", i == 0 ? "" : ", ", letter, digit, letter,
                  digit);
    insert += row;
  }
  db().Exec(insert);
  constexpr const char* kMany = "SELECT * FROM ANX ORDER BY ANEXO";
  const Seen seen = Play({{Do::kRun, kMany}, {Do::kRun, kCity1}, {Do::kRun, kMany}});
  ASSERT_EQ(seen.reads.size(), 3U);
  for (std::size_t i : {0U, 2U}) {
    EXPECT_EQ(std::count(seen.reads[i].begin(), seen.reads[i].end(), ';'), 72)
        << "every row of the long result, each time: " << seen.reads[i];
    EXPECT_TRUE(seen.reads[i].starts_with("A1,Contado;A2,")) << seen.reads[i];
    EXPECT_TRUE(seen.reads[i].ends_with("H9,TH9;")) << seen.reads[i];
  }
  EXPECT_EQ(seen.reads[1], "05001,Medell\355n;") << "the statement between reads its own row";
  EXPECT_EQ(seen.wire, (std::vector<std::string>{S(kMany), S(kCity1), S(kMany)}))
      << "the long result asked each time";
}

EOC_ON_EACH_DATABASE(AnswersTest);

// However long the run, the answers kept stay bounded; those asked for
// again stay, the others go first.
TEST(ResultCacheTest, KeepsTheAnswersInUseWithinItsBound) {
  platform::ResultCache cache;
  platform::CopiedRows none;
  std::string key;
  auto key_of = [&](int i) {
    platform::ResultCache::StatementKey(
        "SELECT * FROM ANX WHERE ANEXO = 'A" + std::to_string(i) + "'", key);
    return key;
  };
  cache.Keep(key_of(-1), none);
  for (int i = 0; i < 20000; ++i) {
    cache.Keep(key_of(i), none);
    if (i % 1000 == 0) {
      EXPECT_NE(cache.Find(key_of(-1)), nullptr) << "an answer asked for again stays, at " << i;
    }
  }
  EXPECT_EQ(cache.Find(key_of(0)), nullptr) << "the first answers, never asked for again, went";
  EXPECT_NE(cache.Find(key_of(19999)), nullptr) << "the last answer is there";
  long kept = 0;
  for (int i = 0; i < 20000; ++i) kept += cache.Find(key_of(i)) != nullptr;
  EXPECT_LE(kept, 8192) << "two generations of at most 4,096 answers";
  EXPECT_GE(kept, 4096) << "the recent generation whole";
  // Texts written apart share one answer; other values do not.
  cache.Clear();
  platform::ResultCache::StatementKey("SELECT *  FROM ANX WHERE  ANEXO =  'A1'", key);
  cache.Keep(key, none);
  for (const char* same :
       {"SELECT * FROM ANX WHERE ANEXO = 'A1'", " SELECT * FROM ANX WHERE ANEXO = 'A1'",
        "SELECT\t*\r\nFROM ANX\vWHERE\fANEXO = 'A1'"}) {
    platform::ResultCache::StatementKey(same, key);
    EXPECT_NE(cache.Find(key), nullptr) << same;
  }
  for (const char* other :
       {"SELECT * FROM ANX WHERE ANEXO = 'A2'", "SELECT * FROM ANX WHERE ANEXO = 1",
        "SELECT * FROM ANX WHERE ANEXO = 'a1'"}) {
    platform::ResultCache::StatementKey(other, key);
    EXPECT_EQ(cache.Find(key), nullptr) << other;
  }
}

// Only a statement that reads may keep its answer; one that makes or locks
// rows, in whatever case it is written, empties the answers.
TEST(ResultCacheTest, KnowsWhatOnlyReads) {
  struct Case {
    const char* sql;
    bool only_reads;
  } const kCases[] = {
      {"SELECT * FROM ANX", true},
      {"  \n\tselect * from anx", true},
      {"SeLeCt * FROM ANX WHERE TEXTO = 'Cr\303\251dito'", true},
      {"SELECT * FROM ANX WHERE TEXTO = 'PRINTO'", true},
      {"SELECT * FROM ANX WHERE TEXTO = 'x' ORDER BY ANEXO INTO", true},
      {"SELECT * FROM ANX FOR SHARE", true},
      {"SELECT * INTO COPIA FROM ANX", false},
      {"select * Into copia from anx", false},
      {"SELECT * FROM ANX FOR UPDATE", false},
      {"select * from anx for Update of anx", false},
      {"SELECT * FROM ANX WHERE TEXTO = ' into '", false},
      {"UPDATE ANX SET TEXTO = 'x'", false},
      {"WITH A AS (SELECT 1) SELECT * FROM A", false},
      {"SELEC", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(platform::ResultCache::OnlyReads(c.sql), c.only_reads)
        << (c.only_reads ? "only reads: " : "does more than read: ") << c.sql;
  }
}

// Blanks between words do not make another statement; inside a quoted name
// they do, and so do a literal's blanks.
TEST(ResultCacheTest, KnowsWhatIsTheSameStatement) {
  std::string a, b;
  struct Same {
    const char* one;
    const char* other;
    bool same;
  } const kSame[] = {
      {"SELECT * FROM CIU  WHERE  CODIGO = '1'", " SELECT * FROM CIU WHERE\tCODIGO = '1'", true},
      {"SELECT * FROM CIU WHERE CODIGO = '1' ", "SELECT * FROM CIU WHERE CODIGO = '1'  ", true},
      {"SELECT * FROM CIU WHERE CODIGO = '1 '", "SELECT * FROM CIU WHERE CODIGO = '1'", false},
      {"SELECT \"A  B\" FROM CIU", "SELECT \"A B\" FROM CIU", false},
      {"SELECT * FROM CIU WHERE CODIGO = '1' ", "SELECT * FROM CIU WHERE CODIGO = '1'", false},
  };
  for (const Same& c : kSame) {
    platform::ResultCache::StatementKey(c.one, a);
    platform::ResultCache::StatementKey(c.other, b);
    EXPECT_EQ(a == b, c.same) << c.one << " | " << c.other;
  }
}

// A keyed read of text fields shares its answer with the statement of its
// own text, its values written in place of the "?": that statement is what
// the plan reads ahead for it. Other values, or another key, do not.
TEST(ResultCacheTest, AKeyedReadIsKnownAsTheStatementOfItsText) {
  const KeyDecl& key = kCiuDecl.keys[0];
  CiuRecord record{};
  std::string shape, keyed, statement;
  struct Case {
    const char* code;
    const char* literal;  // the code as the statement writes it
  } const kCases[] = {
      {"05001", "'05001'"}, {"O'Ne", "'O''Ne'"}, {"\xD1u", "'\xC3\x91u'"}, {"", "''"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    record.CODIGO = c.code;
    platform::ResultCache::KeyedKey(kCiuDecl, key, reinterpret_cast<unsigned char*>(&record), shape,
                                    keyed);
    platform::ResultCache::StatementKey(
        std::string("SELECT * FROM CIU WHERE CODIGO = ") + c.literal + " LIMIT 1", statement);
    EXPECT_EQ(keyed, statement);
    platform::ResultCache::StatementKey(
        std::string("SELECT * FROM CIU WHERE CODIGO = ") + c.literal + "", statement);
    EXPECT_NE(keyed, statement) << "another statement";
  }
  record.CODIGO = "05002";
  std::string other;
  platform::ResultCache::KeyedKey(kCiuDecl, key, reinterpret_cast<unsigned char*>(&record), shape,
                                  other);
  EXPECT_NE(other, keyed) << "another value";
}

}  // namespace
}  // namespace eoc::host

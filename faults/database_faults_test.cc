// The host program when its database fails under it: a PostgreSQL server
// stopped in the middle of a run, a SQLite file that cannot be written, a
// SQLite file another program holds locked. In every case the run ends by
// itself (no crash, no sanitizer report), the failures are told with the
// database's own message, and no index names a page that is not whole.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"

namespace eoc::faults {
namespace {

long LinesIn(const std::string& path) {
  std::ifstream in(path);
  long n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

std::vector<std::string> PrintArgs(const std::string& url, const std::string& base,
                                   const std::string& on_error) {
  return {"print", "--db",       url,        "--company", "01",        "--warehouse",
          "01",    "--dest",     "MetaFile", "--file",    base,        "--preview",
          "skip",  "--on-error", on_error,   "--ui",      "unattended"};
}

void ExpectEndedByItself(const test::ChildResult& r) {
  EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
  EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
}

void ExpectWholeOutput(const std::string& base) {
  const OutputCheck c = CheckOutput(base);
  for (const std::string& p : c.problems) ADD_FAILURE() << p;
}

struct StopCase {
  const char* name;
  const char* on_error;
  const char* told;  // the last line says why the run failed (nullptr: the prompt's answer)
};

// Ending at the prompt ends the program with 1; going on completes the run,
// which fails all the same with the count of what was refused.
TEST(DatabaseFaults, PostgresStoppedInTheMiddleOfARun) {
  const StopCase kCases[] = {
      {"the user ends at the first refusal", "end", nullptr},
      {"the user goes on after every refusal", "continue", "instrucciones SQL rechazadas"},
  };
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PrivatePostgres pg;
    if (!pg.error().empty()) EOC_SKIP_WITHOUT_POSTGRES(pg.error());
    // Enough orders that the run still has reads to make when the server
    // stops: it reads ahead a window of 512 orders at a time.
    DemoDatabase demo("postgres", 5000, pg.url());
    ASSERT_EQ(demo.error(), "");
    test::TempDir out;
    const std::string trace = out.File("trace.sql");
    const std::string base = out.File("OC");
    bool stopped = false;
    test::ChildOptions o;
    // Stop the server once the run is well under way.
    o.while_running = [&] {
      if (LinesIn(trace) < 60) return true;
      stopped = pg.Stop();
      return false;
    };
    std::vector<std::string> args = PrintArgs(demo.url(), base, c.on_error);
    args.insert(args.end(), {"--trace-sql", trace});
    const test::ChildResult r = RunEoc(args, o);
    ASSERT_TRUE(stopped) << "the run ended before the server could be stopped:\n" << r.err;
    ExpectEndedByItself(r);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    if (c.told) {
      EXPECT_TRUE(Contains(LastLine(r.err), c.told)) << r.err;
    }
    // The refusal shows what libpq says about the lost server.
    EXPECT_TRUE(Contains(r.err, "server") || Contains(r.err, "connection") ||
                Contains(r.err, "conexi"))
        << r.err;
    ExpectWholeOutput(base);
  }
}

// A server that restarts under a run that goes on after refusals: the next
// statement connects again (and says so) and the run carries on with it.
// The restart may catch reads on their way (refused statements, or a keyed
// read that could not be made): those fail the run with their count. Or it
// may find every connection idle between two of the run's waits: then the
// run connects again before its next statement, loses nothing and ends
// well.
TEST(DatabaseFaults, PostgresRestartedInTheMiddleOfARun) {
  PrivatePostgres pg;
  if (!pg.error().empty()) EOC_SKIP_WITHOUT_POSTGRES(pg.error());
  // Enough orders that the run still has reads to make after the restart.
  DemoDatabase demo("postgres", 5000, pg.url());
  ASSERT_EQ(demo.error(), "");
  test::TempDir out;
  const std::string trace = out.File("trace.sql");
  const std::string base = out.File("OC");
  long at_restart = 0;
  bool restarted = false;
  test::ChildOptions o;
  o.while_running = [&] {
    if (LinesIn(trace) < 60) return true;
    at_restart = LinesIn(trace);
    restarted = pg.Restart();
    return false;
  };
  std::vector<std::string> args = PrintArgs(demo.url(), base, "continue");
  args.insert(args.end(), {"--trace-sql", trace});
  const test::ChildResult r = RunEoc(args, o);
  ASSERT_TRUE(restarted) << "the run ended before the server could be restarted:\n" << r.err;
  ExpectEndedByItself(r);
  EXPECT_TRUE(Contains(r.err, "se vuelve a conectar")) << r.err;
  // Statements ran after the restart, and only the reads made while the
  // server was going down failed.
  std::istringstream lines(r.err);
  long failed = 0;
  for (std::string line; std::getline(lines, line);) {
    failed += line.starts_with("Error de SQL") || line.starts_with("No hay conexi") ||
              line.starts_with("No se pudo leer");
  }
  EXPECT_EQ(r.exit_code, failed > 0 ? 1 : 0) << r.err;
  if (failed > 0) {
    EXPECT_TRUE(Contains(LastLine(r.err), "rechazad") || Contains(LastLine(r.err), "fallid"))
        << r.err;
  }
  EXPECT_LT(failed, 10) << r.err;
  EXPECT_GT(LinesIn(trace), at_restart + failed) << r.err;
  ExpectWholeOutput(base);
  if (failed > 0) return;
  // Nothing failed: the pages are those of a run the restart never met
  // (apart from the time of day, a few bytes a page).
  const std::string again = out.File("again");
  ASSERT_EQ(RunEoc(PrintArgs(demo.url(), again, "continue")).exit_code, 0);
  EXPECT_EQ(ComparePages(again, base), "");
}

// Makes a SQLite demo and runs one normal print on it, so that the settings
// the run creates on first use exist.
struct PrintedDemo {
  DemoDatabase demo{"sqlite", 12};
  test::TempDir out;
  test::ChildResult first;
  PrintedDemo() {
    if (demo.error().empty()) first = RunEoc(PrintArgs(demo.url(), out.File("first"), "end"));
  }
};

// A server that takes no connections yet (a standby with hot_standby off,
// refused with SQLSTATE 57P03 as while it starts up) is waited for: one
// that takes them within the connect's wait serves the run as any server;
// one that never does is told once the wait is over.
TEST(DatabaseFaults, PostgresNotYetTakingConnectionsIsWaitedFor) {
  PrivatePostgres pg;
  if (!pg.error().empty()) EOC_SKIP_WITHOUT_POSTGRES(pg.error());
  DemoDatabase demo("postgres", 40, pg.url());
  ASSERT_EQ(demo.error(), "");
  ASSERT_TRUE(pg.RestartAsStandby());
  test::TempDir out;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const test::ChildResult refused = RunEoc(PrintArgs(demo.url(), out.File("A"), "end"));
  const auto waited = Clock::now() - start;
  ExpectEndedByItself(refused);
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "the database system is")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "se intent")) << "says it waited: " << refused.err;
  EXPECT_GE(waited, std::chrono::seconds(4)) << "gave up before the connect's wait was over";

  bool promoted = false;
  std::thread promote([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    promoted = pg.Promote();
  });
  const std::string base = out.File("B");
  const test::ChildResult r = RunEoc(PrintArgs(demo.url(), base, "end"));
  promote.join();
  ASSERT_TRUE(promoted) << "the standby could not be promoted";
  ExpectEndedByItself(r);
  EXPECT_EQ(r.exit_code, 0) << "printed once the server took connections: " << r.err;
  EXPECT_TRUE(CheckOutput(base).index_exists);
  ExpectWholeOutput(base);
}

TEST(DatabaseFaults, ReadOnlySqliteFilePrintsTheSame) {
  PrintedDemo d;
  ASSERT_EQ(d.demo.error(), "");
  ASSERT_EQ(d.first.exit_code, 0) << d.first.err;
  const OutputCheck before = CheckOutput(d.out.File("first"));
  ASSERT_FALSE(before.index_lines.empty());

  // Nothing can write the file or make a journal beside it. Root writes
  // anyway, so the program then runs as "nobody", from a copy that user can
  // reach wherever the build folder lies, on a copy of the database beside
  // it (no transaction is open: the file holds every row).
  const ProgramCopy program;
  ASSERT_EQ(program.error(), "");
  const std::string folder = program.File("db"), file = program.File("db/demo.sqlite");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::copy_file(d.demo.sqlite_path(), file, ec)) << ec.message();
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const std::string out = program.File("out");
  ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  test::ChildOptions o;
  o.extra_env = {"HOME=" + out};
  if (geteuid() == 0) {
    o.before_exec = [] {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    };
  }
  const test::ChildResult r = program.Run(PrintArgs("sqlite:" + file, out + "/OC", "end"), o);
  chmod(folder.c_str(), 0755);
  ExpectEndedByItself(r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const OutputCheck after = CheckOutput(out + "/OC");
  EXPECT_EQ(after.index_lines.size(), before.index_lines.size());
  ExpectWholeOutput(out + "/OC");
}

// The keys listed under a summary line "LABEL: N ..." in the text summary.
std::set<std::string> ListedUnder(const std::string& out, const std::string& label) {
  const std::vector<std::string> listed = test::ListedUnder(out, label);
  return {listed.begin(), listed.end()};
}

// The number after "LABEL: " in the text summary; -1 without that line.
long NumberAfter(const std::string& out, const std::string& label) {
  const std::size_t at = out.find("\n" + label + ": ");
  return at == std::string::npos ? -1
                                 : std::strtol(out.c_str() + at + label.size() + 3, nullptr, 10);
}

// The order rows stop reading part way: past an order number every row
// fails (a view whose extra column overflows there), as a server going
// away in the middle of the selection does. The run goes on and completes,
// and its summary says how many of the selected orders with lines it did
// not print and names the first ten, in the order of their numbers; a run
// that lost nothing has no such line.
TEST(DatabaseFaults, OrdersLeftOutByFailedReadsAreNamed) {
  DemoDatabase demo("sqlite", 80);
  ASSERT_EQ(demo.error(), "");
  test::TempDir out;
  const auto whole = RunEoc(PrintArgs(demo.url(), out.File("whole"), "continue"));
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(whole.out.find("sin imprimir"), std::string::npos) << whole.out;

  // Every printed order is then reported, so the summary's lists tell
  // exactly which were printed.
  ASSERT_EQ(demo.Exec("UPDATE OCP SET ESTADO = '1' WHERE ESTADO > '1'"), "");
  const char* kFrom = "OC-0000030";
  ASSERT_EQ(demo.Exec("ALTER TABLE OCP RENAME TO OCP_ROWS"), "");
  ASSERT_EQ(demo.Exec(std::string("CREATE VIEW OCP AS SELECT *, CASE WHEN NRO_OC > '") + kFrom +
                      "' THEN abs(-9223372036854775808) END AS FALLA FROM OCP_ROWS"),
            "");
  // The orders the run selects that have lines, in the order of their numbers.
  std::vector<std::string> selected;
  {
    std::unique_ptr<platform::Statement> st;
    ASSERT_TRUE(demo.connection()
                    ->Query("SELECT CNSOCP FROM OCP_ROWS O WHERE COMPANIA = '01' AND BODEGA = "
                            "'01' AND TRAMITE = '1' AND EXISTS (SELECT 1 FROM OCPI L WHERE "
                            "L.CNSOCP = O.CNSOCP) ORDER BY NRO_OC, CNSOCP",
                            st)
                    .ok());
    while (st->Step()) selected.emplace_back(st->ColumnText(0));
  }
  const test::ChildResult r = RunEoc(PrintArgs(demo.url(), out.File("OC"), "continue"));
  ExpectEndedByItself(r);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(LastLine(r.err), "no se imprimieron")) << r.err;

  const long printed = NumberAfter(r.out, "Órdenes impresas");
  const long missing = NumberAfter(r.out, "Órdenes seleccionadas sin imprimir");
  ASSERT_GT(printed, 0) << r.out;
  ASSERT_GT(missing, 10) << "orders past " << kFrom << " are not printed:\n" << r.out;
  EXPECT_EQ(printed + missing, static_cast<long>(selected.size())) << r.out;
  // The first ten missing are the first ten selected that were not printed.
  const std::set<std::string> reported = ListedUnder(r.out, "Órdenes reportadas como impresas");
  std::string named;
  int listed = 0;
  for (const std::string& key : selected) {
    if (reported.count(key)) continue;
    named += (listed ? ", " : "") + key;
    if (++listed == 10) break;
  }
  EXPECT_EQ(static_cast<long>(reported.size()), printed) << r.out;
  EXPECT_NE(
      r.out.find("\nÓrdenes seleccionadas sin imprimir: " + std::to_string(missing) + " de " +
                 std::to_string(selected.size()) + " (las 10 primeras: " + named + ", ...)\n"),
      std::string::npos)
      << "expected the first ten missing: " << named << "\n"
      << r.out;

  std::vector<std::string> args = PrintArgs(demo.url(), out.File("json"), "continue");
  args.emplace_back("--json");
  const test::ChildResult json = RunEoc(args);
  EXPECT_EQ(json.exit_code, 1) << json.err;
  EXPECT_NE(json.out.find(",\"orders_missing\":{\"count\":" + std::to_string(missing) +
                          ",\"selected\":" + std::to_string(selected.size()) + ",\"first\":[\""),
            std::string::npos)
      << json.out;
  // After orders_not_reported, before pages.
  EXPECT_LT(json.out.find("\"orders_not_reported\""), json.out.find("\"orders_missing\""));
  EXPECT_LT(json.out.find("\"orders_missing\""), json.out.find("\"pages\""));
}

struct LockCase {
  const char* name;
  const char* on_error;
  std::vector<std::string> company;  // --empresa and --nit spare the company lookup
  const char* told;                  // nullptr: the prompt's answer
};

// A lock held past the busy timeout fails the run wherever it is met: in the
// host program's company lookup, before the run, or in the run's
// statements, refused even when the user goes on.
TEST(DatabaseFaults, LockedSqliteFileIsToldAndTheRunEnds) {
  const std::vector<std::string> kCompany = {"--empresa", "Demo", "--nit", "1"};
  const LockCase kCases[] = {
      {"the company lookup meets the lock", "continue", {}, "la tabla EPR"},
      {"the user ends at the first refusal", "end", kCompany, nullptr},
      {"the user goes on: the refusals fail the run", "continue", kCompany, "rechazad"},
  };
  PrintedDemo d;
  ASSERT_EQ(d.demo.error(), "");
  ASSERT_EQ(d.first.exit_code, 0) << d.first.err;
  // Another program holds the file locked for writing for the whole run.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(d.demo.sqlite_path().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM WDUM;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  for (const LockCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir out;
    std::vector<std::string> args = PrintArgs(d.demo.url(), out.File("OC"), c.on_error);
    args.insert(args.end(), c.company.begin(), c.company.end());
    const test::ChildResult r = RunEoc(args);
    ExpectEndedByItself(r);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "locked")) << r.err;
    if (c.told) {
      EXPECT_TRUE(Contains(LastLine(r.err), c.told)) << r.err;
    }
    EXPECT_FALSE(CheckOutput(out.File("OC")).index_exists);
    ExpectWholeOutput(out.File("OC"));
  }
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
}

// A SQLite database named by a FIFO, a device or a folder is told for what
// it is, by every command that opens one; a FIFO is never waited on.
TEST(SqliteFile, NameThatIsNoDatabaseFileIsToldForWhatItIs) {
  test::TempDir dir;
  const std::string fifo = dir.File("compras.db");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.path().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    const char* says;
  } const kCases[] = {
      {"print on a FIFO", PrintArgs("sqlite:" + fifo, dir.File("OC"), "end"), fifo,
       "es una tuber\u00eda (FIFO)"},
      {"print on a device", PrintArgs("sqlite:/dev/null", dir.File("OC"), "end"), "/dev/null",
       "es un dispositivo"},
      {"print on a folder", PrintArgs("sqlite:" + folder, dir.File("OC"), "end"), folder,
       "es una carpeta"},
      {"init-db on a FIFO",
       {"init-db", "--db", "sqlite:" + fifo},
       fifo,
       "es una tuber\u00eda (FIFO)"},
      {"demo-db on a device",
       {"demo-db", "--db", "sqlite:/dev/null", "--orders", "1"},
       "/dev/null",
       "es un dispositivo"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const test::ChildResult r = RunEocWithin(30, c.args);
    ExpectEndedByItself(r);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, c.path + " " + c.says + ", no un archivo de base de datos"))
        << "expected the path told as what it is:\n"
        << r.err;
    EXPECT_FALSE(Contains(r.err, "no existe")) << r.err;
  }
}

}  // namespace
}  // namespace eoc::faults

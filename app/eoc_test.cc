// The host program end to end: real `eoc` processes on databases made by
// the test, checked through their exit status, their output, the files they
// write and the statements they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/eoc_child.h"
#include "app/print_request.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "testing/child_process.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

using child::Eoc;
using child::RunEoc;

// A module the build makes for contract version 999, which this host refuses.
std::string Contract999Module() { return child::BuildDir() + "/lib/test/contract999/libeoc01.so"; }

// The order keys the summary lists as reported printed.
std::multiset<std::string> Reported(const std::string& out) {
  const std::vector<std::string> listed =
      test::ListedUnder(out, "Órdenes reportadas como impresas");
  // A multiset ignores the order of the list but keeps duplicates, so an order reported twice does
  // not compare equal to one reported once.
  return {listed.begin(), listed.end()};
}

// Collects the first column of every row. A failed query is recorded without leaving the function,
// which is why the loop also tests st before stepping.
std::multiset<std::string> Keys(platform::Connection& db, const std::string& sql) {
  std::multiset<std::string> keys;
  std::unique_ptr<platform::Statement> st;
  EOC_EXPECT_OK(db.Query(sql, st)) << sql;
  while (st && st->Step()) keys.insert(std::string(st->ColumnText(0)));
  return keys;
}

// Orders a run reports: selected, with at least one line, status not beyond 1.
std::string ReportedOrders(const std::string& conditions) {
  // The expected orders come from the test's own SQL, not from the program, so the two can be
  // compared. `conditions` is pasted in as SQL and must be a complete expression that can stand
  // between ANDs.
  return "SELECT CNSOCP FROM OCP O WHERE COMPANIA = '01' AND BODEGA = '01' AND " + conditions +
         " AND ESTADO <= '1' AND EXISTS (SELECT 1 FROM OCPI L WHERE L.CNSOCP = O.CNSOCP)";
}

// Counts newlines, so a last line without one is not counted. Checks for exactly one line
// therefore also require that it ends.
int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// is_empty throws when the folder does not exist, so a test that removes out_dir() must create it
// again before calling this.
bool Empty(const fs::path& dir) { return fs::is_empty(dir); }

// A SQLite demo database made by the program itself.
class EocTest : public ::testing::Test {
 protected:
  // Each test gets its own database of 40 orders, built by child processes; db_ is opened once
  // they have ended. The output folder starts empty and apart from the database and the traces, so
  // checking that it is empty looks at print output alone.
  void SetUp() override {
    url_ = "sqlite:" + dir_.File("demo.sqlite");
    const auto init = RunEoc({"init-db", "--db", url_});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    const auto demo = RunEoc({"demo-db", "--db", url_, "--orders", "40", "--seed", "3"});
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    EOC_ASSERT_OK(platform::Connection::Open(url_, db_));
    fs::create_directory(out_dir());
  }
  fs::path out_dir() const { return dir_.path() / "out"; }
  // A prefix rather than a file: the index adds ".wsy" to it and the pages add "001.wmf",
  // "002.wmf" and so on.
  std::string Base() const { return (out_dir() / "OC").string(); }

  // Builds a complete, valid print command, so that a refused case fails for the one thing it
  // changes. `extra` goes last, which lets Print({"--copies"}) end in an option without its value.
  std::vector<std::string> Print(std::vector<std::string> extra,
                                 const std::string& company = "01") const {
    std::vector<std::string> a = {"print",       "--db",      url_,     "--company", company,
                                  "--warehouse", "01",        "--dest", "MetaFile",  "--file",
                                  Base(),        "--preview", "skip",   "--ui",      "unattended"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // Members are destroyed in reverse order, so the connection in db_ closes before the temporary
  // folder goes.
  test::TempDir dir_;
  std::string url_;
  std::unique_ptr<platform::Connection> db_;
};

TEST_F(EocTest, PrintReportsTheSelectedOrdersAndWritesPagesAndIndex) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::string conditions;  // which orders the run must report
  };
  // Each case pairs command-line options with the SQL condition that should select the same
  // orders. The case with two ranges shows that they combine with AND; its lower bound OC-0000001
  // is left out of the SQL, so the case relies on no selected order having a lower number.
  const Case kCases[] = {
      {"tramit state 1", {}, "TRAMITE = '1'"},
      {"mode 1: tramit state 2 and beyond", {"--mode", "1"}, "TRAMITE >= '2'"},
      {"range on the order number",
       {"--range", "OCP.NRO_OC:OC-0000002:OC-0000009"},
       "TRAMITE = '1' AND NRO_OC >= 'OC-0000002' AND NRO_OC <= 'OC-0000009'"},
      {"two ranges",
       {"--range", "OCP.NRO_OC:OC-0000001:OC-0000030", "--range", "OCP.ESTADO:1:1"},
       "TRAMITE = '1' AND NRO_OC <= 'OC-0000030' AND ESTADO = '1'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or pages left by a longer earlier run could satisfy the checks on
    // this one.
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
    const auto r = RunEoc(Print(c.extra));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Respuesta: 1 (la ejecución terminó)\n"), std::string::npos) << r.out;
    const auto expected = Keys(*db_, ReportedOrders(c.conditions));
    // Without this, a condition that matches no order would let an empty report pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Reported(r.out), expected);

    // The index lists every page copy, each of which exists and is named
    // in the output.
    const std::string index = test::ReadFile(Base() + ".wsy");
    // The index has one line more than there are page copies. With 4 lines, copies is 3 and the
    // loop looks for OC001.wmf to OC003.wmf.
    const int copies = Lines(index) - 1;
    ASSERT_GT(copies, 0) << r.out;
    for (int i = 1; i <= copies; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "OC%03d.wmf", i);
      EXPECT_TRUE(fs::exists(out_dir() / name)) << name;
      // The index gives full paths. Dropping the "OC" from "OC001.wmf" and joining the rest to
      // Base(), which already ends in "OC", gives the path to look for.
      EXPECT_NE(index.find(Base() + std::string(name).substr(2)), std::string::npos) << name;
    }
    // The page copies and the index.
    EXPECT_NE(r.out.find("Archivos escritos: " + std::to_string(copies + 1) + "\n"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(EocTest, CommandLineTextsReachTheStatementsAsWindows1252) {
  // A company code with an accent must be sent as that character, not as
  // the two bytes of its UTF-8 form read as Windows-1252 ("Ã±").
  const std::string trace = dir_.File("trace.sql");
  // The run still succeeds with this company; the test is about the text in the statement, not
  // about the orders found.
  const auto r = RunEoc(Print({"--trace-sql", trace}, "0ñ"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string sent = test::ReadFile(trace);
  // The literal here is UTF-8, so the trace must hold the value as UTF-8 too; a lone Windows-1252
  // byte F1 would not match. The two spaces after "=" are part of the statement as sent.
  EXPECT_NE(sent.find("OCP.COMPANIA =  '0ñ'"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Ã"), std::string::npos) << sent;
}

// The read trace holds every statement of the statement trace, in its
// order, with the keyed reads and their values between them.
TEST_F(EocTest, ReadTraceListsTheStatementsAndTheKeyedReads) {
  const std::string statements = dir_.File("trace.sql"), reads = dir_.File("reads.tsv");
  const auto r = RunEoc(Print({"--trace-sql", statements, "--trace-reads", reads}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream sent(test::ReadFile(statements)), read(test::ReadFile(reads));
  std::string line, from_reads;
  long keyed = 0;
  while (std::getline(read, line)) {
    // Drops the "S" and the tab, and puts back the newline that getline removed, so the joined
    // text can be compared with the other trace byte for byte.
    if (line.starts_with("S\t")) from_reads += line.substr(2) + "\n";
    if (line.starts_with("K\tSELECT")) ++keyed;
  }
  EXPECT_EQ(from_reads, test::ReadFile(statements));
  // The comparison above would also hold for a trace with no keyed reads, so at least one is
  // required.
  EXPECT_GT(keyed, 0);
}

TEST_F(EocTest, CancelAndRefusalsEndWithTheirStatusAndWriteNothing) {
  struct Case {
    // `says` may be left out of a case. It is then an empty string, which find locates at position
    // 0, so that check passes and the others still apply.
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string says;  // a part of the one line on standard error
  };
  // One path shared by the cases that must stop before the first statement. It lies outside
  // out_dir(), so it has its own check at the end of the loop.
  const std::string trace = dir_.File("refused.sql");
  // The name alone has 70 characters, past the 60 allowed to --file however short the temporary
  // folder's path is.
  const std::string long_base = (out_dir() / std::string(70, 'x')).string();
  // Print({}) with the value of `option` replaced.
  auto with = [&](const std::string& option, const std::string& value) {
    std::vector<std::string> a = Print({});
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] == option) a[i + 1] = value;
    return a;
  };
  // The --ui qt cases depend on RunEoc removing DISPLAY and WAYLAND_DISPLAY from the child. The
  // field lengths go one past their limit: 22 characters for a company of 21, and 21 for a
  // warehouse or a range bound of 20.
  const Case kCases[] = {
      {"cancelled device choice", Print({"--cancel"}), 2},
      {"init-db on a database with tables", {"init-db", "--db", url_}, 1},
      {"demo-db on a database with orders", {"demo-db", "--db", url_}, 1},
      {"missing database file",
       {"print", "--db", "sqlite:" + dir_.File("nada.sqlite"), "--company", "01", "--warehouse",
        "01", "--dest", "MetaFile", "--file", Base(), "--trace-sql", trace},
       1},
      {"unknown database kind",
       {"print", "--db", "mysql://x/y", "--company", "01", "--warehouse", "01", "--dest",
        "MetaFile", "--file", Base()},
       1},
      {"unknown option", Print({"--colour", "red"}), 1},
      {"unknown command", {"imprimir"}, 1},
      {"missing value", Print({"--copies"}), 1},
      {"copies out of range", Print({"--copies", "0"}), 1},
      {"job wait not a number", Print({"--job-wait", "mucho"}), 1, "--job-wait"},
      {"job wait below zero", Print({"--job-wait", "-1"}), 1, "de 0 a 86400"},
      {"unknown destination", Print({"--dest", "Fax"}), 1},
      {"range without bounds", Print({"--range", "OCP.NRO_OC"}), 1},
      {"file base too long", Print({"--file", long_base}), 1},
      {"bad font", Print({"--font", "Arial,grande"}), 1},
      {"character outside Windows-1252", Print({"--empresa", "Łódź"}), 1},
      {"missing module", Print({"--module", dir_.File("libnada.so"), "--trace-sql", trace}), 1},
      {"module built for another contract version",
       Print({"--module", Contract999Module(), "--trace-sql", trace}), 1,
       "el módulo " + Contract999Module() +
           " se hizo para la versión 999.0 del contrato; este anfitrión es de la versión 1.0"},
      {"demo-db with a bad number", {"demo-db", "--db", url_, "--orders", "muchas"}, 1},
      {"misspelled printer, told before the run",
       {"print", "--db", url_, "--company", "01", "--warehouse", "01", "--dest", "printer",
        "--printer", "Impresora-Que-No-Existe", "--ui", "unattended", "--trace-sql", trace},
       1},
      {"generic printer other than PDF",
       {"print", "--db", url_, "--company", "01", "--warehouse", "01", "--dest", "Disco", "--file",
        Base(), "--generic-printer", "Otra", "--ui", "unattended", "--trace-sql", trace},
       1},
      {"windows without a display", with("--ui", "qt"), 1, "--ui qt"},
      // Only the device dialog asks for the destination and the file.
      {"no destination without windows",
       {"print", "--db", url_, "--company", "01", "--warehouse", "01", "--ui", "unattended"},
       1,
       "falta la opción --dest"},
      {"no file for page images without windows",
       {"print", "--db", url_, "--company", "01", "--warehouse", "01", "--dest", "MetaFile", "--ui",
        "offscreen"},
       1,
       "necesita --file BASE"},
      {"windows without destination or file, and without a display",
       {"print", "--db", url_, "--company", "01", "--warehouse", "01", "--ui", "qt"},
       1,
       "--ui qt necesita una pantalla"},
      {"font too big for a page", Print({"--font", "Arial,999,bold"}), 1, "500"},
      {"font weight past 1000", Print({"--font", "Arial,9,99999"}), 1, "1000"},
      {"empty company", Print({}, ""), 1, "--company"},
      {"company longer than its field", Print({}, std::string(22, 'C')), 1, "21"},
      {"warehouse longer than its field", with("--warehouse", std::string(21, 'W')), 1, "20"},
      {"range bound longer than its field",
       Print({"--range", "OCP.NRO_OC:" + std::string(21, '1') + ":9"}), 1, "20"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto r = RunEoc(c.args);
    // Checked before the exit code, so that a child that did not exit normally is reported through
    // Describe() and not as a wrong status.
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    // A cancelled run ends with 2 and is not held to the form of an error message.
    if (c.exit_code == 1) {
      // One line says why; a usage error adds the command's short usage.
      EXPECT_TRUE(r.err.starts_with("eoc: ")) << r.err;
      std::istringstream lines(r.err);
      std::string line;
      // Skips the reason, whose start was checked above. Whatever follows must be a usage line or
      // its continuation, indented by five spaces; with nothing left, the loop checks nothing.
      std::getline(lines, line);
      while (std::getline(lines, line)) {
        EXPECT_TRUE(line.starts_with("uso: eoc ") || line.starts_with("     eoc ")) << r.err;
      }
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Holds for the cancelled run as well as for the refusals: neither leaves a page or an index
    // behind.
    EXPECT_TRUE(Empty(out_dir())) << c.name;
    EXPECT_FALSE(fs::exists(trace));
  }
}

// Every name the run writes under follows the rule of --file (not empty,
// UTF-8, no control character, a file's name not ending in "/"), but only
// --file, which fills ZAF.TMPFILE, is held to 60 characters. The page
// header's texts refuse control characters and lengths their globals
// cannot hold. A refused value is told before anything is written.
TEST_F(EocTest, OutputNamesAndPageHeaderTextsAreCheckedBeforeTheRun) {
  struct Bad {
    const char* name;
    std::string value;
    const char* says;
  };
  // Except for the empty one, these are endings that the loop below adds to a path. The byte FF
  // occurs nowhere in valid UTF-8, and ESC and BEL are both control characters.
  const Bad kNames[] = {
      {"empty", "", "está vacío"},
      {"escape sequence", "t\x1B]0;T\x07", "contiene un carácter de control"},
      {"newline", "a\nb", "contiene un carácter de control"},
      {"not UTF-8", "t\xFF", "no es texto UTF-8 válido"},
      {"too long for the system", std::string(5000, 'n'), "la ruta tiene"},
  };
  const std::string kOutputs[] = {"--file", "--trace-sql", "--trace-reads", "--trace-wire",
                                  "--per-order"};
  // Print({}) with `option` given `value`.
  auto run = [&](const std::string& option, const std::string& value) {
    std::vector<std::string> a = Print({});
    // Removes an option together with the value after it, so it must be used only for options that
    // take one. An option that is not in the list is left alone.
    auto drop = [&a](const char* name) {
      const auto at = std::find(a.begin(), a.end(), name);
      if (at != a.end()) a.erase(at, at + 2);
    };
    // Print already gives --file, so the old one goes before the new is added. The trace options
    // are not in its list and need no such step.
    if (option == "--file") drop("--file");
    if (option == "--per-order") {
      // It names its own files, and prints every document.
      for (const char* name : {"--file", "--preview", "--dest"}) drop(name);
      // Takes the place of the --dest MetaFile dropped just above.
      a.insert(a.end(), {"--dest", "Disco"});
    }
    a.insert(a.end(), {option, value});
    return RunEoc(a);
  };
  for (const std::string& option : kOutputs) {
    for (const Bad& b : kNames) {
      SCOPED_TRACE(option + ": " + b.name);
      // The empty value is passed as it is. The others become paths inside out_dir(), such as
      // ".../out/x" followed by the ending, so a file written by mistake would land in the folder
      // checked below.
      const auto r = run(option, b.value.empty() ? "" : (out_dir() / "x").string() + b.value);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      // The message must name the option as well as the reason, which shows that each output
      // option is checked under its own name.
      EXPECT_NE(r.err.find("valor no válido para " + option + ": " + b.says), std::string::npos)
          << r.err;
      EXPECT_TRUE(Empty(out_dir()));
    }
  }
  // Longer than --file's 60 characters: a trace or a folder may be.
  const std::string long_name = (out_dir() / std::string(70, 'l')).string();
  for (const std::string& option : kOutputs) {
    // For --file this length is an error, already covered by the test of refusals.
    if (option == "--file") continue;
    SCOPED_TRACE(option + " of 70 characters");
    const auto r = run(option, long_name);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // For a trace option this is a file, for --per-order a folder; exists accepts both, and
    // remove_all then clears either.
    EXPECT_TRUE(fs::exists(long_name)) << long_name;
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
  }

  struct Header {
    const char* option;
    std::size_t limit;  // what its global holds
  };
  const Header kHeaders[] = {{"--empresa", 100}, {"--nit", 16}, {"--usuario", 30}};
  // Each limit is tried from both sides: for --nit, 17 characters are refused and 16 accepted. The
  // accepted run comes last because it writes pages, which would spoil the check that the refusals
  // wrote nothing.
  for (const Header& h : kHeaders) {
    SCOPED_TRACE(h.option);
    const auto control = RunEoc(Print({h.option, "Demo\x1B]0;T\x07"}));
    EXPECT_EQ(control.exit_code, 1) << control.err;
    EXPECT_NE(control.err.find(std::string(h.option) + ": contiene un carácter de control"),
              std::string::npos)
        << control.err;
    const auto longer = RunEoc(Print({h.option, std::string(h.limit + 1, 'E')}));
    EXPECT_EQ(longer.exit_code, 1) << longer.err;
    EXPECT_NE(longer.err.find("el máximo es " + std::to_string(h.limit)), std::string::npos)
        << longer.err;
    const auto huge = RunEoc(Print({h.option, std::string(100000, 'E')}));
    EXPECT_EQ(huge.exit_code, 1) << huge.err;
    // Shown cuts an echoed value at 200 characters, so a value of 100000 must still give a short
    // message.
    EXPECT_LT(huge.err.size(), 1000u) << "the value is echoed cut";
    EXPECT_TRUE(Empty(out_dir()));
    const auto fits = RunEoc(Print({h.option, std::string(h.limit, 'E')}));
    EXPECT_EQ(fits.exit_code, 0) << fits.err;
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
  }
}

// The environment's answers the program cannot use: a display nobody
// serves ends the run in one line; a login name Windows-1252 cannot hold is
// printed with "?" and said once.
TEST_F(EocTest, DisplayAndLoginNameFromTheEnvironment) {
  test::ChildOptions dead;
  dead.argv = {Eoc()};
  // The list is changed by value: "unattended" appears in it once, as the answer to --ui, and
  // becomes "qt".
  for (const std::string& a : Print({})) dead.argv.push_back(a == "unattended" ? "qt" : a);
  // Either variable could steer Qt away from the X display named below, and the run would then not
  // meet the dead one.
  dead.unset_env = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  dead.extra_env = {"DISPLAY=:7391"};
  const auto r = test::RunChild(dead);
  ASSERT_TRUE(r.exited) << r.Describe() << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // Just one line, so text that a library writes to standard error about the display would fail
  // the test too.
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("DISPLAY=:7391"), std::string::npos) << r.err;
  EXPECT_TRUE(Empty(out_dir()));

  test::ChildOptions login;
  login.argv = {Eoc()};
  for (const std::string& a : Print({})) login.argv.push_back(a);
  login.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  // "Ł" has no place in Windows-1252 while the other letters do, so one "?" stands for the whole
  // character, not one for each of its two UTF-8 bytes.
  login.extra_env = {"USER=Łukasz"};
  const auto l = test::RunChild(login);
  EXPECT_EQ(l.exit_code, 0) << l.err;
  const std::size_t said = l.err.find("$USER");
  ASSERT_NE(said, std::string::npos) << l.err;
  // Searching again from just after the first hit proves that the warning is not repeated.
  EXPECT_EQ(l.err.find("$USER", said + 1), std::string::npos) << l.err;
  EXPECT_NE(l.err.find("\"?ukasz\""), std::string::npos) << l.err;
}

TEST_F(EocTest, HelpListsEveryOption) {
  const auto r = RunEoc({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const OptionSpec& s : PrintOptionSpecs()) {
    // The two spaces and the one after the name match the way OptionsHelp starts a line. The last
    // space keeps an option from being found inside a longer one that begins with the same
    // letters.
    EXPECT_NE(r.out.find("  " + std::string(s.name) + " "), std::string::npos) << s.name;
  }
  for (const char* s : {"init-db", "demo-db", "--orders", "--seed"}) {
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  }
}

TEST_F(EocTest, VersionHelpAndUsageFollowTheCommandLineConventions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* out;      // in standard output
    const char* not_out;  // not in standard output
    const char* err;      // standard error starts with this ("" = empty)
  };
  // EOC_VERSION is a string literal that the compiler joins to its neighbours. The help cases use
  // an option of the other command as the text that must be absent, so each help is shown to cover
  // its own command only.
  const Case kCases[] = {
      {"version",
       {"--version"},
       0,
       "eoc " EOC_VERSION " (libeochost " EOC_VERSION ", contrato 1.0)\n",
       "",
       ""},
      {"version of print",
       {"print", "--version"},
       0,
       "eoc " EOC_VERSION " (libeochost " EOC_VERSION ", contrato 1.0)\n",
       "",
       ""},
      {"help of the program", {"--help"}, 0, "Opciones de demo-db", "", ""},
      {"help of print", {"print", "--help"}, 0, "--preview", "--seed", ""},
      {"help of demo-db", {"demo-db", "-h"}, 0, "--seed", "--preview", ""},
      {"no command", {}, 1, "", "uso:", "eoc: falta la orden"},
      {"usage error of print", {"print", "--colour"}, 1, "", "uso:", "eoc: opción desconocida"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto r = RunEoc(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    // An empty expected text is found at position 0, so cases that expect nothing in particular
    // pass here.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    // Needs the guard for the opposite reason: an empty text is always found, and the check for
    // its absence would fail.
    if (*c.not_out) {
      EXPECT_EQ(r.out.find(c.not_out), std::string::npos) << r.out;
    }
    if (*c.err) {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
      // The newline before "uso:" puts the usage on a line of its own, after the reason.
      EXPECT_NE(r.err.find("\nuso: eoc "), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(OptionsHelp, TextsStartInOneColumnOfCharacters) {
  const std::string help = OptionsHelp(PrintOptionSpecs());
  std::istringstream in(help);
  std::string line;
  std::set<std::size_t> columns;
  while (std::getline(in, line)) {
    // Starts past the two spaces of indentation, finds the next run of two spaces, which is the
    // padding, and takes the first character after it: the column where the help text begins.
    const auto text = line.find_first_not_of(' ', line.find("  ", 2));
    // Two lines are enough: "TAMAÑO" has a letter of two bytes and the --db line has none before
    // its text. Padding counted in bytes would put them in different columns.
    if (line.find("TAMAÑO") != std::string::npos || line.starts_with("  --db ")) {
      columns.insert(CharacterCount(line.substr(0, text)));
    }
  }
  // Also fails when neither line was found, since the set is then empty.
  EXPECT_EQ(columns.size(), 1u) << help;
}

// What an unattended run prints without a --preview answer, and how the
// summary tells it.
TEST_F(EocTest, UnattendedRunsPrintByDefaultExceptMetaFile) {
  struct Case {
    const char* name;
    const char* dest;
    std::vector<std::string> preview;
    bool printed;
    const char* words;
  };
  // `words` is what the summary must say. For a run that prints nothing it follows "Impresión: "
  // directly; for one that prints, other text may stand between, so the two parts are looked for
  // separately.
  const Case kCases[] = {
      {"MetaFile: the page images are the output", "MetaFile", {}, false, "no se imprimió nada"},
      {"Disco prints the print file", "Disco", {}, true, "páginas en el archivo de impresión"},
      {"skip prints nothing",
       "Disco",
       {"--preview", "skip"},
       false,
       "no se imprimió nada (--preview skip)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
    // Built by hand because Print always answers --preview, and the default without that answer is
    // what is tested.
    std::vector<std::string> a = {"print",       "--db", url_,     "--company", "01",
                                  "--warehouse", "01",   "--dest", c.dest,      "--file",
                                  Base(),        "--ui", "auto"};
    a.insert(a.end(), c.preview.begin(), c.preview.end());
    const auto text = RunEoc(a);
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find(std::string("Impresión: ") + (c.printed ? "" : c.words)),
              std::string::npos)
        << text.out;
    if (c.printed) {
      EXPECT_NE(text.out.find(c.words), std::string::npos) << text.out;
    }
    // The print file has the name given to --file with nothing added, so Base() itself exists only
    // when Disco has printed.
    EXPECT_EQ(fs::exists(Base()), c.printed && std::string(c.dest) == "Disco");

    // The same command runs again in the folder the first run has filled, so it must also cope
    // with files that are already there.
    a.emplace_back("--json");
    const auto json = RunEoc(a);
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\"response\":1,")) << json.out;
    EXPECT_EQ(Lines(json.out), 1) << json.out;
    EXPECT_NE(json.out.find(std::string("\"printed\":") + (c.printed ? "true" : "false")),
              std::string::npos)
        << json.out;
    // The quote after the bracket means the list has at least one order. That holds even when
    // nothing was printed, so being reported does not depend on printing.
    EXPECT_NE(json.out.find("\"orders_reported\":[\""), std::string::npos) << json.out;
  }
}

// The refusal is told once on standard error, in the program's own line;
// the summary, as after every run, names it among its facts.
TEST_F(EocTest, RefusedRangeCriterionPrintsNothingAndExitsOne) {
  for (const char* ui : {"unattended", "offscreen"}) {
    SCOPED_TRACE(ui);
    // Kept as a variable because the next line overwrites the value that follows --ui, so one
    // command serves both modes.
    std::vector<std::string> args = Print({"--range", "OCPI.CANTIDAD:1:2"});
    *(std::find(args.begin(), args.end(), "--ui") + 1) = ui;
    const auto r = RunEoc(args);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.err.starts_with("eoc: no se imprimió nada: El criterio de rango 1")) << r.err;
    // The reason appears once and without usage lines: the command line was well formed, and the
    // refusal came from the criterion.
    EXPECT_EQ(Lines(r.err), 1) << "one line on standard error: " << r.err;
    EXPECT_NE(r.out.find("\nSelección rechazada: El criterio de rango 1"), std::string::npos)
        << r.out;
    EXPECT_TRUE(Empty(out_dir()));
  }
}

// demo-db says what the demo holds: its orders by company and warehouse,
// which add up to all of them, and how many a run of the demo's company and
// warehouse without --mode prints, which such a run then prints.
TEST(EocDemo, SaysWhatItHoldsAndWhatARunWithoutModePrints) {
  // Needs figures of its own, so it builds a database of 60 orders instead of using the fixture's.
  test::TempDir dir;
  const std::string url = "sqlite:" + dir.File("demo.sqlite");
  const auto demo = RunEoc({"demo-db", "--db", url, "--orders", "60", "--seed", "1"});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  std::istringstream lines(demo.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("datos de demostración en " + url + ": 60 órdenes, ")) << line;
  // said and home start at -1, a count no line can give, so a missing line is noticed: the checks
  // after the loop need home above 0 and said equal to it.
  long sum = 0, groups = 0, said = -1, home = -1;
  while (std::getline(lines, line)) {
    // Seven characters and the closing zero, which is what the %7 in the pattern below allows.
    char company[8], warehouse[8];
    long orders = 0, state_one = 0, printable = 0;
    // Reads the first half of a group line. "  compañía 01, bodega 01: 12 órdenes, ..." gives
    // "01", "01" and 12; any other line yields fewer than 3 fields and goes to the else branch.
    if (std::sscanf(line.c_str(), "  compañía %7[^,], bodega %7[^:]: %ld", company, warehouse,
                    &orders) == 3) {
      ++groups;
      sum += orders;
      // The word after the number is "orden" or "órdenes", so the second half is found by the
      // first ", " after the colon and not by a fixed pattern.
      const std::size_t counts = line.find(", ", line.find(':'));
      ASSERT_NE(counts, std::string::npos) << line;
      ASSERT_EQ(std::sscanf(line.c_str() + counts, ", %ld en trámite 1, %ld de ellas con líneas",
                            &state_one, &printable),
                2)
          << line;
      // The counts are nested: orders with lines are part of those in state 1, which are part of
      // the group.
      EXPECT_LE(printable, state_one) << line;
      EXPECT_LE(state_one, orders) << line;
      if (std::string(company) == "01" && std::string(warehouse) == "01") home = printable;
    } else {
      // The only other line allowed is the closing one. sscanf returns 1 only if all the text
      // before the number matches, so an unexpected line fails here.
      EXPECT_EQ(std::sscanf(line.c_str(),
                            "eoc print --company 01 --warehouse 01 sin --mode imprime las "
                            "órdenes en trámite 1 que tienen líneas: %ld",
                            &said),
                1)
          << "unexpected line: " << line;
    }
  }
  EXPECT_GT(groups, 1) << "the demo has other companies and warehouses: " << demo.out;
  EXPECT_EQ(sum, 60) << "every order is in one group: " << demo.out;
  EXPECT_GT(home, 0) << demo.out;
  EXPECT_EQ(said, home) << demo.out;

  const auto run =
      RunEoc({"print", "--db", url, "--company", "01", "--warehouse", "01", "--dest", "MetaFile",
              "--file", dir.File("OC"), "--preview", "skip", "--ui", "unattended"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The newlines on both sides pin the whole number: without the last one, 4 would also be found
  // in 40.
  EXPECT_NE(run.out.find("\nÓrdenes impresas: " + std::to_string(said) + "\n"), std::string::npos)
      << "demo-db said " << said << " orders print:\n"
      << run.out;
}

// The same demo data on SQLite and PostgreSQL: the same orders reported.
TEST(EocOnPostgres, SameOrdersAsOnSqlite) {
  // Checked before the test database is made, since without a server there is nothing to compare.
  if (test::TestDatabase::PostgresServerUrl().empty()) {
    EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
  }
  test::TestDatabase pg("postgres");
  test::TempDir dir;
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string sqlite = "sqlite:" + dir.File("demo.sqlite");
  std::multiset<std::string> reported[2];
  int i = 0;
  // SQLite fills slot 0 and PostgreSQL slot 1. Both use the same seed and number of orders, so a
  // difference can only come from the database or the code that talks to it.
  for (const std::string& url : {sqlite, pg.url()}) {
    const auto demo = RunEoc({"demo-db", "--db", url, "--orders", "30", "--seed", "5"});
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    const auto r =
        RunEoc({"print", "--db", url, "--company", "01", "--warehouse", "01", "--dest", "MetaFile",
                "--file", dir.File("OC"), "--preview", "skip", "--ui", "unattended"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    reported[i++] = Reported(r.out);
  }
  // Two empty reports would be equal, so the comparison below needs at least one order.
  EXPECT_FALSE(reported[0].empty());
  // Compares the keys and how often each appears, not their order, which the two databases may
  // sort differently.
  EXPECT_EQ(reported[0], reported[1]);
}

}  // namespace
}  // namespace eoc::app

// The live progress line of `eoc print` for a person at a terminal: a real
// eoc process with its standard error on a pseudo-terminal shows the pages
// written and orders reported and clears the line at the end; with its
// standard error on a pipe it writes none of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/eoc_child.h"
#include "app/progress_line.h"
#include "platform/testing/testing.h"
#include "testing/child_process.h"

namespace eoc::app {
namespace {

using child::Eoc;
using child::RunEoc;

struct TerminalRun {
  int exit_code = -1;
  std::string terminal;  // what the program wrote on its standard error
  std::string out;       // its standard output (a file)
};

// `eoc` with standard error on a new pseudo-terminal and standard output
// into `out_file`.
TerminalRun RunOnTerminal(std::vector<std::string> args, const std::string& out_file) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  std::vector<std::string> argv = {Eoc()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c_argv;
  c_argv.reserve(argv.size());
  for (std::string& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDONLY);
    if (out < 0 || null < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execv(c_argv[0], c_argv.data());
    _exit(127);
  }
  close(slave);
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0)
      run.terminal.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;  // EIO: the program has closed the terminal
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::ifstream in(out_file);
  std::stringstream s;
  s << in.rdbuf();
  run.out = s.str();
  return run;
}

// The number after `label` in the program's run report ("copias de
// página: 12 ..."), -1 when it is not there.
long ReportNumber(const std::string& out, const std::string& label) {
  const auto at = out.find(label);
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + label.size());
}

class TerminalProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = "sqlite:" + dir_.File("demo.sqlite");
    ASSERT_EQ(RunEoc({"init-db", "--db", url_}).exit_code, 0);
    ASSERT_EQ(RunEoc({"demo-db", "--db", url_, "--orders", "40", "--seed", "3"}).exit_code, 0);
  }
  std::vector<std::string> Print() const {
    return {"print",         "--db",      url_,     "--company", "01",
            "--warehouse",   "01",        "--dest", "MetaFile",  "--file",
            dir_.File("OC"), "--preview", "skip",   "--ui",      "unattended"};
  }

  test::TempDir dir_;
  std::string url_;
};

TEST_F(TerminalProgressTest, TerminalShowsOrdersOfTheTotalAndIsLeftClean) {
  const TerminalRun run = RunOnTerminal(Print(), dir_.File("out.txt"));
  ASSERT_EQ(run.exit_code, 0) << run.terminal << run.out;
  const long pages = ReportNumber(run.out, "Páginas: ");
  ASSERT_GT(pages, 0) << run.out;

  // Every showing rewrites the one line: "órdenes N de T (P %)...
  // páginas X". The orders only grow, the total once counted stays, and
  // nothing passes what the run made in the end.
  const std::string kShown = "\r\033[Kórdenes ";
  long last_orders = 0, total = -1, showings = 0, with_total = 0;
  for (auto at = run.terminal.find(kShown); at != std::string::npos;
       at = run.terminal.find(kShown, at + 1), ++showings) {
    const std::size_t from = at + std::string_view("\r\033[K").size();
    const std::string line = run.terminal.substr(from, run.terminal.find('\r', from) - from);
    char* end = nullptr;
    const long o = std::strtol(line.c_str() + std::string_view("órdenes ").size(), &end, 10);
    EXPECT_GE(o, last_orders) << line;
    last_orders = o;
    if (std::string_view(end).starts_with(" de ")) {
      ++with_total;
      const long t = std::strtol(end + 4, &end, 10);
      if (total >= 0) {
        EXPECT_EQ(t, total) << line;
      }
      total = t;
      EXPECT_TRUE(std::string_view(end).starts_with(" (")) << line;
      EXPECT_NE(line.find(" %)"), std::string::npos) << line;
    }
    const auto p = line.find("páginas ");
    ASSERT_NE(p, std::string::npos) << line;
    EXPECT_LE(std::atol(line.c_str() + p + 9), pages) << line;
  }
  EXPECT_GT(showings, 0) << "no progress line on the terminal: " << run.terminal;
  EXPECT_LE(last_orders, total);
  // The line is cleared when the run ends, before the report on standard output.
  EXPECT_TRUE(run.terminal.ends_with("\r\033[K")) << run.terminal;
}

TEST_F(TerminalProgressTest, PerOrderPrintShowsTheDocumentsDoneOfTheTotal) {
  std::vector<std::string> args = {
      "print",       "--db",   url_,     "--company",   "01",
      "--warehouse", "01",     "--dest", "Disco",       "--ui",
      "unattended",  "--jobs", "2",      "--per-order", dir_.File("docs")};
  const TerminalRun run = RunOnTerminal(args, dir_.File("out.txt"));
  ASSERT_EQ(run.exit_code, 0) << run.terminal << run.out;
  const long total = ReportNumber(run.out, "documentos: ");
  ASSERT_GT(total, 0) << run.out;
  const std::string kShown = "\r\033[Kdocumentos: ";
  const std::string kOf = " de " + std::to_string(total);
  long last = 0, showings = 0;
  for (auto at = run.terminal.find(kShown); at != std::string::npos;
       at = run.terminal.find(kShown, at + 1), ++showings) {
    char* end = nullptr;
    const long done = std::strtol(run.terminal.c_str() + at + kShown.size(), &end, 10);
    EXPECT_EQ(std::string_view(end).substr(0, kOf.size()), kOf);
    EXPECT_GE(done, last);
    EXPECT_LE(done, total);
    last = done;
  }
  EXPECT_GT(showings, 0) << run.terminal;
  EXPECT_TRUE(run.terminal.ends_with("\r\033[K")) << run.terminal;
}

TEST(RunProgressText, ShowsTotalPercentTimeLeftAndPrinting) {
  struct Case {
    const char* name;
    RunProgress p;
    double elapsed;
    const char* text;
  };
  const Case kCases[] = {
      {"before the count", {0, -1, 0, 0, 0}, 1, "órdenes 0   páginas 0"},
      {"a quarter", {50, 200, 40, 0, 0}, 10, "órdenes 50 de 200 (25 %), quedan 30 s   páginas 40"},
      {"minutes left",
       {10, 1000, 9, 0, 0},
       2,
       "órdenes 10 de 1000 (1 %), quedan 3 min 18 s   páginas 9"},
      {"all done", {200, 200, 160, 0, 0}, 40, "órdenes 200 de 200 (100 %)   páginas 160"},
      {"pages to the printer",
       {200, 200, 160, 320, 80},
       50,
       "imprimiendo: página 80 de 320 (25 %)"},
  };
  for (const Case& c : kCases) EXPECT_EQ(RunProgressText(c.p, c.elapsed), c.text) << c.name;
}

// The progress window's parts: the bar's percentage, the line of orders,
// the pages and the time left, each on its own.
TEST(RunProgressInParts, SplitsWhatTheTerminalLineTells) {
  struct Case {
    const char* name;
    RunProgress p;
    double elapsed;
    int percent;
    const char* head;
    const char* pages;
    const char* time_left;
  };
  const Case kCases[] = {
      {"before the count", {0, -1, 0, 0, 0}, 1, 0, "órdenes 0", "páginas 0", ""},
      {"a quarter",
       {50, 200, 40, 0, 0},
       10,
       25,
       "órdenes 50 de 200 (25 %)",
       "páginas 40",
       "quedan 30 s"},
      {"more read than counted",
       {12, 10, 9, 0, 0},
       3,
       100,
       "órdenes 12 de 12 (100 %)",
       "páginas 9",
       ""},
      {"pages to the printer",
       {200, 200, 160, 320, 80},
       50,
       25,
       "imprimiendo: página 80 de 320 (25 %)",
       "",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunProgressParts parts = RunProgressInParts(c.p, c.elapsed);
    EXPECT_EQ(parts.percent, c.percent);
    EXPECT_EQ(parts.head, c.head);
    EXPECT_EQ(parts.pages, c.pages);
    EXPECT_EQ(parts.time_left, c.time_left);
  }
}

TEST_F(TerminalProgressTest, NothingOfItWithoutATerminal) {
  const auto r = RunEoc(Print());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("órdenes "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

}  // namespace
}  // namespace eoc::app

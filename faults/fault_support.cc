/*
 * Supplies what the fault tests share: it starts the built program as a child process, makes
 * filled databases for it, and judges the pages and files a run leaves. Runs go through one path
 * that puts the program in front of the arguments, with a variant that kills at a deadline, while
 * a relocated copy of the program has a launcher of its own. Constructors report failure through
 * an error text instead of throwing, so a test must look at it before using the object.
 * Destructors release the folders, databases and servers that were made.
 */
#include "faults/fault_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "eoc/host_api/host.h"
#include "eoc/records.h"
#include "platform/metafile/page.h"
#include "tools/demo/generator.h"

namespace eoc::faults {
namespace {

namespace fs = std::filesystem;

std::string SourceDir() {
  const char* s = std::getenv("EOC_SOURCE_DIR");
  return s ? s : ".";
}

// Gives the text after the first "key=" up to a space or newline, or to the end when neither
// follows. From "url=a dir=/x/y\n" the key "dir" yields "/x/y"; a value holding a space would be
// cut there.
std::string Field(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() + 1;
  return text.substr(start, text.find_first_of(" \n", start) - start);
}

}  // namespace

std::string EocProgram() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return std::string(b ? b : ".") + "/bin/eoc";
}

test::ChildResult RunEoc(std::vector<std::string> args, test::ChildOptions options) {
  options.argv = {EocProgram()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  return test::RunChild(options);
}

// Replaces the caller's started and while_running hooks with its own. Both capture locals by
// reference, which works because the run is over before this function returns.
test::ChildResult RunEocWithin(int seconds, std::vector<std::string> args,
                               test::ChildOptions options) {
  int pid = 0;
  options.started = [&pid](int p) { pid = p; };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  options.while_running = [&] {
    if (std::chrono::steady_clock::now() < deadline) return true;
    // A pid of 0 would send the signal to the test's own process group, hence the guard.
    if (pid > 0) ::kill(pid, SIGKILL);
    return false;
  };
  return RunEoc(std::move(args), std::move(options));
}

// Each step runs only while error_ is empty, so the first failure is the one reported.
ProgramCopy::ProgramCopy() {
  // mkdtemp writes the chosen name over the X's, so the template must be a modifiable string.
  std::string templ = "/tmp/eoc-copy-XXXXXX";
  if (!mkdtemp(templ.data())) {
    error_ = "cannot make a folder in /tmp: " + std::string(std::strerror(errno));
    return;
  }
  dir_ = templ;
  // Two steps up from the program: B/bin/eoc gives B/bin, then B.
  const fs::path build = fs::path(EocProgram()).parent_path().parent_path();
  const fs::path to = dir_;
  std::error_code ec;
  // The host library under its soname, the name the program and the module
  // ask for; the module where the host library looks for it.
  const std::pair<fs::path, fs::path> kFiles[] = {
      {build / "bin/eoc", to / "bin/eoc"},
      {build / "lib/libeochost.so.1", to / "lib/libeochost.so.1"},
      {build / "lib/eoc/libeoc01.so", to / "lib/eoc/libeoc01.so"},
  };
  for (const auto& [from, copy] : kFiles) {
    if (!error_.empty()) break;
    fs::create_directories(copy.parent_path(), ec);
    if (!ec) fs::copy_file(from, copy, ec);
    if (ec) error_ = "cannot copy " + from.string() + " to " + copy.string() + ": " + ec.message();
  }
  // mkdtemp makes its folder for the owner only, and the umask may narrow the others, so each is
  // opened for a run under another user. The empty name stands for the top folder itself.
  for (const char* d : {"", "bin", "lib", "lib/eoc"}) {
    if (!error_.empty()) break;
    fs::permissions(to / d, fs::perms(0755), ec);
    if (ec) error_ = "cannot let others into " + (to / d).string() + ": " + ec.message();
  }
  // The run's TMPDIR, which any user may write as /tmp.
  if (error_.empty() && (!fs::create_directory(to / "tmp", ec) ||
                         (fs::permissions(to / "tmp", fs::perms(01777), ec), ec))) {
    error_ = "cannot make " + (to / "tmp").string() + ": " + ec.message();
  }
}

// The error_code form keeps a failed removal from throwing out of the destructor. dir_ is empty
// when mkdtemp failed.
ProgramCopy::~ProgramCopy() {
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

test::ChildResult ProgramCopy::Run(std::vector<std::string> args,
                                   test::ChildOptions options) const {
  options.argv = {File("bin/eoc")};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // Searched before the build folder the program's run path names.
  options.extra_env.push_back("LD_LIBRARY_PATH=" + File("lib"));
  options.extra_env.push_back("TMPDIR=" + File("tmp"));
  return test::RunChild(options);
}

// Ignores case byte by byte. In the C locale only ASCII letters are folded, so an accented letter
// in UTF-8 must match in its exact case.
bool Contains(const std::string& text, const std::string& needle) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(text).find(lower(needle)) != std::string::npos;
}

long Occurrences(const std::string& text, const std::string& needle) {
  long n = 0;
  // Moves on by one character, not by the needle's length, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// Any kind other than "sqlite" is taken as PostgreSQL and needs pg_server. Each later step runs
// only if the one before succeeded, and error_ keeps the message of the one that failed.
DemoDatabase::DemoDatabase(const std::string& kind, long orders, const std::string& pg_server,
                           bool full_texts) {
  // The process id keeps test processes running side by side apart, the counter the databases
  // within one process: the second one in process 4711 is eoc_faults_4711_2.
  static std::atomic<int> counter{0};
  platform::Status s;
  if (kind == "sqlite") {
    dir_ = std::make_unique<test::TempDir>();
    sqlite_path_ = dir_->File("demo.sqlite");
    url_ = "sqlite:" + sqlite_path_;
  } else {
    if (pg_server.empty()) {
      error_ = "no PostgreSQL server";
      return;
    }
    std::unique_ptr<platform::Connection> admin;
    s = platform::Connection::Open(pg_server, admin);
    pg_name_ = "eoc_faults_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    if (s.ok())
      s = admin->Execute("CREATE DATABASE " + pg_name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    if (!s.ok()) {
      error_ = s.message();
      // With the name cleared, the destructor does not try to drop a database that was never
      // created.
      pg_name_.clear();
      return;
    }
    pg_server_ = pg_server;
    url_ = platform::UrlWithDatabase(pg_server, pg_name_);
  }
  s = platform::Connection::Open(url_, connection_);
  if (s.ok()) s = platform::CreateSchema(*connection_, host::AllTables());
  demo::DemoOptions options;
  options.orders = orders;
  // A fixed seed, so that databases filled with the same options can be compared page by page, as
  // the SQLite and PostgreSQL runs are.
  options.seed = 11;
  options.full_texts = full_texts;
  if (s.ok()) s = demo::FillDemoDatabase(*connection_, options);
  if (!s.ok()) error_ = s.message();
}

DemoDatabase::~DemoDatabase() {
  // Closed first, since PostgreSQL does not drop a database that is in use. The drop itself goes
  // through the server's own URL because a session cannot drop the database it is connected to;
  // FORCE ends sessions that a killed run may have left.
  connection_.reset();
  if (!pg_name_.empty()) {
    std::unique_ptr<platform::Connection> admin;
    if (platform::Connection::Open(pg_server_, admin).ok()) {
      // A test database left behind goes with the private server.
      admin->Execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)").IgnoreFailure();
    }
  }
}

std::string DemoDatabase::Exec(const std::string& sql) {
  if (!connection_) return "no connection";
  const platform::Status s = connection_->Execute(sql);
  return s.ok() ? "" : s.message();
}

// Maps each table to its row count. A table that cannot be counted gets -1, which tells it from an
// empty one with 0; if the list of tables cannot be read, the map is empty.
std::map<std::string, long> Census(platform::Connection& db) {
  std::map<std::string, long> out;
  const char* list = db.dialect() == platform::Dialect::kSqlite
                         ? "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"
                         : "SELECT tablename FROM pg_tables WHERE schemaname = 'public' "
                           "ORDER BY tablename";
  std::vector<std::string> tables;
  std::unique_ptr<platform::Statement> st;
  if (!db.Query(list, st).ok()) return out;
  while (st->Step()) tables.emplace_back(st->ColumnText(0));
  for (const std::string& t : tables) {
    std::unique_ptr<platform::Statement> count;
    long n = -1;
    // The quotes keep the name as stored; PostgreSQL would fold an unquoted one to lower case.
    if (db.Query("SELECT COUNT(*) FROM \"" + t + "\"", count).ok() && count->Step()) {
      n = std::atol(std::string(count->ColumnText(0)).c_str());
    }
    out[t] = n;
  }
  return out;
}

// Walks base001.wmf, base002.wmf and so on until a page is empty on both sides, and returns "" or
// the first difference. Sizes are compared first, so the byte loop can index both texts, and a run
// with fewer or more pages shows up as a size difference.
std::string ComparePages(const std::string& expected_base, const std::string& base) {
  // The time of day is a few characters of text on each page.
  constexpr long kTimeOfDayBytes = 8;
  for (int page = 1;; ++page) {
    char number[16];  // room for any int: "%03d" is only the shortest form
    std::snprintf(number, sizeof number, "%03d", page);
    const std::string expected = test::ReadFile(expected_base + number + ".wmf");
    const std::string got = test::ReadFile(base + number + ".wmf");
    const std::string where = "page " + std::to_string(page) + " of " + base + ": ";
    if (expected.size() != got.size()) {
      return where + std::to_string(got.size()) + " bytes, expected " +
             std::to_string(expected.size());
    }
    if (expected.empty()) return page > 1 ? "" : where + "no pages";
    long differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != got[i];
    // Differences are counted over the whole page: 8 differing bytes pass, 9 do not.
    if (differing > kTimeOfDayBytes) return where + std::to_string(differing) + " bytes differ";
  }
}

// Checks in two directions: every page the index names must exist and be readable, and every file
// in the folder that starts with the base name must be a page copy or the index. A missing index
// is no problem in itself; the caller sees it in index_exists.
OutputCheck CheckOutput(const std::string& base) {
  OutputCheck c;
  const fs::path dir = fs::path(base).parent_path();
  const std::string stem = fs::path(base).filename().string();
  const std::string index = base + ".wsy";
  std::error_code ec;
  c.index_exists = fs::exists(index, ec);
  if (c.index_exists) {
    std::ifstream in(index, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // Lines may end in CR LF, and getline removes only the LF; a CR left on would become part of
      // the page's file name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      c.index_lines.push_back(line);
    }
    for (const std::string& l : c.index_lines) {
      if (l.empty() || l[0] == '#') continue;  // the fixed layout line
      const fs::path page = fs::path(l).is_absolute() ? fs::path(l) : dir / l;
      platform::PageDrawing drawing;
      if (!fs::exists(page, ec)) {
        c.problems.push_back("index names a missing page: " + l);
      } else if (!platform::ReadMetafile(page.string(), drawing).ok()) {
        c.problems.push_back("index names an unreadable page: " + l);
      }
    }
  }
  if (fs::is_directory(dir, ec)) {
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) != 0) continue;
      const std::string rest = name.substr(stem.size());
      // Three digits or more and ".wmf" make at least 7 characters: for the stem "OC", "OC001.wmf"
      // leaves "001.wmf" and passes, while "OC1.wmf" or "OC001.wmf.tmp" is reported.
      const bool copy = rest.size() >= 7 && rest.substr(rest.size() - 4) == ".wmf" &&
                        std::all_of(rest.begin(), rest.end() - 4, ::isdigit);
      if (!copy && rest != ".wsy") c.problems.push_back("left behind: " + name);
    }
  }
  return c;
}

// The shell drops its exit trap before it ends, so no clean-up set there runs and the server
// outlives it. Output of the start is discarded, which leaves the echoed line as the one Field
// reads.
PrivatePostgres::PrivatePostgres() {
  const std::string script = SourceDir() + "/scripts/lib/pg_server.sh";
  test::ChildOptions o;
  o.argv = {"/bin/bash", "-c",
            ". '" + script +
                "' && pg_start_server >/dev/null && trap - EXIT && "
                "echo url=$EOC_TEST_PG_URL dir=$EOC_TEST_PG_DIR"};
  const test::ChildResult r = test::RunChild(o);
  url_ = Field(r.out, "url");
  dir_ = Field(r.out, "dir");
  if (!r.exited || r.exit_code != 0 || url_.empty() || dir_.empty()) {
    error_ = "private PostgreSQL server did not start: " + r.Describe() + " " + r.out + r.err;
    return;
  }
  running_ = true;
}

// pg_ctl with `action` as the server's user; true when it succeeded.
bool PrivatePostgres::Control(const std::string& action) {
  // -w makes pg_ctl wait for the action to finish, so the next step can rely on it. $pg_bin is
  // expanded by the shell that AsServerUser starts, after the script has been read.
  return AsServerUser("$pg_bin/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -m fast -w " +
                      action);
}

// The command is placed in double quotes and reaches pg_as_user as one argument, so && and >>
// inside it are not taken by the outer shell. It must hold no double quote of its own.
bool PrivatePostgres::AsServerUser(const std::string& command) {
  const std::string script = SourceDir() + "/scripts/lib/pg_server.sh";
  test::ChildOptions o;
  o.argv = {"/bin/bash", "-c", ". '" + script + "' && pg_as_user \"" + command + "\" >/dev/null"};
  const test::ChildResult r = test::RunChild(o);
  return r.exited && r.exit_code == 0;
}

// PostgreSQL starts in recovery when standby.signal exists, and with hot_standby off it refuses
// queries until promoted. The setting is appended because the last entry in postgresql.conf wins.
// Both must be in place before the restart.
bool PrivatePostgres::RestartAsStandby() {
  return running_ &&
         AsServerUser("touch " + dir_ + "/data/standby.signal && echo hot_standby=off >> " + dir_ +
                      "/data/postgresql.conf") &&
         Control("restart");
}

bool PrivatePostgres::Promote() { return running_ && Control("promote"); }

bool PrivatePostgres::Stop() {
  if (!running_) return true;
  // A failed stop leaves running_ true, so a later call, or the destructor, tries again.
  running_ = !Control("stop");
  return !running_;
}

bool PrivatePostgres::Restart() { return running_ && Control("restart"); }

// The server is stopped before its data folder is removed. The folder goes even when the start
// failed, provided its name was read.
PrivatePostgres::~PrivatePostgres() {
  Stop();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

}  // namespace eoc::faults

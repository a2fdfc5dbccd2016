// How a run ends when it is told to stop or reaches a process limit: a
// termination signal at each phase of a large run, the answer "end" at a
// stop prompt, the file-size and open-file limits, page folders of runs
// that were killed outright. Afterwards TMPDIR holds nothing of the run and the output folder
// one whole result or nothing, and the exit status says what ended it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/cups_queue.h"
#include "platform/testing/testing.h"

namespace eoc::faults {
namespace {

namespace fs = std::filesystem;

// Lists the names directly inside `dir`, not those deeper down. A folder that cannot be opened
// gives an empty list instead of an exception, because the iterator is made with the error code.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  return names;
}

long FilesBelow(const fs::path& dir) {
  long n = 0;
  std::error_code ec;
  // The iterator is stepped by hand so that each step can report through `ec`. The run creates and
  // deletes files while this walk goes on, and a failed step ends it with the count so far instead
  // of throwing.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    n += it->is_regular_file(ec) ? 1 : 0;
  return n;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A process id that no process holds: a child that has ended and been
// reaped.
int GonePid() {
  const pid_t pid = fork();
  // `_exit` skips the exit handlers and the stdio flush, which would otherwise repeat in the child
  // what belongs to the test process.
  if (pid == 0) _exit(0);
  int status = 0;
  // Until it is reaped, an ended child still holds its process id as a zombie and would look alive
  // to a `kill(pid, 0)` probe.
  waitpid(pid, &status, 0);
  return pid;
}

// One large demo per database for every case: a few hundred pages.
class Ending : public ::testing::TestWithParam<const char*> {
 protected:
  // Destroys the shared demos at the end of the suite, so that each PostgreSQL database is dropped
  // here and not during static destruction.
  static void TearDownTestSuite() { demos_.clear(); }
  void SetUp() override {
    const std::string kind = GetParam();
    if (kind == "postgres" && test::TestDatabase::PostgresServerUrl().empty())
      EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    // The first test of a kind inserts a null pointer here and fills it below; later tests reuse
    // the demo. A demo that failed to build stays in the map, so the later tests of that kind fail
    // on the same error without building it again.
    std::unique_ptr<DemoDatabase>& demo = demos_[kind];
    if (!demo)
      demo = std::make_unique<DemoDatabase>(kind, 3000, test::TestDatabase::PostgresServerUrl());
    demo_ = demo.get();
    ASSERT_EQ(demo_->error(), "");
  }

  std::vector<std::string> Args(const std::string& dest, std::vector<std::string> extra) const {
    std::vector<std::string> a = {"print", "--db",        demo_->url(), "--company",
                                  "01",    "--warehouse", "01",         "--dest",
                                  dest,    "--ui",        "unattended"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Gives the run the test's own TMPDIR, so that whatever ExpectTempEmpty finds there came from
  // the run or from the test itself. Without the two display variables the run is not pointed at
  // the desktop session of whoever started the tests.
  test::ChildOptions InTemp() const {
    test::ChildOptions o;
    o.extra_env = {"TMPDIR=" + tmp_.path().string()};
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    return o;
  }
  // Nothing of the run is left in TMPDIR.
  void ExpectTempEmpty() const {
    for (const std::string& n : Entries(tmp_.path())) ADD_FAILURE() << "left in TMPDIR: " << n;
  }

  static std::map<std::string, std::unique_ptr<DemoDatabase>> demos_;
  DemoDatabase* demo_ = nullptr;
  // These are new for each test, unlike `demos_`. `side_` takes files that must count neither as
  // output nor as leftovers, such as the SQL trace.
  test::TempDir tmp_, out_, side_;
};

std::map<std::string, std::unique_ptr<DemoDatabase>> Ending::demos_;

// Where the signal comes: the moment the watcher first sees `ready`.
struct SignalCase {
  const char* name;
  int signal_number;
  const char* dest;  // "MetaFile", "Disco" or "printer"
  // Polled again and again while the run works, so it must be quick and must cope with files that
  // are half made or not there yet. `trace` is the path of the trace file, not its text.
  std::function<bool(const fs::path& tmp, const fs::path& out, const std::string& trace)> ready;
};

TEST_P(Ending, SignalAtEachPhaseLeavesNothingButOneWholeResult) {
  const char* queue = std::getenv("EOC_TEST_CUPS_QUEUE");
  std::size_t printer_jobs = 0;  // the queue's jobs before the printer's case
  auto page_folder_holds = [](const fs::path& tmp, long pages) { return FilesBelow(tmp) >= pages; };
  const SignalCase kCases[] = {
      {"while the orders are counted and selected", SIGTERM, "MetaFile",
       [](const fs::path&, const fs::path&, const std::string& trace) {
         return test::ReadFile(trace).find("OCP") != std::string::npos;
       }},
      {"while pages are laid out", SIGINT, "MetaFile",
       [&](const fs::path& tmp, const fs::path&, const std::string&) {
         return page_folder_holds(tmp, 40);
       }},
      {"while page copies are exported", SIGHUP, "MetaFile",
       [](const fs::path&, const fs::path& out, const std::string&) {
         return !Entries(out).empty();
       }},
      {"while the print file is written", SIGTERM, "Disco",
       [](const fs::path&, const fs::path& out, const std::string&) {
         return !Entries(out).empty();
       }},
      {"while documents per order are made", SIGTERM, "per-order",
       [](const fs::path&, const fs::path& out, const std::string&) {
         return Entries(out).size() >= 20;
       }},
      {"while a printer job is sent or followed", SIGINT, "printer",
       [&](const fs::path&, const fs::path&, const std::string&) {
         // CUPS made the run's job: its document is on its way, or done.
         return test::CupsJobsOf(queue ? queue : "").size() > printer_jobs;
       }},
  };
  for (const SignalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dest = c.dest;
    if (dest == "printer" && !(queue && *queue)) continue;  // no private CUPS
    for (const auto& e : fs::directory_iterator(out_.path())) fs::remove_all(e.path());
    const std::string base = out_.File(dest == "Disco" ? "oc.pdf" : "OC");
    const std::string trace = side_.File("trace.sql");
    std::vector<std::string> extra = {"--preview", dest == "MetaFile" ? "skip" : "print"};
    if (dest != "per-order") extra.insert(extra.end(), {"--trace-sql", trace});
    if (dest == "printer")
      extra.insert(extra.end(), {"--printer", queue});
    else if (dest == "per-order")
      extra.insert(extra.end(), {"--per-order", out_.path().string(), "--jobs", "2"});
    else
      extra.insert(extra.end(), {"--file", base});
    test::ChildOptions o = InTemp();
    int pid = 0;
    bool sent = false;
    o.started = [&](int p) { pid = p; };
    o.while_running = [&] {
      if (!c.ready(tmp_.path(), out_.path(), trace)) return true;
      kill(pid, c.signal_number);
      sent = true;
      return false;
    };
    if (dest == "printer") printer_jobs = test::CupsJobsOf(queue).size();
    const test::ChildResult r = RunEoc(Args(dest == "per-order" ? "Disco" : dest, extra), o);
    ASSERT_TRUE(sent) << "the run ended before the phase was seen: " << r.Describe() << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_EQ(r.signal, c.signal_number) << r.Describe() << "\n" << r.err;
    ExpectTempEmpty();
    if (dest == "MetaFile") {
      for (const std::string& p : CheckOutput(base).problems) ADD_FAILURE() << p;
    } else if (dest == "printer") {
      // The job was cancelled while its document was sent, or holds the
      // whole document: never a part of it.
      const std::vector<int> jobs = test::CupsJobsOf(queue);
      ASSERT_GT(jobs.size(), printer_jobs);
      std::map<std::string, std::string> job = test::CupsJobAttributes(jobs.back());
      EXPECT_TRUE(job["job-state"] == "canceled" || job["number-of-documents"] == "1")
          << job["job-state"] << ", " << job["number-of-documents"] << " documents";
    } else if (dest == "per-order") {
      // Whole documents and the manifest; no worker's scratch folder.
      for (const std::string& n : Entries(out_.path())) {
        if (StartsWith(n, "manifest.")) continue;
        const std::string pdf = test::ReadFile(out_.File(n));
        EXPECT_TRUE(n.ends_with(".pdf") && StartsWith(pdf, "%PDF") &&
                    pdf.find("%%EOF") != std::string::npos)
            << n;
      }
    } else {
      // Nothing, or the whole print file under its own name.
      for (const std::string& n : Entries(out_.path())) {
        EXPECT_EQ(n, "oc.pdf");
        const std::string pdf = test::ReadFile(base);
        EXPECT_TRUE(StartsWith(pdf, "%PDF") && pdf.find("%%EOF") != std::string::npos);
      }
    }
  }
}

TEST_P(Ending, EndAtARefusedStatementReleasesTheRunAndSaysWhy) {
  // The test drops a table, so it needs a database of its own; the shared demo would stay broken
  // for the tests after it.
  DemoDatabase broken(GetParam(), 40, test::TestDatabase::PostgresServerUrl());
  ASSERT_EQ(broken.error(), "");
  ASSERT_EQ(broken.Exec("DROP TABLE ANX"), "");
  const std::string base = out_.File("OC");
  std::vector<std::string> a = {"print", "--db",   broken.url(), "--company",  "01", "--warehouse",
                                "01",    "--dest", "MetaFile",   "--file",     base, "--preview",
                                "skip",  "--ui",   "unattended", "--on-error", "end"};
  const test::ChildResult r = RunEoc(a, InTemp());
  EXPECT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // The last line names the refused statement and the answer that ended it.
  const std::string last = r.err.substr(r.err.rfind("eoc: "));
  EXPECT_TRUE(Contains(last, "instrucción SQL rechazada")) << last;
  EXPECT_TRUE(Contains(last, "--on-error end")) << last;
  EXPECT_TRUE(Contains(last, "SELECT * FROM ANX")) << last;
  // The ending was chosen by `--on-error`, so the message must give the refused statement as the
  // cause and not a request by the user.
  EXPECT_FALSE(Contains(r.err, "a pedido del usuario")) << r.err;
  ExpectTempEmpty();
  EXPECT_TRUE(Entries(out_.path()).empty());
}

TEST_P(Ending, FileSizeLimitIsReportedNotAKill) {
  const std::string base = out_.File("OC");
  test::ChildOptions o = InTemp();
  o.before_exec = [] {
    // As `ulimit -f` leaves it: the limit, and SIGXFSZ with its default
    // action, which would kill the process at the first write past it.
    signal(SIGXFSZ, SIG_DFL);
    // The limit is in bytes: 2048 is what bash sets for `ulimit -f 2`, as it counts in blocks of
    // 1024. It is set in the child before the program starts, so the test process keeps its own
    // limits. With the hard limit equal to the soft one, an unprivileged program cannot raise it
    // again.
    rlimit l{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &l);
  };
  const test::ChildResult r = RunEoc(Args("MetaFile", {"--file", base, "--preview", "skip"}), o);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "límite de tamaño de archivo")) << r.err;
  ExpectTempEmpty();
  for (const std::string& p : CheckOutput(base).problems) ADD_FAILURE() << p;
}

TEST_P(Ending, OpenFileLimitTooLowIsRefusedBeforeTheRun) {
  test::ChildOptions o = InTemp();
  o.before_exec = [] {
    // Standard input, output and error already take three of the twenty. The hard limit is lowered
    // too, so that an unprivileged run cannot raise the soft one and carry on.
    rlimit l{20, 20};
    setrlimit(RLIMIT_NOFILE, &l);
  };
  const test::ChildResult r =
      RunEoc(Args("MetaFile", {"--file", out_.File("OC"), "--preview", "skip"}), o);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "ulimit -n")) << r.err;
  ExpectTempEmpty();
  EXPECT_TRUE(Entries(out_.path()).empty());
}

TEST_P(Ending, PageFoldersOfGoneRunsAreRemovedAtStart) {
  const fs::path tmp = tmp_.path();
  const int gone = GonePid();
  // Makes a folder named as a run names its own, for example eoc-pages-4711-aaaaaa for process
  // 4711. The file inside means that removing it takes a recursive delete. The mode is set last,
  // once the content is there.
  auto folder = [&](int pid, const char* tail, fs::perms mode) {
    fs::path p = tmp / ("eoc-pages-" + std::to_string(pid) + "-" + tail);
    fs::create_directory(p);
    std::ofstream(p / "page0001.wmf") << "x";
    fs::permissions(p, mode);
    return p;
  };
  // Three folders that differ in one point each: `stale` has a dead owner and mode 0700 and must
  // go; `live` belongs to this test process, which is still running; `shared` has a dead owner but
  // mode 0755, and that alone must keep it.
  const fs::path stale = folder(gone, "aaaaaa", fs::perms::owner_all);
  const fs::path live = folder(getpid(), "bbbbbb", fs::perms::owner_all);
  const fs::path shared =
      folder(gone, "cccccc",
             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                 fs::perms::others_read | fs::perms::others_exec);
  // A link under a run's name must not lead the clean-up elsewhere.
  const fs::path elsewhere = side_.path() / "keep";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "precious") << "y";
  const fs::path link = tmp / ("eoc-pages-" + std::to_string(gone) + "-dddddd");
  fs::create_directory_symlink(elsewhere, link);

  const test::ChildResult r =
      RunEoc(Args("MetaFile", {"--file", out_.File("OC"), "--preview", "skip"}), InTemp());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live / "page0001.wmf"));
  EXPECT_TRUE(fs::exists(shared / "page0001.wmf"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(elsewhere / "precious"));
  // The entries that had to survive are removed by hand, so that the last check sees just what the
  // run left. `fs::remove` on the link deletes the link and not the folder it points to.
  fs::remove_all(live);
  fs::remove_all(shared);
  fs::remove(link);
  ExpectTempEmpty();
}

EOC_ON_EACH_DATABASE(Ending);

}  // namespace
}  // namespace eoc::faults

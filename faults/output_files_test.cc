// The host program's outputs in hostile folders: links planted by another
// user at every name it writes (in a shared 1777 folder), a process planting
// links while the pages are exported, names that are FIFOs, devices or the
// database, concurrent runs to one output, and a run killed mid-export. No
// file but our own output is ever written, and what is left is one run's
// whole result, reported by that run.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/metafile/page.h"
#include "platform/testing/testing.h"

namespace eoc::faults {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Args(const std::string& url, const std::string& dest,
                              const std::string& base) {
  return {"print", "--db",       url,   "--company", "01",        "--warehouse",
          "01",    "--dest",     dest,  "--file",    base,        "--preview",
          "print", "--on-error", "end", "--ui",      "unattended"};
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string PdfText(const std::string& path) {
  return test::CommandOutput("pdftotext -q '" + path + "' - 2>/dev/null");
}
int PdfPages(const std::string& path) {
  const std::string info = test::CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Another local user: "nobody" when we are root.
uid_t OtherUser() {
  if (::geteuid() != 0) return ::geteuid();
  const passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

// A link at `name` to `target`, owned by the other user.
void Plant(const std::string& name, const std::string& target) {
  std::error_code ec;
  fs::remove(name, ec);
  fs::create_symlink(target, name);
  if (::geteuid() == 0) ::lchown(name.c_str(), OtherUser(), OtherUser());
}

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_.error(), "");
    shared_ = work_.File("shared");
    fs::create_directory(shared_);
    ::chmod(shared_.c_str(), 01777);
    victim_ = work_.File("victim");
    test::WriteFile(victim_, "only root may change this\n");
    ::chmod(victim_.c_str(), 0600);
  }
  std::string Shared(const std::string& leaf) const { return shared_ + "/" + leaf; }
  void ExpectVictimUntouched() {
    EXPECT_EQ(test::ReadFile(victim_), "only root may change this\n");
  }

  DemoDatabase demo_{"sqlite", 12};
  test::TempDir work_;
  std::string shared_, victim_;
};

TEST_F(OutputFiles, PlantedLinksAtEveryNameAreReplacedNeverFollowed) {
  const std::string print_file = Shared("PF.pdf"), base = Shared("OC");
  // Every name either destination writes, and the fixed temporary names an
  // older writer used.
  std::vector<std::string> names = {print_file, print_file + ".part", base + ".wsy",
                                    Shared("trace.sql"), Shared("trace.sql.part")};
  for (int n = 1; n <= 40; ++n) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d.wmf", n);
    names.push_back(base + num);
  }
  for (const char* dest : {"Disco", "MetaFile"}) {
    SCOPED_TRACE(dest);
    for (const std::string& n : names) Plant(n, victim_);
    const std::string base = std::string(dest) == "Disco" ? print_file : Shared("OC");
    std::vector<std::string> args = Args(demo_.url(), dest, base);
    if (std::string(dest) == "MetaFile") args[12] = "skip";  // the value of --preview
    args.insert(args.end(), {"--trace-sql", Shared("trace.sql")});
    const test::ChildResult r = RunEoc(args);
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
    ExpectVictimUntouched();
    EXPECT_TRUE(IsRegular(Shared("trace.sql")));
    EXPECT_NE(test::ReadFile(Shared("trace.sql")).find("SELECT"), std::string::npos);
    if (std::string(dest) == "Disco") {
      EXPECT_TRUE(IsRegular(base));
      EXPECT_EQ(test::ReadFile(base).rfind("%PDF", 0), 0u);
    } else {
      const OutputCheck c = CheckOutput(base);
      EXPECT_TRUE(c.index_exists);
      for (const std::string& p : c.problems) ADD_FAILURE() << p;
      for (std::size_t i = 1; i < c.index_lines.size(); ++i)
        EXPECT_TRUE(IsRegular(c.index_lines[i]));
    }
  }
}

// Another process keeps planting links at the names of the copies and the
// index while the run exports: the file they point at is never written.
TEST_F(OutputFiles, LinksPlantedDuringTheExportAreNeverFollowed) {
  const std::string base = Shared("OC");
  std::vector<std::string> names = {base + ".wsy"};
  for (int n = 1; n <= 40; ++n) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d.wmf", n);
    names.push_back(base + num);
  }
  const pid_t racer = ::fork();
  ASSERT_GE(racer, 0);
  if (racer == 0) {
    if (::geteuid() == 0 && ::setuid(OtherUser()) != 0) ::_exit(1);
    for (;;) {
      for (const std::string& n : names) {
        ::unlink(n.c_str());
        (void)::symlink(victim_.c_str(), n.c_str());
      }
    }
  }
  std::vector<std::string> args = Args(demo_.url(), "MetaFile", base);
  args[12] = "skip";
  args.emplace_back("--new-page");
  const test::ChildResult r = RunEoc(args);
  ::kill(racer, SIGKILL);
  ::waitpid(racer, nullptr, 0);
  EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
  EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
  ExpectVictimUntouched();
}

struct RefusedCase {
  const char* name;
  const char* dest;
  std::vector<std::string> extra;  // options added to a run into the shared folder
  const char* told;                // what the message names
};

// Names that cannot take our file are refused before anything is written,
// with a message naming the option; the run never waits on a FIFO and never
// replaces a device or the database.
TEST_F(OutputFiles, OutputsThatCannotBeOursAreRefusedBeforeAnythingIsWritten) {
  const std::string fifo = Shared("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  Plant(Shared("null"), "/dev/null");
  const std::string db = demo_.sqlite_path();
  Plant(Shared("alias.wsy"), db);
  const std::string base = Shared("OC");
  const RefusedCase kCases[] = {
      {"--file a FIFO", "Disco", {"--file", fifo}, "--file"},
      {"--file a link to a device", "Disco", {"--file", Shared("null")}, "--file"},
      {"--trace-sql a FIFO", "Disco", {"--trace-sql", fifo}, "--trace-sql"},
      {"--trace-sql a link to a device", "Disco", {"--trace-sql", Shared("null")}, "--trace-sql"},
      {"--file the database", "Disco", {"--file", db}, "--file"},
      {"--trace-sql the database", "Disco", {"--trace-sql", db}, "--trace-sql"},
      {"the index the database, through a link", "MetaFile", {"--file", Shared("alias")}, "--file"},
      {"--trace-sql the print file", "Disco", {"--trace-sql", base}, "--trace-sql"},
      {"--trace-wire a FIFO", "Disco", {"--trace-wire", fifo}, "--trace-wire"},
      {"--trace-wire the database", "Disco", {"--trace-wire", db}, "--trace-wire"},
      {"--file empty", "Disco", {"--file", ""}, "--file"},
      {"--file a folder", "Disco", {"--file", shared_ + "/"}, "--file"},
      {"--file with a newline", "Disco", {"--file", base + "\nX"}, "--file"},
  };
  const std::string db_bytes = test::ReadFile(db);
  for (const RefusedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Args(demo_.url(), c.dest, base);
    if (c.extra[0] == "--file") {
      args[10] = c.extra[1];  // the value of --file
    } else {
      args.insert(args.end(), c.extra.begin(), c.extra.end());
    }
    const test::ChildResult r = RunEoc(args);
    EXPECT_EQ(r.exit_code, 1) << r.Describe() << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.told)) << r.err;
    EXPECT_FALSE(Contains(r.out, "GLOBALRESPONSE")) << "the run started: " << r.out;
    EXPECT_EQ(test::ReadFile(db), db_bytes);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(Shared("null")));
    EXPECT_FALSE(fs::exists(base));
  }
}

TEST_F(OutputFiles, AReplacedFileKeepsItsPermissions) {
  const std::string base = Shared("OC.pdf"), trace = Shared("trace.sql");
  for (const std::string& f : {base, trace}) {
    test::WriteFile(f, "older");
    ::chmod(f.c_str(), 0600);
  }
  std::vector<std::string> args = Args(demo_.url(), "Disco", base);
  args.insert(args.end(), {"--trace-sql", trace});
  const test::ChildResult r = RunEoc(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& f : {base, trace}) {
    SCOPED_TRACE(f);
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(test::ReadFile(f), "older");
  }
}

// Qt's runtime folder: the run makes a private one of its own under TMPDIR
// and removes it; a link planted where Qt would look by default is left
// alone, and so is the folder it points at.
TEST_F(OutputFiles, QtRuntimeFolderIsPrivateAndPlantedLinksAreLeftAlone) {
  const std::string tmp = Shared("tmp");
  fs::create_directory(tmp);
  ::chmod(tmp.c_str(), 01777);
  const std::string target = work_.File("their-folder");
  fs::create_directory(target);
  ::chmod(target.c_str(), 0755);
  const passwd* me = ::getpwuid(::geteuid());
  const std::string planted = tmp + "/runtime-" + (me ? me->pw_name : "root");
  Plant(planted, target);
  Plant(tmp + "/runtime-" + std::to_string(::geteuid()), target);
  test::ChildOptions o;
  o.extra_env = {"TMPDIR=" + tmp};
  o.unset_env = {"XDG_RUNTIME_DIR"};
  const test::ChildResult r = RunEoc(Args(demo_.url(), "Disco", Shared("PF.pdf")), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(Contains(r.err, "XDG_RUNTIME_DIR")) << r.err;
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_TRUE(fs::is_empty(target));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.insert(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "only the planted links stay in TMPDIR";
}

// Runs told apart by the tax identifier they print in every page header.
std::string Marker(int run) { return "CORRIDA-" + std::to_string(run); }

std::vector<test::ChildResult> RunTogether(const std::vector<std::vector<std::string>>& runs) {
  std::vector<test::ChildResult> results(runs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i)
    threads.emplace_back([&, i] { results[i] = RunEoc(runs[i]); });
  for (std::thread& t : threads) t.join();
  return results;
}

TEST_F(OutputFiles, ConcurrentRunsToOnePrintFileLeaveOneRunsWholeFileReportedByIt) {
  const std::string base = Shared("OC.pdf");
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> args = Args(demo_.url(), "Disco", base);
    args.insert(args.end(), {"--nit", Marker(i)});
    if (i % 2 == 1) args.emplace_back("--new-page");
    runs.push_back(args);
  }
  const std::vector<test::ChildResult> results = RunTogether(runs);
  const std::string text = PdfText(base);
  int holder = -1;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(results[i].exited) << results[i].Describe() << "\n" << results[i].err;
    if (Contains(text, Marker(i))) {
      EXPECT_EQ(holder, -1) << "two runs' pages in one file";
      holder = i;
    }
  }
  ASSERT_NE(holder, -1) << "the file holds no run's pages";
  EXPECT_TRUE(Contains(results[holder].out, "\n  " + base + "\n")) << results[holder].out;
  EXPECT_EQ(results[holder].exit_code, 0) << results[holder].err;
  // The file is that run's whole output: as many pages as a run alone makes.
  test::TempDir alone;
  std::vector<std::string> args = runs[static_cast<std::size_t>(holder)];
  args[10] = alone.File("OC.pdf");  // the value of --file
  ASSERT_EQ(RunEoc(args).exit_code, 0);
  EXPECT_GT(PdfPages(base), 0);
  EXPECT_EQ(PdfPages(base), PdfPages(alone.File("OC.pdf")));
  for (const auto& e : fs::directory_iterator(shared_)) {
    EXPECT_EQ(e.path().filename().string(), "OC.pdf") << "left behind";
  }
}

// Which runs' markers the page images listed in the index carry.
std::set<int> RunsOnIndexedPages(const OutputCheck& c) {
  std::set<int> runs;
  for (std::size_t l = 1; l < c.index_lines.size(); ++l) {
    platform::PageDrawing page;
    if (!platform::ReadMetafile(c.index_lines[l], page).ok()) continue;
    for (const platform::DrawText& t : page.texts) {
      for (int i = 0; i < 4; ++i) {
        if (t.text.find(Marker(i)) != std::string::npos) runs.insert(i);
      }
    }
  }
  return runs;
}

TEST_F(OutputFiles, ConcurrentRunsToOneBaseLeaveAnIndexOfOneRunsPages) {
  const std::string base = Shared("OC");
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> args = Args(demo_.url(), "MetaFile", base);
    args[12] = "skip";  // the value of --preview
    args.insert(args.end(), {"--nit", Marker(i)});
    if (i % 2 == 1) args.emplace_back("--new-page");  // runs of different page counts
    runs.push_back(args);
  }
  const std::vector<test::ChildResult> results = RunTogether(runs);
  for (const test::ChildResult& r : results) EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
  const OutputCheck c = CheckOutput(base);
  ASSERT_TRUE(c.index_exists) << [&] {
    std::string all;
    for (const test::ChildResult& r : results) all += r.Describe() + "\n" + r.out + r.err + "\n";
    return all;
  }();
  for (const std::string& p : c.problems) ADD_FAILURE() << p;
  const std::set<int> owners = RunsOnIndexedPages(c);
  ASSERT_EQ(owners.size(), 1u) << "the index names pages of several runs";
  const int holder = *owners.begin();
  EXPECT_TRUE(Contains(results[holder].out, "\n  " + base + ".wsy\n")) << results[holder].out;
  EXPECT_EQ(results[holder].exit_code, 0) << results[holder].err;
  // Every page of that run, and only those.
  test::TempDir alone;
  std::vector<std::string> args = runs[static_cast<std::size_t>(holder)];
  args[10] = alone.File("OC");
  ASSERT_EQ(RunEoc(args).exit_code, 0);
  EXPECT_EQ(c.index_lines.size(), CheckOutput(alone.File("OC")).index_lines.size());
}

std::string CopyName(const std::string& base, int n) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d.wmf", n);
  return base + num;
}

// The summary names the files this run renamed into place, not whatever is
// newer than its start: a shorter run after a longer one lists only its own
// copies, and a folder with a name outside ASCII is the file system's name.
TEST_F(OutputFiles, SummaryListsExactlyTheFilesThisRunWrote) {
  fs::create_directory(Shared("\u00f1and\u00fa"));
  const std::string base = Shared("\u00f1and\u00fa/OC");
  std::vector<std::string> longer = Args(demo_.url(), "MetaFile", base);
  longer[12] = "skip";
  longer.emplace_back("--new-page");
  const test::ChildResult first = RunEoc(longer);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::size_t longer_pages = CheckOutput(base).index_lines.size() - 1;

  std::vector<std::string> shorter = longer;
  shorter.pop_back();
  const test::ChildResult r = RunEoc(shorter);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const OutputCheck c = CheckOutput(base);
  const int pages = static_cast<int>(c.index_lines.size()) - 1;
  ASSERT_LT(static_cast<std::size_t>(pages), longer_pages) << "the runs must differ";
  EXPECT_TRUE(Contains(r.out, CopyName(base, pages))) << r.out;
  EXPECT_FALSE(Contains(r.out, CopyName(base, pages + 1))) << r.out;
  EXPECT_TRUE(Contains(r.out, base + ".wsy")) << r.out;
  EXPECT_TRUE(fs::exists(CopyName(base, pages + 1))) << "the longer run's later copies stay";
}

// The child eoc process of this test (for a kill at a moment of our choice).
pid_t ChildEoc() {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string stat = test::ReadFile(e.path().string() + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || stat.find("(eoc)") == std::string::npos) continue;
    char state;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid())
      return static_cast<pid_t>(std::stol(e.path().filename().string()));
  }
  return 0;
}

// A run killed while it replaces the pages of an earlier export leaves no
// index, or a whole one: never an index that names a mix of the two runs.
TEST_F(OutputFiles, RunKilledMidExportLeavesNoIndexOrAWholeOne) {
  DemoDatabase big("sqlite", 300);
  ASSERT_EQ(big.error(), "");
  const std::string base = Shared("OC");
  std::vector<std::string> first = Args(big.url(), "MetaFile", base);
  first[12] = "skip";
  first.insert(first.end(), {"--new-page", "--nit", Marker(0)});
  ASSERT_EQ(RunEoc(first).exit_code, 0);

  std::vector<std::string> second = first;
  second.back() = Marker(1);
  // The kill follows the first new copy's rename within microseconds.
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, shared_.c_str(), IN_MOVED_TO), 0);
  std::atomic<pid_t> pid{0};
  std::atomic<bool> killed{false}, done{false};
  std::thread killer([&] {
    alignas(inotify_event) char buf[4096];
    while (!done) {
      pollfd p{watch, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0 && std::string(e->name) == "OC001.wmf" && pid != 0) {
          killed = ::kill(pid, SIGKILL) == 0;
          return;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  });
  test::ChildOptions o;
  o.while_running = [&] {
    if (pid == 0) pid = ChildEoc();
    return pid == 0;
  };
  const test::ChildResult r = RunEoc(second, o);
  done = true;
  killer.join();
  ::close(watch);
  const OutputCheck c = CheckOutput(base);
  for (const std::string& p : c.problems) ADD_FAILURE() << p;
  if (!killed || r.signal != SIGKILL) {
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
  }
  // The earlier index went before the first copy replaced one of its pages.
  if (c.index_exists) {
    EXPECT_EQ(RunsOnIndexedPages(c), std::set<int>{1});
  }
}

// A per-order run into `dir`.
std::vector<std::string> PerOrderArgs(const std::string& url, const std::string& dest,
                                      const std::string& dir) {
  return {"print",  "--db", url,           "--company", "01",   "--warehouse", "01",
          "--dest", dest,   "--per-order", dir,         "--ui", "unattended"};
}

std::set<std::string> EntriesOf(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) names.insert(e.path().string());
  return names;
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every name a per-order run writes is checked as a single run's are, before
// anything is written: documents, folders of page images with their index
// and copies, and the manifests.
TEST_F(OutputFiles, PerOrderOutputsThatCannotBeOursAreRefusedBeforeAnythingIsWritten) {
  enum Planted { kNothing, kFifo, kFile, kLinkToDatabase, kFolder, kTheirFolder };
  struct Case {
    const char* name;
    const char* dest;
    const char* db_at;      // the database moved to this name in the folder
    const char* module_at;  // the module copied to this name in the folder
    Planted planted;
    const char* at;
  } cases[] = {
      {"the database as a print file", "Disco", "OC-0000001.pdf", "", kNothing, ""},
      {"the database as an index", "MetaFile", "OC-0000002/OC.wsy", "", kNothing, ""},
      {"the database as a page copy", "MetaFile", "OC-0000002/OC001.wmf", "", kNothing, ""},
      {"the database in a folder replaced whole", "MetaFile", "OC-0000002/d.sqlite", "", kNothing,
       ""},
      {"the module as a print file", "Disco", "", "OC-0000003.pdf", kNothing, ""},
      {"the database as the manifest", "Disco", "manifest.json", "", kNothing, ""},
      {"a FIFO at a print file's name", "Disco", "", "", kFifo, "OC-0000001.pdf"},
      {"a file at a folder's name", "MetaFile", "", "", kFile, "OC-0000001"},
      {"a link to the database", "Disco", "", "", kLinkToDatabase, "OC-0000004.pdf"},
      {"a folder at the manifest's name", "Disco", "", "", kFolder, "manifest.csv"},
      {"a folder of other files at a document's name", "MetaFile", "", "", kTheirFolder,
       "OC-0000003"},
  };
  const std::string module =
      (fs::path(EocProgram()).parent_path().parent_path() / "lib/eoc/libeoc01.so").string();
  const std::string db_bytes = test::ReadFile(demo_.sqlite_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir =
        work_.File(std::string("refused-") + c.dest + "-" + std::to_string(&c - cases));
    fs::create_directories(dir);
    std::string db = demo_.sqlite_path();
    if (*c.db_at) {
      db = dir + "/" + c.db_at;
      fs::create_directories(fs::path(db).parent_path());
      fs::copy_file(demo_.sqlite_path(), db);
    }
    std::vector<std::string> args = PerOrderArgs("sqlite:" + db, c.dest, dir);
    if (*c.module_at) {
      fs::copy_file(module, dir + "/" + c.module_at);
      args.insert(args.end(), {"--module", dir + "/" + c.module_at});
    }
    const std::string at = dir + "/" + c.at;
    if (c.planted == kFifo) {
      ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
    }
    if (c.planted == kFile) test::WriteFile(at, "theirs\n");
    if (c.planted == kLinkToDatabase) Plant(at, demo_.sqlite_path());
    if (c.planted == kFolder || c.planted == kTheirFolder) fs::create_directory(at);
    if (c.planted == kTheirFolder) {
      test::WriteFile(at + "/OC001.wmf", "a page, perhaps\n");
      test::WriteFile(at + "/notas.txt", "theirs\n");
    }
    const std::set<std::string> before = EntriesOf(dir);

    const test::ChildResult r = RunEoc(args);
    EXPECT_EQ(r.exit_code, 1) << r.Describe() << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, "--per-order")) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << "one line: " << r.err;
    EXPECT_EQ(test::ReadFile(db), db_bytes) << "the database is as it was";
    EXPECT_EQ(EntriesOf(dir), before) << "nothing was written in the folder";
    if (*c.module_at) {
      EXPECT_EQ(fs::file_size(dir + "/" + c.module_at), fs::file_size(module));
    }
  }
}

// A folder that cannot take the documents is refused before the run, in one
// line naming it, as an output folder of a single run is.
TEST_F(OutputFiles, PerOrderFolderThatCannotTakeFilesIsRefusedInOneLine) {
  const std::string read_only = work_.File("read-only");
  fs::create_directory(read_only);
  bool mounted = false;
  if (::geteuid() == 0) {
    // Root writes through permissions: only a read-only file system stops it.
    mounted = std::system(("mount -t tmpfs -o ro,size=1m tmpfs '" + read_only + "'").c_str()) == 0;
    if (!mounted) GTEST_SKIP() << "root, and no read-only tmpfs could be mounted";
  } else {
    ::chmod(read_only.c_str(), 0555);
  }
  const std::string a_file = work_.File("a-file");
  test::WriteFile(a_file, "theirs\n");
  Plant(work_.File("link-to-file"), a_file);
  // A name longer than a path may be is a usage error: the message names the
  // option and the limit (the name itself is too long to echo), then the usage.
  struct Case {
    const char* name;
    std::string dir;
    std::string told;
    int lines;
  } cases[] = {
      {"read-only", read_only, read_only, 1},
      {"beneath a read-only folder", read_only + "/sub", read_only + "/sub", 1},
      {"beneath a missing folder", work_.File("nada/sub"),
       "--per-order: la carpeta de salida " + work_.File("nada/sub") + " no existe", 1},
      {"a regular file", a_file, a_file, 1},
      {"a link to a regular file", work_.File("link-to-file"), work_.File("link-to-file"), 1},
      {"longer than a path may be", work_.File(std::string(5000, 'd')),
       "--per-order: la ruta tiene", 3},
  };
  for (const char* dest : {"Disco", "MetaFile"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(dest) + ": " + c.name);
      const test::ChildResult r = RunEoc(PerOrderArgs(demo_.url(), dest, c.dir));
      EXPECT_EQ(r.exit_code, 1) << r.Describe();
      EXPECT_EQ(Lines(r.err), c.lines) << "message lines: " << r.err.substr(0, 2000);
      EXPECT_TRUE(Contains(r.err, c.told)) << "names " << c.told << ": " << r.err.substr(0, 2000);
    }
  }
  EXPECT_EQ(test::ReadFile(a_file), "theirs\n");
  if (mounted) std::system(("umount '" + read_only + "'").c_str());
}

// Links another user planted in a shared folder at the names of documents,
// folders of page images and manifests are replaced, never followed.
TEST_F(OutputFiles, PerOrderLinksInTheFolderAreReplacedNeverFollowed) {
  const std::string victim_folder = work_.File("their-folder");
  fs::create_directory(victim_folder);
  test::WriteFile(victim_folder + "/OC.wsy", "theirs\n");
  for (const char* dest : {"Disco", "MetaFile"}) {
    SCOPED_TRACE(dest);
    const std::string dir = Shared(std::string("po-") + dest);
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 01777);
    for (const char* name : {"OC-0000001.pdf", "manifest.json", "manifest.csv"})
      Plant(dir + "/" + name, victim_);
    Plant(dir + "/OC-0000002", victim_folder);
    const test::ChildResult r = RunEoc(PerOrderArgs(demo_.url(), dest, dir));
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
    ExpectVictimUntouched();
    EXPECT_EQ(test::ReadFile(victim_folder + "/OC.wsy"), "theirs\n");
    EXPECT_TRUE(IsRegular(dir + "/manifest.json"));
    EXPECT_TRUE(IsRegular(dir + "/manifest.csv"));
    if (std::string(dest) == "Disco") {
      EXPECT_TRUE(IsRegular(dir + "/OC-0000001.pdf"));
    } else {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir + "/OC-0000002")));
    }
  }
}

// The SHA-256 of a file, in hexadecimal.
std::string HashOf(const std::string& path) {
  const std::string out = test::CommandOutput("sha256sum '" + path + "' 2>/dev/null");
  return out.substr(0, out.find(' '));
}

// Two per-order runs into one folder at once take turns: the manifest left
// names the files that are there, with their hashes.
TEST_F(OutputFiles, PerOrderRunsIntoOneFolderTakeTurns) {
  const std::string dir = work_.File("together");
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args = PerOrderArgs(demo_.url(), "Disco", dir);
    args.insert(args.end(), {"--nit", Marker(i), "--jobs", "2"});
    runs.push_back(args);
  }
  const std::vector<test::ChildResult> results = RunTogether(runs);
  for (const test::ChildResult& r : results)
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
  const std::string manifest = test::ReadFile(dir + "/manifest.csv");
  int checked = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".pdf") continue;
    const std::string file = e.path().filename().string();
    const std::string row = file + "," + HashOf(e.path().string()) + ",";
    EXPECT_TRUE(Contains(manifest, row)) << file << " is in the manifest with its hash";
    ++checked;
  }
  EXPECT_GT(checked, 0);
  std::set<int> marked;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".pdf") continue;
    const std::string text = PdfText(e.path().string());
    for (int i = 0; i < 2; ++i) {
      if (Contains(text, Marker(i))) marked.insert(i);
    }
  }
  EXPECT_EQ(marked.size(), 1u) << "the documents are one run's";
}

// A per-order run ended by a signal ends by it, leaving no work folder and
// no half-made document: a signal to the program, and one to its whole
// process group (a terminal's Ctrl-C reaches every worker too). Work folders
// of a run killed outright go with the next run into the folder.
TEST_F(OutputFiles, PerOrderRunEndedBySignalLeavesWholeDocumentsOnly) {
  DemoDatabase big("sqlite", 200);
  ASSERT_EQ(big.error(), "");
  for (const bool group : {false, true}) {
    SCOPED_TRACE(group ? "to the process group" : "to the program");
    const std::string dir = work_.File(group ? "ended-group" : "ended");
    std::atomic<pid_t> pid{0};
    std::atomic<bool> sent{false};
    test::ChildOptions o;
    o.before_exec = [] { ::setpgid(0, 0); };
    o.started = [&](int p) { pid = p; };
    o.while_running = [&] {
      std::error_code ec;
      int documents = 0;
      for (const auto& e : fs::directory_iterator(dir, ec))
        documents += e.path().extension() == ".pdf";
      if (pid != 0 && documents >= 3 && !sent)
        sent = ::kill(group ? -pid : pid.load(), SIGTERM) == 0;
      return true;
    };
    std::vector<std::string> args = PerOrderArgs(big.url(), "Disco", dir);
    args.insert(args.end(), {"--jobs", "3"});
    const test::ChildResult r = RunEoc(args, o);
    ASSERT_TRUE(sent) << "the run ended before the signal: " << r.Describe();
    EXPECT_EQ(r.signal, SIGTERM) << r.Describe() << "\n" << r.err;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
      if (e.path().extension() == ".pdf") {
        EXPECT_GT(PdfPages(e.path().string()), 0) << name;
      }
    }
  }
  // What a run killed outright leaves: its work folders; a link of that
  // form is not the run's, and is left alone.
  const std::string dir = work_.File("killed");
  fs::create_directories(dir + "/.eoc-run-Ab12Cd");
  test::WriteFile(dir + "/.eoc-run-Ab12Cd/OC.pdf", "half\n");
  fs::create_directories(dir + "/.eoc-old-Ef34Gh/old");
  // As mkdtemp makes them.
  for (const char* left : {"/.eoc-run-Ab12Cd", "/.eoc-old-Ef34Gh"})
    ::chmod((dir + left).c_str(), 0700);
  const std::string their_folder = work_.File("their-work");
  fs::create_directory(their_folder);
  test::WriteFile(their_folder + "/x", "theirs\n");
  Plant(dir + "/.eoc-run-Ij56Kl", their_folder);
  std::vector<std::string> args = PerOrderArgs(demo_.url(), "Disco", dir);
  const test::ChildResult r = RunEoc(args);
  EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
  EXPECT_FALSE(fs::exists(dir + "/.eoc-run-Ab12Cd")) << "a work folder left by a killed run";
  EXPECT_FALSE(fs::exists(dir + "/.eoc-old-Ef34Gh"));
  EXPECT_TRUE(fs::is_symlink(dir + "/.eoc-run-Ij56Kl"));
  EXPECT_EQ(test::ReadFile(their_folder + "/x"), "theirs\n");
}

// The documents of a per-order run in `dir`: print files, or folders of
// page images (the run's hidden work folders left out).
int DocumentsIn(const std::string& dir) {
  std::error_code ec;
  int documents = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    documents += e.path().extension() == ".pdf" ||
                 (!name.starts_with(".") && e.is_directory(ec) && !e.is_symlink(ec));
  }
  return documents;
}

// A per-order folder named by a link is the folder the link led to when the
// run began: a link swapped during the run (by whoever may write where it
// lies) sends no document and no manifest to the folder it leads to now.
TEST_F(OutputFiles, PerOrderFolderNamedByALinkStaysTheFolderItLedToAtTheStart) {
  DemoDatabase big("sqlite", 1000);
  ASSERT_EQ(big.error(), "");
  const std::string other = work_.File("other"), link = Shared("docs");
  fs::create_directories(other + "/OC-0000900");
  test::WriteFile(other + "/manifest.json", "theirs\n");
  test::WriteFile(other + "/OC-0000900/OC.wsy", "theirs\n");
  const std::set<std::string> theirs = EntriesOf(other);
  for (const char* dest : {"Disco", "MetaFile"}) {
    SCOPED_TRACE(dest);
    const std::string real = work_.File(std::string("real-") + dest);
    fs::create_directory(real);
    Plant(link, real);
    std::atomic<bool> swapped{false};
    test::ChildOptions o;
    o.while_running = [&] {
      if (DocumentsIn(real) < 3) return true;
      Plant(link + ".new", other);
      std::error_code ec;
      fs::rename(link + ".new", link, ec);  // one step, as rename(2) replaces a link
      swapped = !ec;
      return false;
    };
    std::vector<std::string> args = PerOrderArgs(big.url(), dest, link);
    args.insert(args.end(), {"--jobs", "1"});
    const test::ChildResult r = RunEoc(args, o);
    ASSERT_TRUE(swapped) << "the run ended before the link was swapped: " << r.Describe();
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
    EXPECT_EQ(EntriesOf(other), theirs) << "nothing written where the link leads now";
    EXPECT_EQ(test::ReadFile(other + "/manifest.json"), "theirs\n");
    EXPECT_EQ(test::ReadFile(other + "/OC-0000900/OC.wsy"), "theirs\n");
    EXPECT_TRUE(IsRegular(real + "/manifest.json")) << "the manifest is in the folder written";
    EXPECT_TRUE(Contains(r.out, fs::canonical(real).string()))
        << "the summary names the folder written: " << r.out;
  }
}

// A per-order run killed outright (SIGKILL) while it replaces the documents
// of an earlier run leaves no manifest of that run: it would give hashes of
// files that are no longer there.
TEST_F(OutputFiles, PerOrderRunKilledOutrightLeavesNoManifestOfAnEarlierRun) {
  DemoDatabase big("sqlite", 1000);
  ASSERT_EQ(big.error(), "");
  const std::string dir = work_.File("replaced");
  const test::ChildResult first = RunEoc(PerOrderArgs(big.url(), "Disco", dir));
  ASSERT_EQ(first.exit_code, 0) << first.Describe() << "\n" << first.err;
  std::map<std::string, ino_t> earlier;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) == 0) earlier[e.path().string()] = st.st_ino;
  }
  std::atomic<pid_t> pid{0};
  std::atomic<bool> killed{false};
  test::ChildOptions o;
  o.started = [&](int p) { pid = p; };
  o.while_running = [&] {
    int replaced = 0;
    for (const auto& [path, ino] : earlier) {
      struct stat st;
      replaced += path.ends_with(".pdf") && ::lstat(path.c_str(), &st) == 0 && st.st_ino != ino;
    }
    if (pid == 0 || replaced < 3) return true;
    killed = ::kill(pid, SIGKILL) == 0;
    return false;
  };
  std::vector<std::string> args = PerOrderArgs(big.url(), "Disco", dir);
  args.insert(args.end(), {"--nit", Marker(1), "--jobs", "1"});
  // Returns once the workers, which hold the output, have ended too.
  const test::ChildResult r = RunEoc(args, o);
  ASSERT_TRUE(killed) << "the run ended before it was killed: " << r.Describe();
  EXPECT_EQ(r.signal, SIGKILL) << r.Describe();
  for (const char* manifest : {"manifest.json", "manifest.csv"}) {
    SCOPED_TRACE(manifest);
    if (!fs::exists(dir + "/" + manifest)) continue;
    const std::string text = test::ReadFile(dir + "/" + manifest);
    std::set<std::string> stale;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".pdf" && !Contains(text, HashOf(e.path().string())))
        stale.insert(e.path().filename().string());
    }
    EXPECT_TRUE(stale.empty()) << "a manifest left gives every file's hash as it is, but not of "
                               << stale.size() << ", the first " << *stale.begin();
  }
}

// A worker killed outright (SIGKILL, the out-of-memory killer) fails the
// document it had, and the run removes what it left: its work folder in the
// output folder and its page folder in TMPDIR.
TEST_F(OutputFiles, PerOrderWorkerKilledOutrightFailsItsDocumentAndLeavesNoFolders) {
  DemoDatabase big("sqlite", 1000);
  ASSERT_EQ(big.error(), "");
  const std::string tmp = work_.File("tmp"), dir = work_.File("worker-killed");
  fs::create_directory(tmp);
  std::atomic<pid_t> pid{0};
  std::atomic<bool> killed{false};
  test::ChildOptions o;
  o.extra_env = {"TMPDIR=" + tmp};
  o.started = [&](int p) { pid = p; };
  o.while_running = [&] {
    if (pid == 0 || DocumentsIn(dir) < 3) return true;
    // A worker: a child process of the program.
    const std::string children = test::ReadFile("/proc/" + std::to_string(pid.load()) + "/task/" +
                                                std::to_string(pid.load()) + "/children");
    const pid_t worker = std::atoi(children.c_str());
    if (worker <= 0) return true;
    killed = ::kill(worker, SIGKILL) == 0;
    return false;
  };
  // A worker of print files keeps one work folder for all its documents.
  std::vector<std::string> args = PerOrderArgs(big.url(), "Disco", dir);
  args.insert(args.end(), {"--jobs", "2"});
  const test::ChildResult r = RunEoc(args, o);
  ASSERT_TRUE(killed) << "the run ended before a worker was killed: " << r.Describe();
  const std::string manifest = test::ReadFile(dir + "/manifest.csv");
  // Killed between two documents, it had none to fail.
  const bool failed = Contains(manifest, ",failed,");
  EXPECT_EQ(r.exit_code, failed ? 1 : 0) << r.Describe() << "\n" << r.err;
  if (failed) {
    EXPECT_TRUE(Contains(manifest, "la señal 9")) << "the failed document says why: " << manifest;
  }
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "left behind: " << e.path();
  }
  for (const auto& e : fs::directory_iterator(tmp)) {
    EXPECT_FALSE(e.path().filename().string().starts_with("eoc-pages-"))
        << "a page folder left behind: " << e.path();
  }
}

// A TMPDIR where the workers cannot make their page folders would fail
// every document alike: it is refused before the run, in one line naming
// it, and nothing is written.
TEST_F(OutputFiles, PerOrderTempFolderThatCannotTakeFoldersIsRefusedInOneLine) {
  const std::string a_file = work_.File("a-file"), read_only = work_.File("read-only-tmp");
  test::WriteFile(a_file, "theirs\n");
  fs::create_directory(read_only);
  ::chmod(read_only.c_str(), 0555);
  struct Case {
    const char* name;
    std::string tmp;
  } cases[] = {
      {"missing", work_.File("missing")},
      {"a regular file", a_file},
      {"a folder that takes no folders", read_only},
  };
  for (const char* dest : {"Disco", "MetaFile"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(dest) + ": " + c.name);
      // Root writes through permissions.
      if (c.tmp == read_only && ::geteuid() == 0) continue;
      const std::string dir = work_.File(std::string("docs-") + dest + "-" + c.name);
      test::ChildOptions o;
      o.extra_env = {"TMPDIR=" + c.tmp};
      const test::ChildResult r = RunEoc(PerOrderArgs(demo_.url(), dest, dir), o);
      EXPECT_EQ(r.exit_code, 1) << r.Describe();
      EXPECT_EQ(Lines(r.err), 1) << "one line: " << r.err.substr(0, 2000);
      EXPECT_TRUE(Contains(r.err, "TMPDIR") && Contains(r.err, c.tmp))
          << "names TMPDIR and " << c.tmp << ": " << r.err.substr(0, 2000);
      EXPECT_FALSE(fs::exists(dir)) << "nothing written";
    }
  }
  EXPECT_EQ(test::ReadFile(a_file), "theirs\n");
}

// A folder at a document's name that gains files of the user's while the
// run goes on is not replaced: that document fails, naming the file, and
// the file stays.
TEST_F(OutputFiles, PerOrderFolderGivenOtherFilesDuringTheRunIsNotReplaced) {
  DemoDatabase big("sqlite", 1000);
  ASSERT_EQ(big.error(), "");
  // The last order that prints: its document comes last with one worker.
  std::unique_ptr<platform::Statement> st;
  ASSERT_TRUE(big.connection()
                  ->Query("SELECT MAX(NRO_OC) FROM OCP O WHERE COMPANIA = '01' AND BODEGA = '01'"
                          " AND TRAMITE = '1' AND EXISTS (SELECT 1 FROM OCPI L"
                          " WHERE L.CNSOCP = O.CNSOCP)",
                          st)
                  .ok());
  ASSERT_TRUE(st->Step());
  const std::string last(st->ColumnText(0));
  st.reset();
  const std::string dir = work_.File("filled"), theirs = dir + "/" + last + "/notas.txt";
  std::atomic<bool> filled{false};
  test::ChildOptions o;
  o.while_running = [&] {
    if (DocumentsIn(dir) < 3) return true;
    std::error_code ec;
    fs::create_directories(dir + "/" + last, ec);
    test::WriteFile(theirs, "theirs\n");
    filled = true;
    return false;
  };
  std::vector<std::string> args = PerOrderArgs(big.url(), "MetaFile", dir);
  args.insert(args.end(), {"--jobs", "1"});
  const test::ChildResult r = RunEoc(args, o);
  ASSERT_TRUE(filled);
  ASSERT_FALSE(test::ReadFile(dir + "/manifest.json").empty()) << "the run ended before: " << r.err;
  EXPECT_EQ(test::ReadFile(theirs), "theirs\n") << "the user's file stays";
  EXPECT_EQ(r.exit_code, 1) << r.Describe() << "\n" << r.err;
  EXPECT_TRUE(Contains(r.err, "orden " + last + ": la carpeta") && Contains(r.err, "notas.txt"))
      << "the failed document names the file: " << r.err;
}

// A folder whose name leaves room for its work folders but not for a
// document named by a long order number: that document's path passes the
// system's limit, which is told before anything is written, not after the
// run has made the document.
TEST_F(OutputFiles, PerOrderDocumentPathPastTheSystemsLimitIsRefusedBeforeAnythingIsWritten) {
  const std::string number(60, 'N');
  ASSERT_EQ(
      demo_.Exec("UPDATE OCP SET NRO_OC = '" + number + "' WHERE CNSOCP = 'OCP-01-01-0000001'"),
      "");
  for (const char* dest : {"Disco", "MetaFile"}) {
    SCOPED_TRACE(dest);
    // 4060 bytes: DIR/.eoc-run-XXXXXX/OC001.wmf fits in 4095, DIR/NNN...N.pdf does not.
    std::string dir = work_.File(std::string("long-") + dest);
    while (dir.size() + 201 < 4060) dir += "/" + std::string(200, 'd');
    dir += "/" + std::string(4060 - dir.size() - 1, 'e');
    ASSERT_EQ(dir.size(), 4060u);
    fs::create_directories(dir);
    const test::ChildResult r = RunEoc(PerOrderArgs(demo_.url(), dest, dir));
    EXPECT_EQ(r.exit_code, 1) << r.Describe();
    EXPECT_EQ(Lines(r.err), 1) << "one line: " << r.err.substr(0, 300);
    EXPECT_TRUE(Contains(r.err, "--per-order") && Contains(r.err, number) &&
                Contains(r.err, "4095"))
        << "names the document and the limit: " << r.err.substr(0, 300);
    EXPECT_TRUE(EntriesOf(dir).empty()) << "nothing was written in the folder";
  }
}

// Folders named like a run's work folders that no run made (not private to
// this user, as mkdtemp makes them) are the user's: left with their files.
TEST_F(OutputFiles, PerOrderFoldersNamedLikeWorkFoldersButNotMadeByARunAreLeftAlone) {
  const std::string dir = work_.File("named-like-work");
  for (const char* theirs : {"/.eoc-run-Mn78Op", "/.eoc-old-Qr90St"}) {
    fs::create_directories(dir + theirs);
    ::chmod((dir + theirs).c_str(), 0755);
    test::WriteFile(dir + theirs + "/notas.txt", "theirs\n");
  }
  const test::ChildResult r = RunEoc(PerOrderArgs(demo_.url(), "Disco", dir));
  EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
  for (const char* theirs : {"/.eoc-run-Mn78Op", "/.eoc-old-Qr90St"}) {
    EXPECT_EQ(test::ReadFile(dir + theirs + "/notas.txt"), "theirs\n")
        << theirs << " is the user's and stays";
  }
}

}  // namespace
}  // namespace eoc::faults

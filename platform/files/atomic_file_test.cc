#include "eoc/host_api/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "eoc/host_api/host.h"
#include "platform/files/durable.h"
#include "platform/run_tally.h"
#include "platform/testing/failing_disk.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "eoc-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Status WriteThrough(const fs::path& target, const std::string& bytes) {
    AtomicFile f;
    Status s = f.Begin(target.string());
    if (s.ok()) s = f.Write(bytes);
    if (s.ok()) s = f.Commit();
    return s;
  }
  long Entries() const {
    return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, NameHoldsTheOldFileUntilCommitAndNothingIsLeftOver) {
  const fs::path target = dir_ / "oc.pdf";
  test::WriteFile(target, "old");
  {
    AtomicFile f;
    EOC_ASSERT_OK(f.Begin(target.string()));
    EOC_ASSERT_OK(f.Write("new and longer"));
    EXPECT_EQ(test::ReadFile(target), "old");
    EOC_ASSERT_OK(f.Commit());
  }
  EXPECT_EQ(test::ReadFile(target), "new and longer");
  EXPECT_TRUE(RunWrote(target.string()));
  {
    AtomicFile dropped;
    EOC_ASSERT_OK(dropped.Begin(target.string()));
    EOC_ASSERT_OK(dropped.Write("never"));
  }
  EXPECT_EQ(test::ReadFile(target), "new and longer");
  EXPECT_EQ(Entries(), 1) << "no temporary file left behind";
  // Another writer's file renamed over ours: no longer what this run wrote.
  test::WriteFile(dir_ / "other", "other run");
  fs::rename(dir_ / "other", target);
  EXPECT_FALSE(RunWrote(target.string()));
}

// Many outputs, as a long page export writes them, one of them written
// twice and two replaced by another writer: each name answers for the file
// it holds now, and only the replaced ones are listed as replaced.
TEST_F(AtomicFileTest, TheRecordOfManyOutputsAnswersForEachName) {
  constexpr int kFiles = 300;
  auto name = [this](int i) { return (dir_ / ("OC" + std::to_string(i) + ".wmf")).string(); };
  for (int i = 0; i < kFiles; ++i) EOC_ASSERT_OK(WriteThrough(name(i), "page"));
  EOC_ASSERT_OK(WriteThrough(name(7), "page again"));
  for (int i : {3, 250}) {
    test::WriteFile(dir_ / "other", "other run");
    fs::rename(dir_ / "other", name(i));
  }
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(RunWrote(name(i)), i != 3 && i != 250) << name(i);
  EXPECT_FALSE(RunWrote((dir_ / "never.wmf").string()));
  std::vector<std::string> replaced;
  for (const std::string& p : ThisThreadTally().written().Replaced())
    if (p.starts_with(dir_.string())) replaced.push_back(p);
  EXPECT_EQ(replaced, (std::vector<std::string>{name(250), name(3)}));

  // The same names in a second folder, written turn about with the first:
  // each folder's names answer for their own files.
  fs::create_directory(dir_ / "b");
  auto in_b = [this](int i) { return (dir_ / "b" / ("OC" + std::to_string(i) + ".wmf")).string(); };
  for (int i = 0; i < 10; ++i) {
    EOC_ASSERT_OK(WriteThrough(in_b(i), "page in b"));
    EOC_ASSERT_OK(WriteThrough(name(i + 10), "page"));
  }
  test::WriteFile(dir_ / "other", "other run");
  fs::rename(dir_ / "other", in_b(4));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RunWrote(in_b(i)), i != 4) << in_b(i);
  EXPECT_TRUE(RunWrote(name(4)));
  EXPECT_FALSE(RunWrote(name(3)));
  EXPECT_FALSE(RunWrote((dir_ / "bOC1.wmf").string()));
}

// The outputs still ours, in the order they were renamed into place: a name
// written again counts at its last write, a name another writer replaced
// not at all.
TEST_F(AtomicFileTest, TheOutputsWrittenAreListedInTheOrderMade) {
  const std::string c = (dir_ / "OC003.wmf").string(), a = (dir_ / "OC001.wmf").string(),
                    b = (dir_ / "OC002.wmf").string(), d = (dir_ / "OC.wsy").string();
  for (const std::string& name : {c, a, b, d, a}) EOC_ASSERT_OK(WriteThrough(name, "page"));
  test::WriteFile(dir_ / "other", "other run");
  fs::rename(dir_ / "other", b);
  std::vector<std::string> ours;
  for (std::string_view p : ThisThreadTally().written().InOrder())
    if (p.starts_with(dir_.string())) ours.emplace_back(p);
  EXPECT_EQ(ours, (std::vector<std::string>{c, d, a}));
}

TEST_F(AtomicFileTest, PermissionsComeFromTheUmaskOrTheReplacedFile) {
  const mode_t old_mask = ::umask(027);
  EOC_ASSERT_OK(WriteThrough(dir_ / "new", "x"));
  EXPECT_EQ(ModeOf(dir_ / "new"), 0640u);
  test::WriteFile(dir_ / "private", "secret");
  ::chmod((dir_ / "private").c_str(), 0600);
  EOC_ASSERT_OK(WriteThrough(dir_ / "private", "still secret"));
  EXPECT_EQ(ModeOf(dir_ / "private"), 0600u);
  ::umask(old_mask);
}

// A link planted at the final name is replaced by our file; what it points
// at is never written.
TEST_F(AtomicFileTest, PlantedLinkIsReplacedNotFollowed) {
  test::WriteFile(dir_ / "victim", "precious");
  fs::create_symlink(dir_ / "victim", dir_ / "oc.pdf");
  EOC_ASSERT_OK(WriteThrough(dir_ / "oc.pdf", "pdf"));
  EXPECT_EQ(test::ReadFile(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ / "oc.pdf"));
  EXPECT_EQ(test::ReadFile(dir_ / "oc.pdf"), "pdf");
}

// A guarded file's inode number counts only while the guarded name holds
// it: once a journal is removed, a later file may get its number.
TEST_F(AtomicFileTest, AGuardedFileCountsOnlyWhileItsNameHoldsIt) {
  test::WriteFile(dir_ / "db.sqlite-journal", "journal");
  GuardFromOutput((dir_ / "db.sqlite-journal").string());
  EXPECT_FALSE(CheckOutputName((dir_ / "db.sqlite-journal").string()).ok());
  // The same inode under another name, the guarded name gone: as when the
  // inode is reused by a new file.
  fs::rename(dir_ / "db.sqlite-journal", dir_ / "OC004.wmf");
  EOC_EXPECT_OK(CheckOutputName((dir_ / "OC004.wmf").string()));
  EOC_EXPECT_OK(CheckOutputName((dir_ / "db.sqlite-journal").string()));
}

TEST_F(AtomicFileTest, NamesThatAreNotRegularFilesAreRefused) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/null", dir_ / "null");
  fs::create_symlink(dir_ / "folder", dir_ / "to-folder");
  test::WriteFile(dir_ / "db.sqlite", "database");
  GuardFromOutput((dir_ / "db.sqlite").string());
  fs::create_symlink(dir_ / "db.sqlite", dir_ / "to-db");
  struct Case {
    const char* name;
    fs::path path;
  };
  const Case kCases[] = {
      {"a FIFO", dir_ / "fifo"},
      {"a folder", dir_ / "folder"},
      {"a link to a device", dir_ / "null"},
      {"a link to a folder", dir_ / "to-folder"},
      {"a guarded file", dir_ / "db.sqlite"},
      {"a guarded file by another path", dir_ / "folder" / ".." / "db.sqlite"},
      {"a link to a guarded file", dir_ / "to-db"},
      {"no file name", dir_.string() + "/"},
  };
  const long before = Entries();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Status s = WriteThrough(c.path, "x");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.path.string()), std::string::npos) << s.message();
  }
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
  EXPECT_EQ(test::ReadFile(dir_ / "db.sqlite"), "database");
}

// The ways an output is made on a disk from `work`, a page image of the run
// on the same disk: its bytes written, a second name renamed over an old
// file, or a second name where the name is free.
const std::string& Big() {
  static const std::string big(4 << 20, 'x');  // far more than the failing disk keeps
  return big;
}

Status WriteBytes(const std::string& target, const std::string&) {
  AtomicFile f;
  Status s = f.Begin(target);
  if (s.ok()) s = f.Write(Big());
  if (s.ok()) s = f.Commit();
  return s;
}

Status LinkOver(const std::string& target, const std::string& work) {
  const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
  AtomicFile f;
  bool linked = false;
  Status s = f.BeginAsLink(target, work, fd, linked);
  if (s.ok() && !linked) s = Status::Internal("the link was not made on one file system");
  if (s.ok()) s = f.Commit();
  ::close(fd);
  return s;
}

Status LinkWhereFree(const std::string& target, const std::string& work) {
  AtomicFile f;
  if (!f.LinkWhereFree(target, work)) return Status::IoError("not linked");
  return f.Commit();
}

// A page image is scratch: its commit does not sync, so on the failing disk
// it succeeds.
void MakePageImage(const std::string& work) {
  AtomicFile page(AtomicFile::kWorkFile);
  EOC_ASSERT_OK(page.Begin(work));
  EOC_ASSERT_OK(page.Write(Big()));
  EOC_ASSERT_OK(page.Commit()) << "a page image is not synced";
}

void MakeOldFile(const std::string& target) {
  AtomicFile old;
  EOC_ASSERT_OK(old.Begin(target));
  EOC_ASSERT_OK(old.Write("old"));
  EOC_ASSERT_OK(old.Commit()) << "a small output fits the disk";
}

long FilesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// An output whose data cannot reach the disk is not committed: the commit
// fails naming the file, and the old file stays. On this disk write(2)
// succeeds and only the sync fails, so a commit that did not sync would pass.
struct UnsyncedCase {
  const char* name;
  // Makes `target` on the disk (an old file is there unless `free_name`)
  // from `work`, a page image of the run on the same disk; the status of
  // the attempt.
  std::function<Status(const std::string& target, const std::string& work)> make;
  bool free_name;
};

TEST(AtomicFileDiskTest, AnOutputWhoseDataCannotReachTheDiskIsNotCommitted) {
  const UnsyncedCase cases[] = {
      {"written and committed", WriteBytes, false},
      {"a second name of a page image, over an old file", LinkOver, false},
      {"a second name of a page image, where the name is free", LinkWhereFree, true},
  };
  for (const UnsyncedCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FailingDisk disk(512);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const fs::path folder = disk.path() + "/out";
    fs::create_directory(folder);
    const std::string target = (folder / "oc.pdf").string();
    if (!c.free_name) MakeOldFile(target);
    const std::string work = disk.path() + "/page.wmf";
    MakePageImage(work);

    const Status s = c.make(target, work);
    ASSERT_FALSE(s.ok()) << "committed an output whose data never reached the disk";
    if (!c.free_name) {
      EXPECT_NE(s.message().find(target), std::string::npos) << "names the file: " << s.message();
      EXPECT_NE(s.message().find("no se pudo llevar al disco"), std::string::npos)
          << "says the data did not reach the disk: " << s.message();
      EXPECT_EQ(test::ReadFile(target), "old") << "the old file stays";
    } else {
      EXPECT_FALSE(fs::exists(target)) << "no name points at data that is not on the disk";
    }
    EXPECT_EQ(FilesIn(folder), c.free_name ? 0 : 1) << "no temporary file is left in the folder";
  }
}

// A copy whose syncs are put off counts as written by the run once they are
// done, not at its commit: the run's result lists only copies on the disk.
TEST_F(AtomicFileTest, APutOffCopyCountsAsWrittenOnceItsSyncsAreDone) {
  const std::string work = (dir_ / "page.wmf").string();
  const std::string free_name = (dir_ / "OC001.wmf").string();
  const std::string taken = (dir_ / "OC002.wmf").string();
  test::WriteFile(work, "page");
  test::WriteFile(taken, "older copy");
  {
    const DeferredLinkSyncs deferred;
    EOC_ASSERT_OK(LinkWhereFree(free_name, work));
    EOC_ASSERT_OK(LinkOver(taken, work));
  }
  EXPECT_FALSE(RunWrote(free_name)) << "counted as written before its syncs";
  EXPECT_FALSE(RunWrote(taken)) << "counted as written before its syncs";
  EOC_ASSERT_OK(FlushDeferredSyncs());
  EXPECT_TRUE(RunWrote(free_name)) << "a synced copy is the run's";
  EXPECT_TRUE(RunWrote(taken)) << "a synced copy is the run's";
  EXPECT_EQ(test::ReadFile(taken), "page");
}

// Page copies made while their thread puts link syncs off commit without a
// sync, even on a disk that cannot keep them: the thread's flush is where
// that is told, naming the folder, and only there. The flush leaves nothing
// put off, so a later one cannot take those copies for synced. An output
// written byte by byte syncs at its commit all the same.
TEST(AtomicFileDiskTest, PutOffSyncsOfPageCopiesFailAtTheFlushNamingTheFolder) {
  struct Case {
    const char* name;
    Status (*make)(const std::string& target, const std::string& work);
    bool old_file;
    bool synced_at_commit;
  } const cases[] = {
      {"a second name where the name is free", LinkWhereFree, false, false},
      {"a second name over an old file", LinkOver, true, false},
      {"the bytes written", WriteBytes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FailingDisk disk(512);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const fs::path folder = disk.path() + "/out";
    fs::create_directory(folder);
    const std::string target = (folder / "OC001.wmf").string();
    if (c.old_file) MakeOldFile(target);
    const std::string work = disk.path() + "/page.wmf";
    MakePageImage(work);
    Status committed;
    {
      const DeferredLinkSyncs deferred;
      committed = c.make(target, work);
    }
    const Status flushed = FlushDeferredSyncs();
    if (c.synced_at_commit) {
      EXPECT_FALSE(committed.ok()) << "an output written byte by byte syncs at its commit";
      EOC_EXPECT_OK(flushed) << "nothing was put off";
      EXPECT_EQ(test::ReadFile(target), "old") << "the old file stays";
      continue;
    }
    EOC_EXPECT_OK(committed) << "the copy's syncs are put off";
    ASSERT_FALSE(flushed.ok()) << "the flush took a copy that never reached the disk for synced";
    EXPECT_NE(flushed.message().find(folder.string() + ": no se pudo llevar al disco"),
              std::string::npos)
        << "names the folder and says its copies did not reach the disk: " << flushed.message();
    EXPECT_FALSE(RunWrote(target)) << "a copy that is not on the disk is listed as written";
    EOC_EXPECT_OK(FlushDeferredSyncs()) << "a flush leaves nothing put off";
    EXPECT_EQ(FilesIn(folder), 1) << "the copy, and no temporary file";
  }
}

// One flush syncs each file system its folders are on, whichever the copies
// went to first: a failing disk after a good one is told all the same, and
// only that disk's folder is named.
TEST(AtomicFileDiskTest, TheFlushSyncsEachFileSystemOfItsFolders) {
  for (const bool failing_first : {true, false}) {
    SCOPED_TRACE(failing_first ? "the failing disk first" : "the good disk first");
    test::FailingDisk disk(512);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    test::TempDir good;
    struct stat a, b;
    ASSERT_EQ(::stat(disk.path().c_str(), &a), 0);
    ASSERT_EQ(::stat(good.path().c_str(), &b), 0);
    ASSERT_NE(a.st_dev, b.st_dev) << "two file systems";
    const std::string folders[] = {failing_first ? disk.path() : good.path().string(),
                                   failing_first ? good.path().string() : disk.path()};
    {
      const DeferredLinkSyncs deferred;
      for (const std::string& folder : folders) {
        MakePageImage(folder + "/page.wmf");
        EOC_ASSERT_OK(LinkWhereFree(folder + "/OC001.wmf", folder + "/page.wmf"));
      }
    }
    const Status flushed = FlushDeferredSyncs();
    ASSERT_FALSE(flushed.ok()) << "the failing disk was not synced";
    EXPECT_NE(flushed.message().find(disk.path() + ": no se pudo llevar al disco"),
              std::string::npos)
        << flushed.message();
    EXPECT_EQ(flushed.message().find(good.path().string()), std::string::npos)
        << "names the failing folder only: " << flushed.message();
    EXPECT_TRUE(fs::exists(good.File("OC001.wmf")));
  }
}

}  // namespace
}  // namespace eoc::platform

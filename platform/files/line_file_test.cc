#include "eoc/output.h"
#include "platform/files/work_folders.h"
#include "platform/testing/failing_disk.h"
#include "platform/testing/testing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace eoc::host {
namespace {

namespace fs = std::filesystem;

class LineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "eoc-linefile-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    file_ = NewLineFile(name_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Points the line file at `leaf` inside the test directory.
  std::string Address(const std::string& leaf) {
    std::string path = (dir_ / leaf).string();
    name_.Set(path);
    return path;
  }

  fs::path dir_;
  Text<255> name_{};
  std::unique_ptr<LineFile> file_;
};

TEST_F(LineFileTest, OpenAndSizeFollowTheNameAtEachOperation) {
  test::WriteFile(dir_ / "a.wmf", "12345");
  test::WriteFile(dir_ / "empty.wmf", "");
  struct Case {
    const char* name;
    const char* leaf;
    int mode;
    bool opens;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {"read deny-all", "a.wmf", kOpenReadDenyAll, true, 5},
      {"read-write deny-write", "a.wmf", kOpenReadWriteDenyWrite, true, 5},
      {"empty file", "empty.wmf", kOpenReadDenyAll, true, 0},
      {"missing file", "none.wmf", kOpenReadDenyAll, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Address(c.leaf);
    file_->Open(c.mode);
    ASSERT_EQ(file_->ErrorCode() == 0, c.opens) << file_->ErrorMessage();
    if (c.opens) {
      EXPECT_EQ(file_->Bytes(), c.bytes);
      EXPECT_EQ(file_->ErrorCode(), 0);
    } else {
      EXPECT_NE(file_->ErrorMessage().find("none.wmf"), std::string::npos);
    }
    file_->Close();
    EXPECT_EQ(file_->ErrorCode(), 0);
  }
}

// Another thread's line file on the same file meets the sharing of the
// first open; closing releases it.
TEST_F(LineFileTest, SharingModesKeepOtherOpensOut) {
  test::WriteFile(dir_ / "p.wmf", "x");
  struct Case {
    const char* name;
    int held;
    int other;
    bool other_opens;
  };
  const Case cases[] = {
      {"deny-all keeps a reader out", kOpenReadDenyAll, kOpenReadDenyAll, false},
      {"deny-all keeps a writer out", kOpenReadDenyAll, kOpenReadWriteDenyWrite, false},
      {"deny-write keeps a writer out", kOpenReadWriteDenyWrite, kOpenReadWriteDenyWrite, false},
      {"deny-write keeps deny-all out", kOpenReadWriteDenyWrite, kOpenReadDenyAll, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Address("p.wmf");
    file_->Open(c.held);
    ASSERT_EQ(file_->ErrorCode(), 0);
    int other_error = -1;
    std::thread([&] {
      Text<255> name{};
      name.Set((dir_ / "p.wmf").string());
      auto other = NewLineFile(name);
      other->Open(c.other);
      other_error = other->ErrorCode();
      other->Close();
    }).join();
    EXPECT_EQ(other_error == 0, c.other_opens);
    file_->Close();
    std::thread([&] {
      Text<255> name{};
      name.Set((dir_ / "p.wmf").string());
      auto other = NewLineFile(name);
      other->Open(c.other);
      other_error = other->ErrorCode();
    }).join();
    EXPECT_EQ(other_error, 0) << "released by Close";
  }
}

TEST_F(LineFileTest, CopyReplacesTheTargetByteForByte) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  test::WriteFile(dir_ / "page.wmf", bytes);
  test::WriteFile(dir_ / "OC1001.wmf", "an older, longer copy that must disappear entirely");
  Address("page.wmf");
  file_->Copy((dir_ / "OC1001.wmf").string() + "   ");
  ASSERT_EQ(file_->ErrorCode(), 0) << file_->ErrorMessage();
  EXPECT_EQ(test::ReadFile(dir_ / "OC1001.wmf"), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no temporary file left behind";
}

// A page image of the run's own folder is never changed once written, so
// its copy is a second name of it (its bytes are not written again); any
// other file, and a work file on another file system, is copied byte for
// byte. Either way the copy takes the place of the old one whole and keeps
// who may read it.
TEST_F(LineFileTest, ACopyOfAWorkFileIsASecondNameOfIt) {
  struct Case {
    const char* name;
    fs::path folder;  // of the source
    bool work_folder;
    bool shared;  // the copy is the source's file
  };
  std::string other = "/dev/shm/eoc-linefile-XXXXXX";
  const bool shm = fs::is_directory("/dev/shm") && mkdtemp(other.data()) != nullptr;
  std::vector<Case> cases = {
      {"work file", dir_ / "work", true, true},
      {"any other file", dir_ / "plain", false, false},
  };
  struct stat here, there;
  if (shm && ::stat(dir_.c_str(), &here) == 0 && ::stat(other.c_str(), &there) == 0 &&
      here.st_dev != there.st_dev)
    cases.push_back({"work file on another file system", other, true, false});
  for (const Case& c : cases)
    for (const bool replaces : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (replaces ? ", replacing a copy" : ", a new name"));
      fs::create_directories(c.folder);
      const fs::path page = c.folder / "page0001.wmf";
      const fs::path copy = dir_ / "OC001.wmf";
      test::WriteFile(page, "page bytes");
      ASSERT_EQ(::chmod(page.c_str(), 0600), 0);
      if (replaces) {
        test::WriteFile(copy, "older copy");
        ASSERT_EQ(::chmod(copy.c_str(), 0640), 0);
      }
      if (c.work_folder) platform::AddWorkFolder(c.folder.string());
      name_.Set(page.string());
      file_->Copy(copy.string());
      if (c.work_folder) platform::RemoveWorkFolder(c.folder.string());
      ASSERT_EQ(file_->ErrorCode(), 0) << file_->ErrorMessage();
      EXPECT_EQ(test::ReadFile(copy), "page bytes");
      struct stat p, q;
      ASSERT_EQ(::stat(page.c_str(), &p), 0);
      ASSERT_EQ(::stat(copy.c_str(), &q), 0);
      EXPECT_EQ(p.st_dev == q.st_dev && p.st_ino == q.st_ino, c.shared);
      // A new name: the page's own file, or a new file as the umask makes it.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      EXPECT_EQ(q.st_mode & 0777, replaces ? 0640u : c.shared ? 0600u : 0666u & ~mask);
      fs::remove_all(c.folder);
      EXPECT_EQ(test::ReadFile(copy), "page bytes") << "the copy outlives the run's folder";
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
          << "no temporary file left behind";
      fs::remove(copy);
    }
  if (shm) fs::remove_all(other);
}

TEST_F(LineFileTest, FailedCopyReportsAndLeavesNothing) {
  test::WriteFile(dir_ / "page.wmf", "abc");
  struct Case {
    const char* name;
    const char* source;
    std::string target;
  };
  const Case cases[] = {
      {"missing source", "gone.wmf", (dir_ / "c.wmf").string()},
      {"target folder missing", "page.wmf", (dir_ / "no" / "c.wmf").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Address(c.source);
    file_->Copy(c.target);
    EXPECT_NE(file_->ErrorCode(), 0);
    EXPECT_FALSE(file_->ErrorMessage().empty());
    EXPECT_FALSE(fs::exists(c.target));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A created file takes its name only when closed whole: until then the name
// keeps the old file (a reader or a killed run sees one or the other), and
// the new one replaces it, never appended to.
TEST_F(LineFileTest, CreatedFileReplacesTheNameWhenClosed) {
  const std::string path = Address("OC1.wsy");
  test::WriteFile(path, "old line\r\nold line 2\r\n");
  file_->Create();
  EXPECT_EQ(file_->ErrorCode(), 0);
  for (const char* line : {"#REPORT,AT(10,10)", "OC1001.wmf", ""}) {
    file_->STRING.Set(line);
    file_->Append();
    EXPECT_EQ(file_->ErrorCode(), 0);
    EXPECT_EQ(test::ReadFile(path), "old line\r\nold line 2\r\n");
  }
  file_->Close();
  EXPECT_EQ(file_->ErrorCode(), 0) << file_->ErrorMessage();
  EXPECT_EQ(test::ReadFile(path), "#REPORT,AT(10,10)\r\nOC1001.wmf\r\n\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

// Names that are not regular files are refused at once, without waiting on
// a FIFO or writing into what a link points at.
TEST_F(LineFileTest, OnlyRegularFilesAreOpenedOrReplaced) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/null", dir_ / "null");
  for (const char* leaf : {"fifo", "folder", "null"}) {
    SCOPED_TRACE(leaf);
    Address(leaf);
    file_->Open(kOpenReadDenyAll);
    EXPECT_NE(file_->ErrorCode(), 0);
    file_->Close();
    file_->Create();
    EXPECT_NE(file_->ErrorCode(), 0);
    EXPECT_NE(file_->ErrorMessage().find(leaf), std::string::npos) << file_->ErrorMessage();
    file_->Close();
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
}

// Host text is Windows-1252; the name on disk is the file system's UTF-8.
TEST_F(LineFileTest, NamesAreUtf8OnDisk) {
  test::WriteFile(dir_ / "p\xC3\xA1gina.wmf", "abc");
  name_.Set((dir_ / "p\xE1gina.wmf").string());
  file_->Copy((dir_ / "compa\361\355a001.wmf").string());
  ASSERT_EQ(file_->ErrorCode(), 0) << file_->ErrorMessage();
  EXPECT_EQ(test::ReadFile(dir_ / "compa\303\261\303\255a001.wmf"), "abc");
}

TEST_F(LineFileTest, OperationsThatCannotWorkSetAnError) {
  test::WriteFile(dir_ / "f.txt", "");
  struct Case {
    const char* name;
    const char* leaf;
    void (*op)(LineFile&);
  };
  const Case cases[] = {
      {"append without open", "f.txt", [](LineFile& f) { f.Append(); }},
      {"append to a read-only open", "f.txt",
       [](LineFile& f) { f.Open(kOpenReadDenyAll), f.Append(); }},
      {"size without open", "f.txt", [](LineFile& f) { f.Bytes(); }},
      {"remove a missing file", "missing", [](LineFile& f) { f.Remove(); }},
      {"create in a missing folder", "no/f.txt", [](LineFile& f) { f.Create(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Address(c.leaf);
    c.op(*file_);
    EXPECT_NE(file_->ErrorCode(), 0);
    EXPECT_NE(file_->ErrorMessage().find(c.leaf), std::string::npos) << file_->ErrorMessage();
    file_->Close();
    EXPECT_EQ(file_->ErrorCode(), 0) << "reset by the next operation";
  }
  EXPECT_EQ(test::ReadFile(dir_ / "f.txt"), "") << "nothing was written";
}

// Copies of page images put their syncs off to the file that names them:
// on a disk that cannot keep them each copy is made at once, and the index
// is not. Its Close fails naming the copies' folder, and the old index stays.
TEST(LineFileDiskTest, AnIndexIsNotWrittenWhenItsCopiesCannotReachTheDisk) {
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "over an earlier run's copies" : "at new names");
    test::FailingDisk disk(512);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const fs::path work = disk.path() + "/work", out = disk.path() + "/out";
    fs::create_directory(work);
    fs::create_directory(out);
    const fs::path index = out / "OC.wsy";
    test::WriteFile(index, "old index\r\n");
    Text<255> name{};
    const std::unique_ptr<LineFile> file = NewLineFile(name);
    platform::AddWorkFolder(work.string());
    for (const char* page : {"001", "002"}) {
      const fs::path image = work / (std::string("page") + page + ".wmf");
      const fs::path copy = out / (std::string("OC") + page + ".wmf");
      test::WriteFile(image, std::string(1 << 20, 'p'));  // more than the disk keeps
      if (replaces) test::WriteFile(copy, "older copy");
      name.Set(image.string());
      file->Copy(copy.string());
      EXPECT_EQ(file->ErrorCode(), 0) << "a copy's syncs are put off: " << file->ErrorMessage();
    }
    platform::RemoveWorkFolder(work.string());
    name.Set(index.string());
    file->Create();
    ASSERT_EQ(file->ErrorCode(), 0) << file->ErrorMessage();
    file->STRING.Set("OC001.wmf");
    file->Append();
    file->Close();
    EXPECT_NE(file->ErrorCode(), 0) << "an index was written over copies not on the disk";
    EXPECT_NE(file->ErrorMessage().find(out.string() + ": no se pudo llevar al disco"),
              std::string::npos)
        << "names the copies' folder: " << file->ErrorMessage();
    EXPECT_EQ(test::ReadFile(index), "old index\r\n") << "the old index stays";
    for (const auto& e : fs::directory_iterator(out))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
  }
}

TEST(FileExistsTest, TrailingBlanksAreNotPartOfThePath) {
  const fs::path p = fs::temp_directory_path() / ("eoc-exists-" + std::to_string(getpid()));
  test::WriteFile(p, "x");
  EXPECT_TRUE(FileExists(p.string()));
  EXPECT_TRUE(FileExists(p.string() + "    "));
  EXPECT_FALSE(FileExists(p.string() + "x"));
  EXPECT_FALSE(FileExists("   "));
  fs::remove(p);
}

}  // namespace
}  // namespace eoc::host

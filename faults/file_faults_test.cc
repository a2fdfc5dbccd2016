// The host program when its files fail: an output folder it cannot write
// (ZAF.TMPFILE), a file-size limit that cuts every larger write, a logo that
// is not an image, a temporary folder where the page images cannot go, a
// full file system under the page copies or the page images, a disk that
// cannot keep what was written to it. The
// run completes or ends by itself, says what failed, and leaves no index
// that names a page that is not whole.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <QImage>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/metafile/page.h"
#include "platform/testing/failing_disk.h"

namespace eoc::faults {
namespace {

std::vector<std::string> PrintArgs(const std::string& url, const std::string& base) {
  return {"print", "--db",       url,        "--company", "01",        "--warehouse",
          "01",    "--dest",     "MetaFile", "--file",    base,        "--preview",
          "skip",  "--on-error", "end",      "--ui",      "unattended"};
}

// A SQLite demo with one print made, so that the settings exist and later
// runs write nothing into the database.
class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_.error(), "");
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), first_.File("OC")));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    pages_ = static_cast<long>(CheckOutput(first_.File("OC")).index_lines.size()) - 1;
    ASSERT_GT(pages_, 0);
  }
  DemoDatabase demo_{"sqlite", 12};
  test::TempDir first_;
  long pages_ = 0;
};

struct FolderCase {
  const char* name;
  const char* base;    // below the test's folder
  const char* folder;  // the folder the message names, below the test's folder
  const char* why;
};

TEST_F(FileFaults, OutputFolderThatCannotBeWritten) {
  const FolderCase kCases[] = {
      {"folders that do not exist", "missing/deeper/OC", "missing/deeper",
       "no existe y no se puede crear: no existe la carpeta "},
      {"a file where the folder should be", "plain/OC", "plain", "no es una carpeta"},
      {"a folder beneath a file", "plain/sub/OC", "plain/sub", "no se puede crear"},
  };
  for (const FolderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir out;
    test::WriteFile(out.File("plain"), "not a folder");
    const std::string base = out.File(c.base);
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base));
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    // Found at the device choice, before any order: one line that names
    // the folder and what is wrong with it, and nothing run.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, "\n"), 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "la carpeta de salida " + out.File(c.folder))) << r.err;
    EXPECT_TRUE(Contains(r.err, c.why)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(CheckOutput(base).index_exists);
    EXPECT_FALSE(std::filesystem::exists(out.File("missing"))) << "no folder made";
  }
}

// One rule for the folder of every output, --file's and --per-order's
// alike: the last folder of the path is made when missing, as mkdir makes
// it (under the umask); a missing folder above it is refused before the run,
// in one line naming both.
TEST_F(FileFaults, OnlyTheLastMissingOutputFolderIsMade) {
  struct Case {
    const char* name;
    const char* dest;
    const char* option;
    const char* output;  // below the folder the case makes, whose name is "new"
  } const kCases[] = {
      {"page images", "MetaFile", "--file", "new/OC"},
      {"a print file", "Disco", "--file", "new/ordenes.pdf"},
      {"one document per order", "Disco", "--per-order", "new"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir out;
    test::ChildOptions o;
    o.before_exec = [] { ::umask(027); };
    std::vector<std::string> args = {
        "print",  "--db", demo_.url(), "--company",  "01",     "--warehouse",     "01",
        "--dest", c.dest, "--ui",      "unattended", c.option, out.File(c.output)};
    const test::ChildResult made = RunEoc(args, o);
    EXPECT_EQ(made.exit_code, 0) << made.Describe() << "\n" << made.err;
    struct stat st;
    ASSERT_EQ(::stat(out.File("new").c_str(), &st), 0) << "the missing folder is made";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "permissions from the umask, as mkdir gives them";
    EXPECT_FALSE(std::filesystem::is_empty(out.File("new"))) << "the outputs are in it";

    args.back() = out.File(std::string("gone/") + c.output);
    const test::ChildResult refused = RunEoc(args, o);
    EXPECT_EQ(refused.exit_code, 1) << refused.Describe();
    EXPECT_EQ(Occurrences(refused.err, "\n"), 1) << "one line: " << refused.err;
    EXPECT_TRUE(Contains(refused.err, "la carpeta de salida " + out.File("gone/new") +
                                          " no existe y no se puede crear: no existe la "
                                          "carpeta " +
                                          out.File("gone")))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out.File("gone"))) << "no folder above it is made";
  }
}

TEST_F(FileFaults, FileSizeLimitCutsWrites) {
  const long kLimits[] = {0, 600, 4096};  // bytes any file may reach
  for (long limit : kLimits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    test::TempDir out;
    test::ChildOptions o;
    o.before_exec = [limit] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit l{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &l);
    };
    const std::string base = out.File("OC");
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base), o);
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_FALSE(r.err.empty()) << "a cut write went unmentioned";
    const OutputCheck c = CheckOutput(base);
    for (const std::string& p : c.problems) ADD_FAILURE() << p;
  }
}

struct LogoCase {
  const char* name;
  const char* bytes;  // nullptr: no file at all
  std::size_t size;
  long told;          // times the run names the file
  bool fifo = false;  // a FIFO instead of a file: never opened, so never waited on
};

TEST_F(FileFaults, LogoThatIsNotAnImage) {
  static const char kTruncatedPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
  const LogoCase kCases[] = {
      {"a text file", "esto no es una imagen\n", 22, 1},
      {"an empty file", "", 0, 1},
      {"a PNG cut after its header", kTruncatedPng, sizeof kTruncatedPng - 1, 1},
      // A setting naming no file means no logo, and nothing to tell.
      {"no file", nullptr, 0, 0},
      {"a FIFO", nullptr, 0, 1, true},
  };
  for (const LogoCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir out;
    const std::string logo = out.File("logo.png");
    if (c.bytes) test::WriteFile(logo, std::string(c.bytes, c.size));
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(logo.c_str(), 0600), 0);
    }
    ASSERT_EQ(demo_.Exec("UPDATE VSV SET VALOR = '" + logo + "' WHERE CLAVE = 'RPT:Logo'"), "");
    const std::string base = out.File("OC");
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base));
    EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    // Told once for the run, not once per page.
    EXPECT_EQ(Occurrences(r.err, logo), c.told) << r.err;
    const OutputCheck check = CheckOutput(base);
    EXPECT_EQ(static_cast<long>(check.index_lines.size()) - 1, pages_);
    for (const std::string& p : check.problems) ADD_FAILURE() << p;
  }
}

// A picture far larger than its control is scaled to it once: the pages do
// not each carry the whole picture, and a name outside ASCII is the file
// system's (UTF-8) name.
TEST_F(FileFaults, LargeLogoIsScaledToItsControl) {
  test::TempDir out;
  const std::string logo = out.File("compa\u00f1\u00eda.png");
  QImage big(2000, 2000, QImage::Format_RGB32);
  for (int y = 0; y < big.height(); ++y) {
    for (int x = 0; x < big.width(); ++x)
      big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
  }
  ASSERT_TRUE(big.save(QString::fromStdString(logo), "PNG"));
  ASSERT_EQ(demo_.Exec("UPDATE VSV SET VALOR = '" + logo + "' WHERE CLAVE = 'RPT:Logo'"), "");
  const std::string base = out.File("OC");
  const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base));
  EXPECT_EQ(r.exit_code, 0) << r.Describe() << "\n" << r.err;
  EXPECT_EQ(Occurrences(r.err, "imagen"), 0) << r.err;
  const OutputCheck check = CheckOutput(base);
  ASSERT_GT(check.index_lines.size(), 1u);
  for (const std::string& p : check.problems) ADD_FAILURE() << p;
  // The full picture alone would be 12 MB a page.
  const auto bytes = std::filesystem::file_size(check.index_lines[1]);
  EXPECT_LT(bytes, 2'000'000u);
  EXPECT_GT(bytes, 20'000u) << "the logo is on the page";
}

struct TmpDirCase {
  const char* name;
  const char* tmpdir;   // below the test's folder, made by Prepare
  bool needs_non_root;  // permissions do not stop root
};

// The report engine keeps its page images in a folder of its own under
// TMPDIR. When that folder cannot be made, no page exists: the run still
// ends with response 1, but it says once why, leaves no page copy, index or
// print file, and exits 1, for the report it was asked for was lost.
TEST_F(FileFaults, PageImageFolderCannotBeMade) {
  const TmpDirCase kCases[] = {
      {"a file where TMPDIR's folder should be", "plain", false},
      {"a TMPDIR that does not exist", "missing", false},
      {"a TMPDIR without write permission", "locked", true},
  };
  const char* kDestinations[] = {"MetaFile", "Disco"};
  for (const TmpDirCase& c : kCases) {
    if (c.needs_non_root && geteuid() == 0) continue;
    for (const char* dest : kDestinations) {
      SCOPED_TRACE(std::string(c.name) + ", " + dest);
      test::TempDir work;
      test::WriteFile(work.File("plain"), "not a folder");
      std::filesystem::create_directory(work.File("locked"));
      ::chmod(work.File("locked").c_str(), 0555);
      std::filesystem::create_directory(work.File("out"));
      const std::string base = work.File("out/OC");
      std::vector<std::string> args = PrintArgs(demo_.url(), base);
      args[8] = dest;  // the value of --dest
      test::ChildOptions o;
      o.extra_env = {"TMPDIR=" + work.File(c.tmpdir)};
      const test::ChildResult r = RunEoc(args, o);
      ::chmod(work.File("locked").c_str(), 0755);
      EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
      EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_TRUE(Contains(r.out, "Respuesta: 1 ")) << r.out;
      // Told once for the run, naming the folder, not once per page.
      EXPECT_EQ(Occurrences(r.err, "imagen de la pagina"), 1) << r.err;
      EXPECT_TRUE(Contains(r.err, work.File(c.tmpdir))) << r.err;
      const OutputCheck check = CheckOutput(base);
      EXPECT_FALSE(check.index_exists);
      for (const std::string& p : check.problems) ADD_FAILURE() << p;
      std::error_code ec;
      EXPECT_TRUE(std::filesystem::is_empty(work.File("out"), ec))
          << "a copy or print file was left";
    }
  }
}

// A tmpfs of `blocks` pages of 4 KiB mounted at a new folder, unmounted
// (with whatever was left in it) when the object goes.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(long blocks) : path_(dir_.File("fs")) {
    std::filesystem::create_directory(path_);
    const std::string size = "size=" + std::to_string(blocks * 4) + "k,mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, size.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = "mount -t tmpfs -o " + size + " " + path_ + ": " + std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  test::TempDir dir_;
  std::string path_, error_;
  bool mounted_ = false;
};

std::string CopyOf(const std::string& base, int n) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d.wmf", n);
  return base + num;
}

// The number the page prints ("Pagina    7"), or -1 when it is not a page.
int PrintedPageNumber(const std::string& path) {
  platform::PageDrawing page;
  if (!platform::ReadMetafile(path, page).ok()) return -1;
  for (const platform::DrawText& t : page.texts) {
    if (t.text.rfind("Pagina", 0) == 0) return std::atoi(t.text.c_str() + 6);
  }
  return -1;
}

long BlocksOf(const std::string& path) {
  return static_cast<long>((std::filesystem::file_size(path) + 4095) / 4096);
}

struct FullDiskCase {
  const char* name;
  bool page_images;  // the full file system is TMPDIR, else the output folder
  const char* told;  // what names the first page that did not fit
};

// A file system that fills up while the pages are written: the pages that
// fit before it are kept, the page that does not fit is lost, and so is
// every later one but a smaller page that still fits. Each copy made holds
// the page of its number (the number the page prints, and the size the same
// run makes on a roomy disk); a lost page leaves a gap that the messages and
// the summary name; no index is written, and the run exits 1.
TEST_F(FileFaults, FullFileSystemLeavesGapsNeverAnotherPage) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // From the roomy run: the last page followed by a page of fewer blocks.
  std::vector<long> blocks{0};
  for (int n = 1; n <= pages_; ++n) blocks.push_back(BlocksOf(CopyOf(first_.File("OC"), n)));
  int lost = 0, kept = 0;
  for (int f = 1; f <= pages_; ++f) {
    for (int later = f + 1; later <= pages_; ++later) {
      if (blocks[later] < blocks[f]) {
        lost = f;
        kept = later;
        break;
      }
    }
  }
  ASSERT_GT(lost, 0) << "the demo's pages are all of one size";
  long room = blocks[kept];
  for (int n = 1; n < lost; ++n) room += blocks[n];

  const FullDiskCase kCases[] = {
      {"the output folder is full", false, "No se pudo copiar la p\u00e1gina "},
      {"TMPDIR is full", true, "No se pudo escribir la imagen de la pagina"},
  };
  for (const FullDiskCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SmallTmpfs full(room);
    ASSERT_EQ(full.error(), "");
    test::TempDir roomy;
    const std::string base = (c.page_images ? roomy.File("OC") : full.path() + "/OC");
    test::ChildOptions o;
    if (c.page_images) o.extra_env = {"TMPDIR=" + full.path()};
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base), o);
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_EQ(r.exit_code, 1) << "a run that lost pages is no success\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.told)) << r.err;

    // Copies of the pages before the full disk and of the smaller page, each
    // under its own number; a gap for every other page.
    std::vector<int> made;
    for (int n = 1; n <= pages_ + 1; ++n) {
      if (!std::filesystem::exists(CopyOf(base, n))) continue;
      made.push_back(n);
      EXPECT_EQ(PrintedPageNumber(CopyOf(base, n)), n) << CopyOf(base, n) << " holds another page";
      EXPECT_EQ(std::filesystem::file_size(CopyOf(base, n)),
                std::filesystem::file_size(CopyOf(first_.File("OC"), n)))
          << CopyOf(base, n) << " is not the page a roomy run makes";
    }
    std::vector<int> expected;
    for (int n = 1; n < lost; ++n) expected.push_back(n);
    expected.push_back(kept);
    EXPECT_EQ(made, expected) << r.err;

    const OutputCheck check = CheckOutput(base);
    EXPECT_FALSE(check.index_exists) << "an index of a report that lost pages";
    for (const std::string& p : check.problems) ADD_FAILURE() << p;
    const std::string gap = "faltan las copias de p\u00e1gina " + std::to_string(lost);
    // The last line, which says why the run exits 1, names the gap too.
    const std::size_t last_line = r.err.rfind('\n', r.err.size() - 2);
    EXPECT_TRUE(Contains(r.err.substr(last_line == std::string::npos ? 0 : last_line), gap))
        << r.err;
    // The summary lists the copies made, past the gap, and what was lost.
    EXPECT_TRUE(Contains(r.out, "Archivos escritos: " + std::to_string(made.size()) + "\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "\n  " + CopyOf(base, kept) + "\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\n  " + base + ".wsy\n")) << "the index listed as written\n"
                                                            << r.out;
    EXPECT_TRUE(Contains(r.out, "Salida perdida: ")) << r.out;
    EXPECT_TRUE(Contains(r.out, gap)) << r.out;
  }
}

struct UnsyncedOutputCase {
  const char* name;
  const char* dest;
  const char* preview;
  const char* base;  // in the disk's folder
  const char* old;   // a file of an earlier run there, which must stay
};

// A disk that takes the writes but cannot keep them (its writeback fails):
// the output is not committed, the run says which file did not reach the
// disk and exits 1, and the earlier run's file is still there, unchanged.
TEST_F(FileFaults, AnOutputThatCannotReachTheDiskFailsTheRunAndKeepsTheOldFile) {
  const UnsyncedOutputCase cases[] = {
      {"the print file", "Disco", "print", "oc.pdf", "oc.pdf"},
      {"the page copies", "MetaFile", "skip", "OC", "OC001.wmf"},
  };
  for (const UnsyncedOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FailingDisk disk(8);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const std::string base = disk.path() + "/" + c.base;
    const std::string old = disk.path() + "/" + c.old;
    test::WriteFile(old, "older");
    std::vector<std::string> args = PrintArgs(demo_.url(), base);
    args[8] = c.dest;
    args[12] = c.preview;
    const test::ChildResult r = RunEoc(args);
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_EQ(r.exit_code, 1) << "an output that did not reach the disk is no success\n" << r.err;
    EXPECT_TRUE(Contains(r.err, "no se pudo llevar al disco")) << r.err;
    EXPECT_TRUE(Contains(r.err, disk.path() + "/")) << "names the file\n" << r.err;
    EXPECT_EQ(test::ReadFile(old), "older") << "the earlier run's file stays\n" << r.err << r.out;
    for (const auto& e : std::filesystem::directory_iterator(disk.path()))
      EXPECT_FALSE(Contains(e.path().string(), ".tmp")) << "left behind: " << e.path();
  }
}

// One document per order on a disk that takes the writes but cannot keep
// them: the workers leave the documents' syncs to the parent, which makes
// them durable at once before the manifest; that fails, so no manifest
// names the documents, and the run exits 1 naming their folder.
TEST_F(FileFaults, PerOrderDocumentsThatCannotReachTheDiskAreNamedByNoManifest) {
  for (const char* dest : {"Disco", "MetaFile"}) {
    SCOPED_TRACE(dest);
    test::FailingDisk disk(8);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const std::string dir = disk.path() + "/docs";
    const test::ChildResult r =
        RunEoc({"print", "--db", demo_.url(), "--company", "01", "--warehouse", "01", "--dest",
                dest, "--per-order", dir, "--jobs", "2", "--ui", "unattended"});
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_EQ(r.exit_code, 1) << "documents that did not reach the disk are no success\n" << r.err;
    EXPECT_TRUE(Contains(r.err, "no se pudo llevar al disco")) << r.err;
    EXPECT_TRUE(Contains(r.err, dir)) << "names the folder\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/manifest.json")) << "no manifest names them";
  }
}

// Page images and their copies on one disk that takes the writes but cannot
// keep them: the copies are second names of the images and put their syncs
// off to the index, so each copy is made, and the flush before the index
// fails: no index names them, and the run exits 1 naming their folder. Copies
// that no index names (one of them failed) are flushed at the run's end and
// told all the same.
TEST_F(FileFaults, PageCopiesThatCannotReachTheDiskAreNamedByNoIndex) {
  ASSERT_GE(pages_, 2) << "the demo has a second page to block";
  struct Case {
    const char* name;
    bool block_second_copy;  // a folder where the second copy goes
    const char* told;
  } const kCases[] = {
      {"the index that would name them", false, "No se pudo escribir el \u00edndice de p"},
      {"at the run's end, a copy missing", true,
       "No se pudieron guardar las copias de p\u00e1gina: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::FailingDisk disk(8);
    if (!disk.error().empty()) GTEST_SKIP() << "no failing disk here: " << disk.error();
    const std::string base = disk.path() + "/OC";
    std::filesystem::create_directory(disk.path() + "/tmp");
    if (c.block_second_copy) std::filesystem::create_directory(CopyOf(base, 2));
    test::ChildOptions o;
    o.extra_env = {"TMPDIR=" + disk.path() + "/tmp"};
    const test::ChildResult r = RunEoc(PrintArgs(demo_.url(), base), o);
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_EQ(r.exit_code, 1) << "copies that did not reach the disk are no success\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.told)) << r.err;
    EXPECT_TRUE(Contains(r.err, disk.path() + ": no se pudo llevar al disco"))
        << "names the copies' folder\n"
        << r.err;
    EXPECT_TRUE(Contains(r.out, "Salida perdida: ")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(CopyOf(base, 1))) << "the copies were made";
    EXPECT_FALSE(Contains(r.out, "\n  " + CopyOf(base, 1) + "\n"))
        << "a copy not on the disk listed as written\n"
        << r.out;
    EXPECT_FALSE(CheckOutput(base).index_exists) << "an index of copies not on the disk";
    for (const auto& e : std::filesystem::directory_iterator(disk.path()))
      EXPECT_FALSE(Contains(e.path().string(), ".tmp")) << "left behind: " << e.path();
  }
}

}  // namespace
}  // namespace eoc::faults

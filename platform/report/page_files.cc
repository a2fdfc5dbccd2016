#include "platform/report/page_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host_path.h"
#include "platform/files/system_error.h"
#include "platform/files/work_folders.h"
#include "platform/files/write_all.h"

namespace eoc::platform {
namespace {

// eoc-pages-PID-XXXXXX: the run's process is in the name, so a later run
// can tell the folder of a process that is gone.
constexpr const char* kPageFolderPrefix = "eoc-pages-";

// The process of a page folder's name, or 0 when the name is not one of ours.
pid_t PidOfFolder(const char* name) {
  const std::size_t prefix = std::strlen(kPageFolderPrefix);
  if (std::strncmp(name, kPageFolderPrefix, prefix) != 0) return 0;
  const char* p = name + prefix;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 1L << 30) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || std::strlen(p + 1) != 6) return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// An emptied page folder kept for the thread's next report while a
// KeptPageFolders lives. Removed when the thread ends, and by a process
// asked to end; a process that inherits it (fork) leaves it to its owner.
struct SpareFolder {
  std::string path;
  pid_t owner = 0;
  ~SpareFolder() { Remove(); }
  void Remove() {
    if (!path.empty() && owner == ::getpid()) {
      RemoveWorkFolder(path);
      ::rmdir(path.c_str());
    }
    path.clear();
  }
  // The folder, when it is still there as it was made (a cleaner of TMPDIR
  // may have removed it) in TMPDIR as it is now; empty otherwise.
  std::string Take() {
    std::string taken = owner == ::getpid() ? std::move(path) : std::string();
    path.clear();
    const std::string root = TempFolder() + "/";
    struct stat st;
    if (!taken.empty() &&
        (taken.compare(0, root.size(), root) != 0 || ::lstat(taken.c_str(), &st) != 0 ||
         !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)) {
      RemoveWorkFolder(taken);
      taken.clear();
    }
    return taken;
  }
};
thread_local SpareFolder t_spare;
std::atomic<bool> g_keeping{false};  // a KeptPageFolders lives

}  // namespace

int RemoveStalePageFolders() {
  const std::string root = TempFolder();
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = PidOfFolder(e->d_name);
    if (pid <= 0 || pid == ::getpid() || !ProcessIsGone(pid)) continue;
    // Only a real folder (never a symbolic link) that this user made the
    // way a run makes it: owned by us, mode 0700.
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) continue;
    std::error_code ec;
    // remove_all removes links inside without following them.
    std::filesystem::remove_all(root + "/" + e->d_name, ec);
    if (!ec) ++removed;
  }
  ::closedir(dir);
  return removed;
}

KeptPageFolders::KeptPageFolders() { g_keeping = true; }

KeptPageFolders::~KeptPageFolders() {
  g_keeping = false;
  t_spare.Remove();
}

PageFiles::PageFiles() : dir_(t_spare.Take()) {}

PageFiles::~PageFiles() {
  if (dir_.empty()) return;
  // Through the folder where it can be opened (no path to walk for each
  // page), else by name: removing a name needs no descriptor, so the folder
  // goes also when the process has used up its open-file limit.
  const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool emptied = true;
  for (int n : written_) {
    const std::string path = NameOf(n);
    if ((folder < 0 || ::unlinkat(folder, path.c_str() + dir_.size() + 1, 0) != 0) &&
        ::unlink(path.c_str()) != 0 && errno != ENOENT)
      emptied = false;
  }
  if (folder >= 0) ::close(folder);
  if (emptied && t_spare.path.empty() && g_keeping && !EndRequested()) {
    t_spare.path = dir_;  // still a work folder
    t_spare.owner = ::getpid();
    return;
  }
  RemoveWorkFolder(dir_);
  if (::rmdir(dir_.c_str()) == 0) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Status PageFiles::WriteEncoded(const Status& encoded, const std::vector<std::uint8_t>& bytes,
                               int page_number, std::string& path) {
  if (dir_.empty()) {
    std::string pattern =
        TempFolder() + "/" + kPageFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      return Status::IoError("cannot make a directory for the page images (" + pattern +
                             "): " + SystemErrorText(errno));
    dir_ = pattern;
    AddWorkFolder(dir_);
  }
  path = NameOf(page_number);
  Status s = WriteNew(encoded, bytes, path);
  if (s.ok()) written_.push_back(page_number);
  return s;
}

// A page image is made at its own name: the folder is the run's own, which
// no one else can enter, and a page joins the page list only once written,
// so nothing reads it half made. Made and, with the report, removed: two
// operations on the file system a page.
Status PageFiles::WriteNew(const Status& encoded, const std::vector<std::uint8_t>& bytes,
                           const std::string& path) {
  if (!encoded.ok())
    return Status::InvalidInput("imagen de página " + path + ": " + encoded.message());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SystemError("imagen de página " + path, errno);
  int error =
      WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return Status::Ok();
  ::unlink(path.c_str());
  return SystemError("imagen de página " + path, error);
}

std::string PageFiles::NameOf(int page_number) const {
  char name[32];
  std::snprintf(name, sizeof name, "/page%04d.wmf", page_number);
  return dir_ + name;
}

std::vector<std::string> PageFiles::files() const {
  std::vector<std::string> names;
  names.reserve(written_.size());
  for (int n : written_) names.push_back(NameOf(n));
  return names;
}

}  // namespace eoc::platform

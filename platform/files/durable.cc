#include "platform/files/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "platform/files/system_error.h"
#include "platform/files/written_files.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

// A file system that keeps nothing to sync (EINVAL) has nothing to lose.
bool NothingToSync(int error_number) { return error_number == EINVAL || error_number == ENOTSUP; }

// "PATH: no se pudo llevar al disco: why", a reached limit told as such.
Status NotOnDisk(const std::string& what, int error_number) {
  return SystemError(what + ": no se pudo llevar al disco", error_number);
}

// `sync` (fdatasync, fsync, syncfs) on `fd`, restarted when interrupted.
Status SyncWith(int (*sync)(int), int fd, const std::string& what) {
  while (sync(fd) != 0) {
    if (errno == EINTR) continue;
    if (NothingToSync(errno)) break;
    return NotOnDisk(what, errno);
  }
  return Status::Ok();
}

struct PutOffFolder {
  std::string folder;
  int fd;
  dev_t dev;
};

struct PutOff {
  std::vector<PutOffFolder> folders;
  WrittenFiles outputs;  // kept packed: a run makes a page copy a page
};

// Plain pointers, usable while the thread's other objects (its line file,
// which flushes) are destroyed at its end, in whatever order.
thread_local PutOff* t_put_off = nullptr;
thread_local bool t_deferring = false;
thread_local bool t_left_to_caller = false;  // SyncsLeftToCaller

// `sync` on the file or folder at `path`, opened (with `flags`) for it.
Status SyncPath(int (*sync)(int), const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return NotOnDisk(path, errno);
  Status s = SyncWith(sync, fd, path);
  ::close(fd);
  return s;
}

}  // namespace

Status SyncData(int fd, const std::string& path) {
  if (t_left_to_caller) return Status::Ok();
  return SyncWith(::fdatasync, fd, path);
}

Status SyncFolder(const std::string& folder) {
  if (t_left_to_caller) return Status::Ok();
  return SyncPath(::fsync, folder, O_DIRECTORY);
}

DeferredLinkSyncs::DeferredLinkSyncs() : ThreadFlagGuard(t_deferring) {}

bool LinkSyncsDeferred() { return t_deferring; }

Status DeferSyncsOf(const std::string& path, unsigned long dev, unsigned long ino) {
  if (!t_put_off) t_put_off = new PutOff;
  const std::string folder = FolderOf(path);
  const auto known = std::find_if(t_put_off->folders.begin(), t_put_off->folders.end(),
                                  [&](const PutOffFolder& p) { return p.folder == folder; });
  if (known == t_put_off->folders.end()) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return NotOnDisk(folder, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int e = errno;
      ::close(fd);
      return NotOnDisk(folder, e);
    }
    t_put_off->folders.push_back({folder, fd, st.st_dev});
  }
  t_put_off->outputs.Record(path, dev, ino);
  return Status::Ok();
}

Status FlushDeferredSyncs(bool record) {
  const std::unique_ptr<PutOff> put_off(std::exchange(t_put_off, nullptr));
  if (!put_off) return Status::Ok();
  if (t_left_to_caller) {
    for (const PutOffFolder& p : put_off->folders) ::close(p.fd);
    if (record) put_off->outputs.ForEach(RecordWrittenFile);
    return Status::Ok();
  }
  Status s = Status::Ok();
  // The data first, one file system at a time; then the names.
  std::vector<dev_t> synced;
  for (const PutOffFolder& p : put_off->folders) {
    if (!s.ok() || std::find(synced.begin(), synced.end(), p.dev) != synced.end()) continue;
    synced.push_back(p.dev);
    s = SyncWith(::syncfs, p.fd, p.folder);
  }
  for (const PutOffFolder& p : put_off->folders) {
    if (s.ok()) s = SyncWith(::fsync, p.fd, p.folder);
    ::close(p.fd);
  }
  if (s.ok() && record) put_off->outputs.ForEach(RecordWrittenFile);
  return s;
}

SyncsLeftToCaller::SyncsLeftToCaller() : ThreadFlagGuard(t_left_to_caller) {}

Status SyncFileNow(const std::string& path) { return SyncPath(::fdatasync, path, O_NOFOLLOW); }

Status SyncFoldersOnce(const std::string& folder, const std::vector<std::string>& subfolders) {
  Status s = SyncPath(::syncfs, folder, O_DIRECTORY);
  for (const std::string& sub : subfolders)
    if (s.ok()) s = SyncPath(::fsync, sub, O_DIRECTORY);
  if (s.ok()) s = SyncPath(::fsync, folder, O_DIRECTORY);
  return s;
}

}  // namespace eoc::platform

#include "platform/files/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files/system_error.h"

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

// Plain pointers, usable while the thread's other objects (its line file,
// which flushes) are destroyed at its end, in whatever order.
thread_local std::vector<PutOffFolder>* t_put_off = nullptr;
thread_local bool t_deferring = false;

}  // namespace

Status SyncData(int fd, const std::string& path) { return SyncWith(::fdatasync, fd, path); }

Status SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return NotOnDisk(folder, errno);
  const Status s = SyncWith(::fsync, fd, folder);
  ::close(fd);
  return s;
}

DeferredLinkSyncs::DeferredLinkSyncs() : before_(std::exchange(t_deferring, true)) {}
DeferredLinkSyncs::~DeferredLinkSyncs() { t_deferring = before_; }

bool LinkSyncsDeferred() { return t_deferring; }

Status DeferFolderSync(const std::string& folder) {
  if (!t_put_off) t_put_off = new std::vector<PutOffFolder>;
  for (const PutOffFolder& p : *t_put_off)
    if (p.folder == folder) return Status::Ok();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return NotOnDisk(folder, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return NotOnDisk(folder, e);
  }
  t_put_off->push_back({folder, fd, st.st_dev});
  return Status::Ok();
}

Status FlushDeferredSyncs() {
  const std::unique_ptr<std::vector<PutOffFolder>> put_off(std::exchange(t_put_off, nullptr));
  if (!put_off) return Status::Ok();
  Status s = Status::Ok();
  // The data first, one file system at a time; then the names.
  std::vector<dev_t> synced;
  for (const PutOffFolder& p : *put_off) {
    if (!s.ok() || std::find(synced.begin(), synced.end(), p.dev) != synced.end()) continue;
    synced.push_back(p.dev);
    s = SyncWith(::syncfs, p.fd, p.folder);
  }
  for (const PutOffFolder& p : *put_off) {
    if (s.ok()) s = SyncWith(::fsync, p.fd, p.folder);
    ::close(p.fd);
  }
  return s;
}

}  // namespace eoc::platform

#include "platform/files/durable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/system_error.h"

namespace eoc::platform {
namespace {

// A file system that keeps nothing to sync (EINVAL) has nothing to lose.
bool NothingToSync(int error_number) { return error_number == EINVAL || error_number == ENOTSUP; }

// "PATH: no se pudo llevar al disco: why", a reached limit told as such.
Status NotOnDisk(const std::string& what, int error_number) {
  return SystemError(what + ": no se pudo llevar al disco", error_number);
}

}  // namespace

Status SyncData(int fd, const std::string& path) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    if (NothingToSync(errno)) break;
    return NotOnDisk(path, errno);
  }
  return Status::Ok();
}

Status SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return NotOnDisk(folder, errno);
  Status s = Status::Ok();
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (!NothingToSync(errno)) s = NotOnDisk(folder, errno);
    break;
  }
  ::close(fd);
  return s;
}

}  // namespace eoc::platform

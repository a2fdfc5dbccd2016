// The folder outputs go into: made when it alone is missing, and held while
// a run writes into it. Runs writing one set of files into one folder take
// turns: an exclusive flock on the folder itself, which creates no file
// another user could plant a link at beforehand.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "eoc/output.h"
#include "platform/files/durable.h"

namespace eoc::host {
namespace {

class FlockedFolder final : public FolderHold {
 public:
  explicit FlockedFolder(int fd) : fd_(fd) {}
  ~FlockedFolder() override { ::close(fd_); }  // releases the lock

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FolderHold> HoldOutputFolder(std::string_view path) {
  const std::string folder = platform::FolderOf(platform::SystemPath(path));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<FlockedFolder>(fd);
}

}  // namespace eoc::host

namespace eoc::platform {
namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

Status MakeOutputFolder(const std::string& folder, const std::string& shown) {
  const std::string path = WithoutTrailingSlashes(folder);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return Status::Ok();
  // A folder made here holds outputs that reach the disk: its own name in
  // the folder above must reach it too.
  if (::mkdir(path.c_str(), 0777) == 0) return SyncFolder(FolderOf(path));
  if (errno == EEXIST) return Status::Ok();
  if (errno == ENOENT) {
    return Status::InvalidInput("la carpeta de salida " + shown +
                                " no existe y no se puede crear: no existe la carpeta " +
                                FolderOf(WithoutTrailingSlashes(shown)));
  }
  return Status::InvalidInput("no se puede crear la carpeta de salida " + shown + ": " +
                              std::strerror(errno));
}

}  // namespace eoc::platform

// Runs writing one set of files into one folder take turns: an exclusive
// flock on the folder itself, which creates no file another user could
// plant a link at beforehand.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "eoc/output.h"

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

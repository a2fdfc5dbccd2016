#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eoc::platform {

int OpenRegularFile(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    const int e = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
    ::close(fd);
    errno = e;
    return -1;
  }
  // O_NONBLOCK stays: Linux does not apply it to regular files (reads and
  // writes of one wait for the disk either way), and clearing it would cost
  // two more system calls for every page image the run opens.
  return fd;
}

}  // namespace eoc::platform

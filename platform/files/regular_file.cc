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

const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "es una carpeta";
  if (S_ISFIFO(mode)) return "es una tubería (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "es un dispositivo";
  if (S_ISSOCK(mode)) return "es un socket";
  return "no es un archivo regular";
}

}  // namespace eoc::platform

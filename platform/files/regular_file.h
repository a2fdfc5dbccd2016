// Opening a file that must be a regular one: a FIFO named in its place would
// make the open wait, and a folder or a device is no file to read or copy.
// Header-only, so that the page reader, a library of its own, opens its
// files the same way as the rest of the platform.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace eoc::platform {

// The errno OpenRegularFile gives for a name that is no regular file and no
// folder (a code no open gives here).
constexpr int kNotRegular = ENOEXEC;

// Opens `path` with `flags` without waiting, then refuses anything that is
// not a regular file (whose reads and writes O_NONBLOCK does not change). -1
// with errno set on failure: EISDIR for a folder, kNotRegular for anything
// else that is not a regular file.
inline int OpenRegularFile(const std::string& path, int flags) {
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

// What a file of `mode` is, for a message about a name that should be a
// regular file: "es una carpeta", "es una tubería (FIFO)", "es un
// dispositivo"...
inline const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "es una carpeta";
  if (S_ISFIFO(mode)) return "es una tubería (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "es un dispositivo";
  if (S_ISSOCK(mode)) return "es un socket";
  return "no es un archivo regular";
}

}  // namespace eoc::platform

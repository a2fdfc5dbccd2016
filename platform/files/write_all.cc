/*
 * Calls write(2) repeatedly, dropping the bytes each call took, until none are left or a call
 * fails.
 */
#include "platform/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace eoc::platform {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Retrying here could loop forever.
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace eoc::platform

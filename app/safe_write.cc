/*
 * Replaces a file by writing a temporary one beside it, flushing that to disk and renaming it over
 * the target; if a step after its creation fails, the temporary is removed.
 */
#include "app/safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace eoc::app {

using platform::Status;

Status WriteFileInPlace(const std::string& dir, const std::string& name, std::string_view bytes) {
  const std::string target = dir + "/" + name;
  const Status unwritable = Status::Error("no se pudo escribir " + target);
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    temp = dir + "/." + name + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a name already taken is worth another try; any other error ends the loop with errno
    // kept for the message below.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    return Status::Error("no se pudo crear un archivo en " + dir + ": " + std::strerror(errno));
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero return counts as failure, so the loop cannot spin without progress.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  // The call stands before `ok` so the descriptor is closed even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return Status::Ok();
  ::unlink(temp.c_str());
  return unwritable;
}

}  // namespace eoc::app

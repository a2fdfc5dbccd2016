#include "app/process_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace eoc::app {
namespace {

// Descriptors a run holds at once at most: a few PostgreSQL connections
// (one per open row sequence, up to six), the module, Qt's platform, fonts
// and the page, copy and index files, with room to spare.
constexpr int kFilesNeeded = 32;

}  // namespace

platform::Status CheckOpenFileLimit() {
  std::vector<int> probes;
  int error = 0;
  while (static_cast<int>(probes.size()) < kFilesNeeded) {
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    probes.push_back(fd);
  }
  for (int fd : probes) ::close(fd);
  if (error != EMFILE) return platform::Status::Ok();
  return platform::Status::Refused(
      "el l\u00edmite de archivos abiertos del proceso (ulimit -n) es demasiado bajo: una "
      "ejecuci\u00f3n necesita " +
      std::to_string(kFilesNeeded) + " m\u00e1s de los que ya tiene abiertos");
}

}  // namespace eoc::app

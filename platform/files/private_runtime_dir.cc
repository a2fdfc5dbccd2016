/*
 * Gives the process a fresh XDG_RUNTIME_DIR for the object's lifetime when the environment has
 * none, and deletes it on destruction.
 */
#include "eoc/host_api/private_runtime_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "eoc/host_api/host_path.h"

namespace eoc::platform {

PrivateRuntimeDir::PrivateRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) return;
  std::string pattern = TempFolder() + "/eoc-runtime-XXXXXX";
  if (!::mkdtemp(pattern.data())) return;  // Qt then warns and makes its own
  path_ = pattern;
  setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
  // Empty when the variable was already set or mkdtemp failed: there is nothing to undo.
  if (path_.empty()) return;
  unsetenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace eoc::platform

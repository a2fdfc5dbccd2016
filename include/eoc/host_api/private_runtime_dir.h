// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and, when none is
// named, warns on standard error and takes one of a known name in the shared
// temporary folder, which another user could have planted beforehand. Our
// programs make their own instead, under a fresh name.
#pragma once

#include "eoc/export.h"

#include <string>

namespace eoc::platform {

// Names a folder of its own in XDG_RUNTIME_DIR, made in the temporary folder
// (TempFolder) readable by its user alone, unless XDG_RUNTIME_DIR names one
// already; removes it, and the name, when it goes. Made before the Qt
// application, on the thread that makes it.
class EOC_API PrivateRuntimeDir {
 public:
  PrivateRuntimeDir();
  ~PrivateRuntimeDir();
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

 private:
  std::string path_;
};

}  // namespace eoc::platform

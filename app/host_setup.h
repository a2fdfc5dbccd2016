// What every run of the host program sets up the same way: the globals from
// the request, and Qt's runtime directory.
#pragma once

#include <string>

#include "app/print_request.h"

namespace eoc::app {

// GLO from the request (GLO.QCL from its range criteria), GLO.QTX emptied,
// GLOBALREQUEST and GLOBALRESPONSE 0.
void FillGlobals(const PrintRequest& r);

// Qt wants a private runtime directory and warns on standard error when
// none is named. A folder of a known name in the shared temporary folder
// could be planted beforehand by another user, so the run makes its own,
// under a fresh name, and removes it when this object goes.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir();
  ~PrivateRuntimeDir();
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

 private:
  std::string path_;
};

}  // namespace eoc::app

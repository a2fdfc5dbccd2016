// What every run of the host program sets up the same way: the globals from
// the request, and Qt's runtime directory.
#pragma once

#include <string>

#include "app/print_request.h"
#include "eoc/host_api/private_runtime_dir.h"

namespace eoc::app {

// GLO from the request (GLO.QCL from its range criteria), GLO.QTX emptied,
// GLOBALREQUEST and GLOBALRESPONSE 0.
void FillGlobals(const PrintRequest& r);

// Qt's runtime directory, private to the run.
using platform::PrivateRuntimeDir;

}  // namespace eoc::app

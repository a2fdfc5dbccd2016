// What every run of the host program sets up the same way: the globals from
// the request, and Qt's runtime directory.
#pragma once

#include "app/print_request.h"

namespace eoc::app {

// GLO from the request (GLO.QCL from its range criteria), GLO.QTX emptied,
// GLOBALREQUEST and GLOBALRESPONSE 0.
void FillGlobals(const PrintRequest& r);

// Qt wants a private runtime directory and warns on standard error when
// none is named; gives it the one it would choose, without the warning.
void QuietRuntimeDir();

}  // namespace eoc::app

// The files a print run is going to write, checked before anything is
// written (the host library's CheckRunOutputs on the request's names).
#pragma once

#include <string>

#include "app/print_request.h"
#include "eoc/status.h"

namespace eoc::app {

// `module_file` is the module as loaded. Also keeps the database and the
// module from being replaced by any output the run makes later.
platform::Status CheckOutputNames(const PrintRequest& r, const std::string& module_file);

}  // namespace eoc::app

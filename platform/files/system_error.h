// The text of a system error for the user, in UTF-8 like every platform
// message: the process limits a run can reach (file size, open files, disk
// space) say which limit, the rest take the system's own words.
#pragma once

#include <string>

#include "eoc/status.h"

namespace eoc::platform {

std::string SystemErrorText(int error_number);

// The failure of an operation on `what` (a path) with the system error
// `error_number`: "what: text", a reached limit told as such.
Status SystemError(const std::string& what, int error_number);

}  // namespace eoc::platform

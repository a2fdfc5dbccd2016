// The platform's results are the host's status type: the module and the
// platform fail the same one way.
#pragma once

#include "eoc/status.h"

namespace eoc::platform {

using host::Status;
using host::StatusCode;

}  // namespace eoc::platform

// The JSON string literals of the program's summaries: the host's own.
#pragma once

#include "eoc/host_api/json_text.h"

namespace eoc::app {

using platform::AppendEscaped;
using platform::JsonText;
using platform::Utf8CharAt;

}  // namespace eoc::app

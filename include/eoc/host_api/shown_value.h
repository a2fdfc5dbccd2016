// A value as a message may show it. Messages echo values from the database
// and from the command line; on a terminal a raw control character could
// move the cursor or retitle the window, and a huge value would flood it.
#pragma once

#include "eoc/export.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace eoc::platform {

// At most `max_chars` characters of UTF-8 (then "..." and the full length),
// control characters and bytes that are not UTF-8 written as \xNN.
// Any thread.
EOC_API std::string ShownValue(std::string_view value, std::size_t max_chars = 40);

}  // namespace eoc::platform

// Writing all of a buffer to a descriptor: write(2) may take part of it,
// or be interrupted by a signal before it takes any.
#pragma once

#include <string_view>

namespace eoc::platform {

// Writes all of `bytes` to `fd`; 0, or the errno of the write that failed
// (ENOSPC for one that took nothing).
int WriteAll(int fd, std::string_view bytes);

}  // namespace eoc::platform

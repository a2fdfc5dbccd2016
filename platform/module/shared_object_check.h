// Whether an open file is a shared object this process can map. dlopen maps
// the segments the program headers name and faults on a page past the end of
// a cut file, so the header and those segments are checked first.
#pragma once

#include <cstdint>
#include <string>

#include "eoc/status.h"

namespace eoc::platform {

// `fd` is open on a regular file of `size` bytes, named `file` in messages.
// Refuses anything but an ELF shared object of this process's class, byte
// order and machine whose program headers and segments lie within the file.
Status CheckSharedObject(int fd, std::uint64_t size, const std::string& file);

}  // namespace eoc::platform

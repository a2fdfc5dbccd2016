// Whether an open file is a shared object this process can map. dlopen maps
// the segments the program headers name and faults on a page past the end of
// a cut file, so the header and those segments are checked first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "eoc/host_api/library_version.h"
#include "eoc/status.h"

namespace eoc::platform {

// `fd` is open on a regular file of `size` bytes, named `file` in messages.
// Refuses anything but an ELF shared object of this process's class, byte
// order and machine whose program headers and segments lie within the file.
// `contract` is set to the contract version its note states (none without
// one), read from the file alone: nothing of it runs.
Status CheckSharedObject(int fd, std::uint64_t size, const std::string& file,
                         std::optional<ContractVersion>& contract);

}  // namespace eoc::platform

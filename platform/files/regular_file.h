// Opening a file that must be a regular one: a FIFO named in its place would
// make the open wait, and a folder or a device is no file to read or copy.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

namespace eoc::platform {

// The errno OpenRegularFile gives for a name that is no regular file and no
// folder (a code no open gives here).
constexpr int kNotRegular = ENOEXEC;

// Opens `path` with `flags` without waiting, then refuses anything that is
// not a regular file (whose reads and writes O_NONBLOCK does not change). -1
// with errno set on failure: EISDIR for a folder, kNotRegular for anything
// else that is not a regular file.
int OpenRegularFile(const std::string& path, int flags);

// What a file of `mode` is, for a message about a name that should be a
// regular file: "es una carpeta", "es una tubería (FIFO)", "es un
// dispositivo"...
const char* FileKind(mode_t mode);

}  // namespace eoc::platform

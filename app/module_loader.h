// Loading the print module the way a host application loads it: dlopen of
// libeoc01.so and the address of its export EOC01. The module binds to the
// libeochost instance this program already holds, so both see one set of
// globals.
#pragma once

#include <string>

#include "platform/status.h"

namespace eoc::app {

using ProcedureEntry = void (*)();

// The module's file: `path`, or when empty ../lib/libeoc01.so relative to
// this program's executable.
std::string ModuleFile(const std::string& path);

// Loads ModuleFile(path). The module stays loaded for the life of the process.
platform::Status LoadModule(const std::string& path, ProcedureEntry& entry);

// The directory of the running executable.
std::string ExecutableDir();

}  // namespace eoc::app

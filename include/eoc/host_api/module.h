// Loading and running the print module as a host program does: the
// contract version noted in libeoc01.so's file checked against this host's,
// dlopen, then EOC01 on whichever thread calls Run. The module binds
// to the libeochost instance the program already holds, so both see one set
// of globals. A loaded module stays loaded for the life of the process.
#pragma once

#include <string>
#include <string_view>

#include "eoc/export.h"
#include "eoc/host_api/run_result.h"
#include "eoc/status.h"

namespace eoc {

// The module's file: `path`, or when empty eoc/libeoc01.so in the folder
// of libeochost itself, where both the build tree and an installed prefix
// keep it (any thread).
EOC_API std::string ModuleFile(std::string_view path);

// Loads ModuleFile(path) and makes it the module Run runs. Refuses a
// file that is no regular file (never waiting on a FIFO), no ELF shared
// object of this machine or cut short, that users other than its owner may
// write or that lies in a folder they may write without the sticky bit
// (allowed for a non-empty `path` under EOC_ALLOW_UNSAFE_MODULE=1), that
// was built for another contract major or a newer minor or does not say
// (read from its note before it is loaded, so none of its code runs), that
// cannot be loaded or that does not export EOC01, naming the file (and both
// versions) (before any run starts).
EOC_API Status LoadModule(std::string_view path = {});

// One EOC01 run of the loaded module on the calling thread, and what that
// run alone did (any thread; each thread's run is its own). Without a loaded
// module nothing runs and the result's status says so.
EOC_API RunResult Run();
// The same, with `watch` showing other threads how far it has come.
EOC_API RunResult Run(RunWatch& watch);

// Run without its result, for the programs built before it (without a
// loaded module it does nothing).
EOC_API void RunEOC01();

}  // namespace eoc

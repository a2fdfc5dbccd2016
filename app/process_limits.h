// Process limits a run cannot work under, refused before anything is made.
#pragma once

#include "eoc/status.h"

namespace eoc::app {

// The open-file limit (ulimit -n) must leave room for the database
// connections, the module, Qt and the files a run writes; below it the run
// would fail part-way, so it is refused with the limit named.
platform::Status CheckOpenFileLimit();

}  // namespace eoc::app

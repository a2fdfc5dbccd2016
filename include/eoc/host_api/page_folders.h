// The folders that hold a report's page images while it runs (a private
// temporary directory per report, under TMPDIR, else /tmp).
#pragma once

#include "eoc/export.h"

namespace eoc::platform {

// Removes the page folders that runs of processes now gone left under
// TMPDIR (a process killed outright): only folders of this user with the
// mode a run gives them, never through a symbolic link. Returns how many.
// Before any run starts.
EOC_API int RemoveStalePageFolders();

}  // namespace eoc::platform

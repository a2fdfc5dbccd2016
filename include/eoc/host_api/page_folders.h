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

// While an instance lives, a report's emptied page folder stays for the
// next report made on the same thread, instead of being made and removed
// for each: for a process that makes many small reports one after the
// other, where several such processes would take turns at TMPDIR. A kept
// folder goes when its thread ends, when the process is asked to end, and
// (the calling thread's) when the instance goes. One instance at a time,
// made and destroyed while no report runs.
class EOC_API KeptPageFolders {
 public:
  KeptPageFolders();
  KeptPageFolders(const KeptPageFolders&) = delete;
  KeptPageFolders& operator=(const KeptPageFolders&) = delete;
  ~KeptPageFolders();
};

}  // namespace eoc::platform

// Bringing a written file to the disk before a name points at it, and the
// name itself after: a committed output survives a crash or a power cut
// whole, or the old file stays. Only outputs are synced; the page images of
// a run's private page folder are scratch and never are.
#pragma once

#include <string>

#include "eoc/status.h"

namespace eoc::platform {

// Writes the data of the open file `fd` (what `path` names, in messages) to
// the disk: fdatasync(2). A failure names the file and says the data did not
// reach the disk.
Status SyncData(int fd, const std::string& path);

// Writes `folder`'s names to the disk after a file was renamed or linked
// into it: fsync(2) of the folder.
Status SyncFolder(const std::string& folder);

}  // namespace eoc::platform

// The folders this process made for its own work files (a report's page
// images): only the process's user can enter them, and every file in them
// is written once, whole, under a fresh name renamed into place, and never
// changed afterwards. A copy of such a file may therefore share its data
// (a second name of the same file) instead of writing the bytes again.
#pragma once

#include <string>

namespace eoc::platform {

// Process-wide; any thread.
void AddWorkFolder(const std::string& folder);
void RemoveWorkFolder(const std::string& folder);
// Whether `path` names a file directly inside a folder added and not yet
// removed.
bool InWorkFolder(const std::string& path);

}  // namespace eoc::platform

/*
 * Keeps a mutex-guarded list of folders matched by exact text, so a folder must be added spelled
 * as FolderOf returns it.
 */
#include "platform/files/work_folders.h"

#include <algorithm>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

Mutex g_mu;
std::vector<std::string> g_folders
    EOC_GUARDED_BY(g_mu);  // one per report with pages, a few at most

}  // namespace

void AddWorkFolder(const std::string& folder) {
  MutexLock lock(&g_mu);
  g_folders.push_back(folder);
}

void RemoveWorkFolder(const std::string& folder) {
  MutexLock lock(&g_mu);
  const auto it = std::find(g_folders.begin(), g_folders.end(), folder);
  // Erases one entry only: a folder added twice stays listed until removed twice, and an unknown
  // one is ignored.
  if (it != g_folders.end()) g_folders.erase(it);
}

bool InWorkFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  MutexLock lock(&g_mu);
  return std::find(g_folders.begin(), g_folders.end(), folder) != g_folders.end();
}

}  // namespace eoc::platform

// The record of the outputs this process wrote, for the run's summary: a
// file counts as written only when this run renamed it into place, and as
// still ours only while the name holds that very file.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace eoc::platform {
namespace {

std::mutex g_mu;
std::map<std::string, std::pair<unsigned long, unsigned long>> g_written;  // path -> (dev, ino)

}  // namespace

void RecordWrittenFile(const std::string& path, unsigned long dev, unsigned long ino) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_written[path] = {dev, ino};
}

std::vector<std::string> ReplacedOutputs() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (const auto& [path, id] : g_written) paths.push_back(path);
  }
  // A file removed since is not another run's output.
  std::erase_if(paths, [](const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) != 0 || RunWrote(p);
  });
  return paths;
}

bool RunWrote(const std::string& path) {
  std::pair<unsigned long, unsigned long> id;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    const auto it = g_written.find(path);
    if (it == g_written.end()) return false;
    id = it->second;
  }
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id.first &&
         st.st_ino == id.second;
}

}  // namespace eoc::platform

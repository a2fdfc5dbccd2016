// The record of the outputs this process wrote, for the run's summary: a
// file counts as written only when this run renamed it into place, and as
// still ours only while the name holds that very file.
//
// A long "MetaFile" run writes one copy per page, so the record is packed:
// the names in one byte arena and a small entry each (no node or string per
// file), looked up through the entries sorted by the name's hash, sorted
// again only when a look-up follows new records.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "eoc/host_api/host.h"

namespace eoc::platform {
namespace {

struct Written {
  std::size_t hash;
  std::uint32_t offset;  // of the name in the arena
  std::uint32_t size;
  unsigned long dev, ino;
};

std::mutex g_mu;
std::string g_names;  // every recorded name, one after the other
std::vector<Written> g_written;
bool g_sorted = true;

std::string_view NameOf(const Written& w) {
  return std::string_view(g_names).substr(w.offset, w.size);
}

// The entry of `path` (the one recorded last, when it was written again), or
// nullptr. Holds g_mu.
const Written* Find(std::string_view path) {
  if (!g_sorted) {
    // Stable, so that among entries of one name the last recorded stays last.
    std::stable_sort(g_written.begin(), g_written.end(),
                     [](const Written& a, const Written& b) { return a.hash < b.hash; });
    g_sorted = true;
  }
  const std::size_t hash = std::hash<std::string_view>{}(path);
  auto it = std::upper_bound(g_written.begin(), g_written.end(), hash,
                             [](std::size_t h, const Written& w) { return h < w.hash; });
  while (it != g_written.begin()) {
    --it;
    if (it->hash != hash) break;
    if (NameOf(*it) == path) return &*it;
  }
  return nullptr;
}

}  // namespace

void RecordWrittenFile(const std::string& path, unsigned long dev, unsigned long ino) {
  std::lock_guard<std::mutex> lock(g_mu);
  const std::size_t hash = std::hash<std::string_view>{}(path);
  g_sorted = g_sorted && (g_written.empty() || g_written.back().hash <= hash);
  g_written.push_back({hash, static_cast<std::uint32_t>(g_names.size()),
                       static_cast<std::uint32_t>(path.size()), dev, ino});
  g_names += path;
}

std::vector<std::string> ReplacedOutputs() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (const Written& w : g_written) paths.emplace_back(NameOf(w));
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  // A file removed since is not another run's output.
  std::erase_if(paths, [](const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) != 0 || RunWrote(p);
  });
  return paths;
}

bool RunWrote(const std::string& path) {
  unsigned long dev = 0, ino = 0;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    const Written* w = Find(path);
    if (!w) return false;
    dev = w->dev;
    ino = w->ino;
  }
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev &&
         st.st_ino == ino;
}

}  // namespace eoc::platform

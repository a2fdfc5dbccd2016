// The record of the outputs this process wrote, for the run's summary: a
// file counts as written only when this run renamed it into place, and as
// still ours only while the name holds that very file.
//
// A long "MetaFile" run writes one copy per page, so the record is packed:
// each folder once, the names within it in one byte arena and a small entry
// each (no node or string per file), looked up through the entries sorted
// by the whole path's hash, sorted again only when a look-up follows new
// records.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eoc/host_api/host.h"

namespace eoc::platform {
namespace {

struct Written {
  std::size_t hash;    // of the whole path
  std::uint32_t leaf;  // offset in g_leaves of the name after the folder
  std::uint16_t leaf_size;
  std::uint16_t folder;  // in g_folders
  unsigned long dev, ino;
};

// A path is kept whole as a name in folder 0 ("") when it has no folder, or
// when the folders ran out.
constexpr std::size_t kMostFolders = 0xFFFF;

std::mutex g_mu;
std::vector<std::string> g_folders{std::string()};  // each with its last '/'
std::unordered_map<std::string, std::uint16_t> g_folder_index;
std::string g_leaves;  // every recorded name in its folder, one after the other
std::vector<Written> g_written;
bool g_sorted = true;

std::string_view FolderOf(const Written& w) { return g_folders[w.folder]; }
std::string_view LeafOf(const Written& w) {
  return std::string_view(g_leaves).substr(w.leaf, w.leaf_size);
}
std::string NameOf(const Written& w) {
  std::string name(FolderOf(w));
  name += LeafOf(w);
  return name;
}
bool Names(const Written& w, std::string_view path) {
  const std::string_view folder = FolderOf(w);
  return path.size() == folder.size() + w.leaf_size && path.starts_with(folder) &&
         path.substr(folder.size()) == LeafOf(w);
}

// The index of `folder` in g_folders, added when new. Holds g_mu.
std::uint16_t FolderIndex(std::string_view folder) {
  if (folder.empty()) return 0;
  // A run's outputs mostly go one after the other into one folder.
  static std::uint16_t last = 0;
  if (g_folders[last] == folder) return last;
  const std::string key(folder);
  auto it = g_folder_index.find(key);
  if (it != g_folder_index.end()) return last = it->second;
  if (g_folders.size() >= kMostFolders) return 0;
  const auto index = static_cast<std::uint16_t>(g_folders.size());
  g_folders.push_back(key);
  g_folder_index.emplace(key, index);
  return last = index;
}

// The entries sorted for look-ups, when new ones came. Holds g_mu.
void SortForLookUps() {
  if (g_sorted) return;
  // Among entries of one name the last recorded stays last: the leaves'
  // offsets grow with each record.
  std::sort(g_written.begin(), g_written.end(), [](const Written& a, const Written& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.leaf < b.leaf;
  });
  g_sorted = true;
}

// The entry of `path` (the one recorded last, when it was written again), or
// nullptr. Holds g_mu.
const Written* Find(std::string_view path) {
  SortForLookUps();
  const std::size_t hash = std::hash<std::string_view>{}(path);
  auto it = std::upper_bound(g_written.begin(), g_written.end(), hash,
                             [](std::size_t h, const Written& w) { return h < w.hash; });
  while (it != g_written.begin()) {
    --it;
    if (it->hash != hash) break;
    if (Names(*it, path)) return &*it;
  }
  return nullptr;
}

// Whether `path` is still the regular file the run renamed there.
bool StillHolds(const std::string& path, unsigned long dev, unsigned long ino) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev &&
         st.st_ino == ino;
}

}  // namespace

void RecordWrittenFile(const std::string& path, unsigned long dev, unsigned long ino) {
  std::lock_guard<std::mutex> lock(g_mu);
  const std::size_t hash = std::hash<std::string_view>{}(path);
  const std::size_t slash = path.rfind('/');
  const std::size_t cut = slash == std::string::npos ? 0 : slash + 1;
  const std::uint16_t folder = FolderIndex(std::string_view(path).substr(0, cut));
  const std::string_view leaf =
      folder == 0 ? std::string_view(path) : std::string_view(path).substr(cut);
  // A name longer than an entry holds is not recorded: the run never wrote
  // it under a name the system accepts.
  if (leaf.size() > 0xFFFF) return;
  g_sorted = g_sorted && (g_written.empty() || g_written.back().hash <= hash);
  g_written.push_back({hash, static_cast<std::uint32_t>(g_leaves.size()),
                       static_cast<std::uint16_t>(leaf.size()), folder, dev, ino});
  g_leaves += leaf;
}

std::vector<std::string> ReplacedOutputs() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (const Written& w : g_written) paths.push_back(NameOf(w));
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

// Called once at the end of a run that wrote a copy per page: each name is
// made once and handed on, with no list or map of the names beside it (the
// summary's peak memory at 100,000 orders). The files are looked at under
// the lock: the record is not the run's hot path, and this is its end.
void ForEachOutputWritten(const std::function<void(std::string_view)>& each) {
  std::lock_guard<std::mutex> lock(g_mu);
  SortForLookUps();  // before pointers to the entries are taken
  std::vector<const Written*> order;
  order.reserve(g_written.size());
  for (const Written& w : g_written) order.push_back(&w);
  // The leaves' offsets grow with each record: their order is the record's.
  std::sort(order.begin(), order.end(),
            [](const Written* a, const Written* b) { return a->leaf < b->leaf; });
  for (const Written* w : order) {
    const std::string path = NameOf(*w);
    // A name written again is the file of its last record.
    if (Find(path) == w && StillHolds(path, w->dev, w->ino)) each(path);
  }
}

std::vector<std::string> OutputsWritten() {
  std::vector<std::string> kept;
  ForEachOutputWritten([&](std::string_view path) { kept.emplace_back(path); });
  return kept;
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
  return StillHolds(path, dev, ino);
}

}  // namespace eoc::platform

// The record of a run's outputs. A long "MetaFile" run writes one copy per
// page, so the record is packed: each folder once, the names within it in
// one byte arena and a small entry each (no node or string per file),
// looked up through the entries sorted by the whole path's hash, sorted
// again only when a look-up follows new records.
#include "platform/files/written_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace eoc::platform {
namespace {

// A path is kept whole as a name in folder 0 ("") when it has no folder, or
// when the folders ran out.
constexpr std::size_t kMostFolders = 0xFFFF;

}  // namespace

std::string WrittenFiles::NameOf(const Written& w) const {
  std::string name(folders_[w.folder]);
  name += std::string_view(leaves_).substr(w.leaf, w.leaf_size);
  return name;
}

bool WrittenFiles::Names(const Written& w, std::string_view path) const {
  const std::string_view folder = folders_[w.folder];
  return path.size() == folder.size() + w.leaf_size && path.starts_with(folder) &&
         path.substr(folder.size()) == std::string_view(leaves_).substr(w.leaf, w.leaf_size);
}

std::uint16_t WrittenFiles::FolderIndex(std::string_view folder) {
  if (folder.empty()) return 0;
  // A run's outputs mostly go one after the other into one folder.
  if (folders_[last_folder_] == folder) return last_folder_;
  const std::string key(folder);
  auto it = folder_index_.find(key);
  if (it != folder_index_.end()) return last_folder_ = it->second;
  if (folders_.size() >= kMostFolders) return 0;
  const auto index = static_cast<std::uint16_t>(folders_.size());
  folders_.push_back(key);
  folder_index_.emplace(key, index);
  return last_folder_ = index;
}

void WrittenFiles::SortByHash() const {
  if (sorted_) return;
  // Among entries of one name the last recorded stays last: the leaves'
  // offsets grow with each record.
  std::sort(written_.begin(), written_.end(), [](const Written& a, const Written& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.leaf < b.leaf;
  });
  sorted_ = true;
}

// The entry of `path` (the one recorded last, when it was written again), or
// nullptr.
const WrittenFiles::Written* WrittenFiles::Find(std::string_view path) const {
  SortByHash();
  const std::size_t hash = std::hash<std::string_view>{}(path);
  auto it = std::upper_bound(written_.begin(), written_.end(), hash,
                             [](std::size_t h, const Written& w) { return h < w.hash; });
  while (it != written_.begin()) {
    --it;
    if (it->hash != hash) break;
    if (Names(*it, path)) return &*it;
  }
  return nullptr;
}

void WrittenFiles::Record(const std::string& path, unsigned long dev, unsigned long ino) {
  MutexLock lock(&mu_);
  const std::size_t hash = std::hash<std::string_view>{}(path);
  const std::size_t slash = path.rfind('/');
  const std::size_t cut = slash == std::string::npos ? 0 : slash + 1;
  const std::uint16_t folder = FolderIndex(std::string_view(path).substr(0, cut));
  const std::string_view leaf =
      folder == 0 ? std::string_view(path) : std::string_view(path).substr(cut);
  // A name longer than an entry holds is not recorded: the run never wrote
  // it under a name the system accepts.
  if (leaf.size() > 0xFFFF) return;
  sorted_ = sorted_ && (written_.empty() || written_.back().hash <= hash);
  written_.push_back({hash, static_cast<std::uint32_t>(leaves_.size()),
                      static_cast<std::uint16_t>(leaf.size()), folder, dev, ino});
  leaves_ += leaf;
}

std::vector<const WrittenFiles::Written*> WrittenFiles::Lasts() const {
  SortByHash();
  std::vector<const Written*> lasts;
  for (std::size_t i = 0; i < written_.size(); ++i) {
    // Entries of one name lie together among those of its hash, the last
    // recorded last.
    bool again = false;
    for (std::size_t j = i + 1;
         !again && j < written_.size() && written_[j].hash == written_[i].hash; ++j)
      again = Names(written_[j], NameOf(written_[i]));
    if (!again) lasts.push_back(&written_[i]);
  }
  return lasts;
}

bool WrittenFiles::StillHolds(const Written& w, const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == w.dev &&
         st.st_ino == w.ino;
}

void WrittenFiles::Clear() {
  MutexLock lock(&mu_);
  folders_ = {std::string()};
  folder_index_ = {};
  last_folder_ = 0;
  leaves_ = {};
  written_ = {};
  sorted_ = true;
}

std::vector<std::string> WrittenFiles::Replaced() const {
  std::vector<std::string> paths;
  MutexLock lock(&mu_);
  for (const Written* w : Lasts()) {
    std::string path = NameOf(*w);
    // A file removed since is not another run's output.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !StillHolds(*w, path)) paths.push_back(std::move(path));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void WrittenFiles::ForEach(const std::function<void(const std::string& path, unsigned long dev,
                                                    unsigned long ino)>& each) const {
  MutexLock lock(&mu_);
  std::vector<const Written*> all;
  all.reserve(written_.size());
  for (const Written& w : written_) all.push_back(&w);
  // The leaves' offsets grow with each record: their order is the record's.
  std::sort(all.begin(), all.end(),
            [](const Written* a, const Written* b) { return a->leaf < b->leaf; });
  // One name at a time: a record of many files is not made again whole.
  for (const Written* w : all) each(NameOf(*w), w->dev, w->ino);
}

TextList WrittenFiles::InOrder() const {
  TextList kept;
  MutexLock lock(&mu_);
  std::vector<const Written*> lasts = Lasts();
  // The leaves' offsets grow with each record: their order is the record's.
  std::sort(lasts.begin(), lasts.end(),
            [](const Written* a, const Written* b) { return a->leaf < b->leaf; });
  for (const Written* w : lasts) {
    const std::string path = NameOf(*w);
    if (StillHolds(*w, path)) kept.push_back(path);
  }
  return kept;
}

bool WrittenFiles::Holds(const std::string& path) const {
  Written found;
  {
    MutexLock lock(&mu_);
    const Written* w = Find(path);
    if (!w) return false;
    found = *w;
  }
  return StillHolds(found, path);
}

}  // namespace eoc::platform

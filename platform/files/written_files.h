// The record of the outputs one run wrote, for its result: a file counts as
// written only when the run renamed it into place, and as still the run's
// only while the name holds that very file. Any thread (a run's page writer
// and print-file threads record into their run's).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eoc/host_api/run_result.h"

namespace eoc::platform {

class WrittenFiles {
 public:
  void Record(const std::string& path, unsigned long dev, unsigned long ino);
  // Forgets every file recorded and the memory of the record.
  void Clear();
  // True when `path` was recorded and still holds what was written, not
  // replaced since by another run.
  bool Holds(const std::string& path) const;
  // The files recorded that still hold what was written, in the order they
  // were renamed into place (a name written again at its last).
  TextList InOrder() const;
  // The files recorded that now hold another writer's file (a concurrent
  // run's), in the order of their names.
  std::vector<std::string> Replaced() const;

 private:
  struct Written {
    std::size_t hash;    // of the whole path
    std::uint32_t leaf;  // offset in leaves_ of the name after the folder
    std::uint16_t leaf_size;
    std::uint16_t folder;  // in folders_
    unsigned long dev, ino;
  };
  std::string NameOf(const Written& w) const;
  bool Names(const Written& w, std::string_view path) const;
  std::uint16_t FolderIndex(std::string_view folder);  // holds mu_
  void SortByHash() const;                             // holds mu_
  const Written* Find(std::string_view path) const;    // holds mu_
  // The last entry of each name recorded, in no order; holds mu_.
  std::vector<const Written*> Lasts() const;
  // True when `path`, the name of `w`, is still the file `w` recorded.
  static bool StillHolds(const Written& w, const std::string& path);

  mutable std::mutex mu_;
  std::vector<std::string> folders_{std::string()};  // each with its last '/'
  std::unordered_map<std::string, std::uint16_t> folder_index_;
  std::uint16_t last_folder_ = 0;
  std::string leaves_;  // every recorded name in its folder, one after the other
  mutable std::vector<Written> written_;
  mutable bool sorted_ = true;
};

}  // namespace eoc::platform

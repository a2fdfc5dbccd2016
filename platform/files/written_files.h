// The record of the outputs one run wrote, for its result: a file counts as
// written only when the run renamed it into place, and as still the run's
// only while the name holds that very file. Any thread (a run's page writer
// and print-file threads record into their run's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eoc/host_api/run_result.h"
#include "platform/runtime/mutex.h"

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
  // Calls `each` with every file recorded (name and identity), in the order
  // they were recorded, repeats included; under the record's lock, so `each`
  // must not use this record.
  void ForEach(const std::function<void(const std::string& path, unsigned long dev,
                                        unsigned long ino)>& each) const;

 private:
  struct Written {
    std::size_t hash;    // of the whole path
    std::uint32_t leaf;  // offset in leaves_ of the name after the folder
    std::uint16_t leaf_size;
    std::uint16_t folder;  // in folders_
    unsigned long dev, ino;
  };
  std::string NameOf(const Written& w) const EOC_REQUIRES(mu_);
  bool Names(const Written& w, std::string_view path) const EOC_REQUIRES(mu_);
  std::uint16_t FolderIndex(std::string_view folder) EOC_REQUIRES(mu_);
  void SortByHash() const EOC_REQUIRES(mu_);
  const Written* Find(std::string_view path) const EOC_REQUIRES(mu_);
  // The last entry of each name recorded, in no order.
  std::vector<const Written*> Lasts() const EOC_REQUIRES(mu_);
  // True when `path`, the name of `w`, is still the file `w` recorded.
  static bool StillHolds(const Written& w, const std::string& path);

  mutable Mutex mu_;
  // Each with its last '/'.
  std::vector<std::string> folders_ EOC_GUARDED_BY(mu_){std::string()};
  std::unordered_map<std::string, std::uint16_t> folder_index_ EOC_GUARDED_BY(mu_);
  std::uint16_t last_folder_ EOC_GUARDED_BY(mu_) = 0;
  // Every recorded name in its folder, one after the other.
  std::string leaves_ EOC_GUARDED_BY(mu_);
  mutable std::vector<Written> written_ EOC_GUARDED_BY(mu_);
  mutable bool sorted_ EOC_GUARDED_BY(mu_) = true;
};

}  // namespace eoc::platform

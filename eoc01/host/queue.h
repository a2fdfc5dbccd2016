// A host queue: an ordered list of fixed-form entries, positions from 1.
// Each operation is atomic, so runs on several threads may use one queue at
// once; the caller takes no lock of its own.
#pragma once

#include <mutex>
#include <vector>

namespace eoc::host {

template <class Entry>
class Queue {
 public:
  // Number of entries.
  int Records() const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(items_.size());
  }
  // Copies the entry at `position` (1-based) into `out`; false when there
  // is none (out is left as it was).
  bool Get(int position, Entry& out) const {
    std::lock_guard<std::mutex> lock(mu_);
    if (position < 1 || position > static_cast<int>(items_.size())) return false;
    out = items_[static_cast<std::size_t>(position - 1)];
    return true;
  }
  void Add(const Entry& e) {
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(e);
  }
  // Removes all entries.
  void Free() {
    std::lock_guard<std::mutex> lock(mu_);
    items_.clear();
  }
  // A copy of every entry, in order (for the host program and tests).
  std::vector<Entry> Snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Entry> items_;
};

}  // namespace eoc::host

// A host queue: an ordered list of fixed-form entries, positions from 1.
// Each operation is atomic, so runs on several threads may use one queue at
// once; the caller takes no lock of its own.
//
// Entries are kept packed (QueueCodec): a queue of page names or order keys
// keeps each name's characters, not its whole fixed-width form, so a run of
// a hundred thousand orders does not hold megabytes of blanks.
#pragma once

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eoc::host {

// How an entry is kept in a queue. By default, its bytes; entry types whose
// one field is a text specialise it to keep the text alone.
template <class Entry>
struct QueueCodec {
  static_assert(std::is_trivially_copyable_v<Entry>);
  static void Pack(const Entry& e, std::string& out) {
    out.assign(reinterpret_cast<const char*>(&e), sizeof e);
  }
  static void Unpack(std::string_view packed, Entry& e) {
    std::memcpy(static_cast<void*>(&e), packed.data(), sizeof e);
  }
};

template <class Entry>
class Queue {
  using Codec = QueueCodec<Entry>;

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
    Codec::Unpack(items_[static_cast<std::size_t>(position - 1)], out);
    return true;
  }
  void Add(const Entry& e) {
    std::string packed;
    Codec::Pack(e, packed);
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(std::move(packed));
  }
  // Removes all entries.
  void Free() {
    std::lock_guard<std::mutex> lock(mu_);
    items_.clear();
    items_.shrink_to_fit();
  }
  // Calls f(entry) for every entry in order, one entry unpacked at a time.
  template <class F>
  void ForEach(F f) const {
    std::lock_guard<std::mutex> lock(mu_);
    Entry e;
    for (const std::string& packed : items_) {
      Codec::Unpack(packed, e);
      f(static_cast<const Entry&>(e));
    }
  }
  // A copy of every entry, in order (for tests).
  std::vector<Entry> Snapshot() const {
    std::vector<Entry> out;
    ForEach([&](const Entry& e) { out.push_back(e); });
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::deque<std::string> items_;
};

}  // namespace eoc::host

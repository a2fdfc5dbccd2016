// A host queue: an ordered list of fixed-form entries, positions from 1.
// Each operation is atomic, so runs on several threads may use one queue at
// once; the caller takes no lock of its own.
//
// Entries are kept packed (QueueCodec): a queue of page names or order keys
// keeps each name's characters, not its whole fixed-width form, so a run of
// a hundred thousand orders does not hold megabytes of blanks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eoc::host {

// How an entry is kept in a queue: Pack writes at most sizeof(Entry) bytes
// and returns how many. By default, the entry's bytes; entry types whose one
// field is a text specialise it to keep the text alone.
template <class Entry>
struct QueueCodec {
  static_assert(std::is_trivially_copyable_v<Entry>);
  static std::size_t Pack(const Entry& e, char* out) {
    std::memcpy(out, &e, sizeof e);
    return sizeof e;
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
    return static_cast<int>(ends_.size());
  }
  // Copies the entry at `position` (1-based) into `out`; false when there
  // is none (out is left as it was).
  bool Get(int position, Entry& out) const {
    std::lock_guard<std::mutex> lock(mu_);
    if (position < 1 || position > static_cast<int>(ends_.size())) return false;
    UnpackAt(static_cast<std::size_t>(position - 1), out);
    return true;
  }
  void Add(const Entry& e) {
    char packed[sizeof(Entry)];
    const std::size_t n = Codec::Pack(e, packed);
    std::lock_guard<std::mutex> lock(mu_);
    bytes_.insert(bytes_.end(), packed, packed + n);
    ends_.push_back(bytes_.size());
  }
  // Removes all entries.
  void Free() {
    std::lock_guard<std::mutex> lock(mu_);
    bytes_.clear();
    bytes_.shrink_to_fit();
    ends_.clear();
    ends_.shrink_to_fit();
  }
  // Calls f(entry) for every entry in order, one entry unpacked at a time.
  template <class F>
  void ForEach(F f) const {
    std::lock_guard<std::mutex> lock(mu_);
    Entry e;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      UnpackAt(i, e);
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
  void UnpackAt(std::size_t i, Entry& out) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    char packed[sizeof(Entry)];
    const std::size_t n = ends_[i] - begin;
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(begin),
              bytes_.begin() + static_cast<std::ptrdiff_t>(ends_[i]), packed);
    Codec::Unpack(std::string_view(packed, n), out);
  }

  mutable std::mutex mu_;
  // Every entry's packed bytes one after the other, in blocks that never
  // move, and where each entry ends.
  std::deque<char> bytes_;
  std::vector<std::size_t> ends_;
};

}  // namespace eoc::host

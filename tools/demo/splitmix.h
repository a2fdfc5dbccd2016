// The generator's own pseudo-random numbers: splitmix64, so that a seed gives
// the same data with every compiler and standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace eoc::demo {

class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); 0 when n is 0.
  std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
  // A number in [lo, hi].
  long Between(long lo, long hi) {
    return lo + static_cast<long>(Below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  // True with the given percentage.
  bool Percent(int pct) { return Below(100) < static_cast<std::uint64_t>(pct); }
  // One element of a non-empty array, span or vector.
  template <class C>
  const auto& Pick(const C& items) {
    return items[static_cast<std::size_t>(Below(std::size(items)))];
  }
  // An index chosen by weight.
  std::size_t Weighted(std::span<const int> weights) {
    long total = 0;
    for (int w : weights) total += w;
    long r = static_cast<long>(Below(static_cast<std::uint64_t>(total)));
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (r < weights[i]) return i;
      r -= weights[i];
    }
    return weights.size() - 1;
  }

 private:
  std::uint64_t state_;
};

}  // namespace eoc::demo

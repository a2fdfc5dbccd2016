// Value forms shared by the module and the host: the field forms of the
// record buffers and globals, stored byte for byte so that every record has
// the exact offsets of its table declaration.
//
//   Text<N>   zero-terminated text in N bytes: at most N - 1 characters.
//   Fixed<N>  exactly N characters, padded with blanks, no terminator.
//   F64       8-byte IEEE 754 double, alignment 1.
//   I32, I16  signed 32- and 16-bit integers, alignment 1.
//   Date      I32 day number: 1 = 1 January 1801, 0 = no date.
//   Time      I32 time of day in hundredths of a second since midnight,
//             plus one: 1 = 00:00:00.00, 0 = no time.
//
// Texts are single-byte Windows-1252. Storing a longer text cuts it.
// Comparisons of texts ignore trailing blanks (TrimRight / SameText).
#pragma once

#include "eoc/export.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace eoc::host {

using Byte = std::uint8_t;

// The form of a value wherever it is declared: a table's field, a value the
// report shows.
enum class ValueKind : unsigned char { kText, kFixed, kFloat, kDate, kTime, kInteger, kByte };

inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// `s` without the trailing characters that are in `set`; Trim also without
// the leading ones.
inline std::string_view TrimRight(std::string_view s, std::string_view set) {
  while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}
inline std::string_view Trim(std::string_view s, std::string_view set) {
  while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  return TrimRight(s, set);
}

// Equality of two texts, trailing blanks ignored.
inline bool SameText(std::string_view a, std::string_view b) {
  return TrimRight(a) == TrimRight(b);
}

// The same, letters A to Z matching in either case ("MetaFile" is
// "METAFILE"). Any thread.
inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  a = TrimRight(a);
  b = TrimRight(b);
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Three-way comparison of two texts as the host compares them: byte order
// (unsigned), trailing blanks ignored.
inline int CompareText(std::string_view a, std::string_view b) {
  a = TrimRight(a);
  b = TrimRight(b);
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <std::size_t N>
struct Text {
  static_assert(N >= 1);
  static constexpr std::size_t kSize = N;
  static constexpr std::size_t kCapacity = N - 1;
  char v[N];

  std::string_view view() const {
    const void* z = std::memchr(v, 0, N);
    return std::string_view(v, z ? static_cast<const char*>(z) - v : N);
  }
  std::string_view trimmed() const { return TrimRight(view()); }
  const char* c_str() const { return v; }  // always terminated by Set/Clear
  bool empty() const { return trimmed().empty(); }
  // Stores s cut to the capacity; the bytes after the text are zeroed.
  void Set(std::string_view s) {
    const std::size_t n = s.size() < kCapacity ? s.size() : kCapacity;
    if (n) std::memmove(v, s.data(), n);
    std::memset(v + n, 0, N - n);
  }
  void Clear() { std::memset(v, 0, N); }
  Text& operator=(std::string_view s) {
    Set(s);
    return *this;
  }
};

template <std::size_t N>
struct Fixed {
  static constexpr std::size_t kSize = N;
  static constexpr std::size_t kCapacity = N;
  char v[N];

  std::string_view view() const { return std::string_view(v, N); }
  std::string_view trimmed() const { return TrimRight(view()); }
  bool empty() const { return trimmed().empty(); }
  // Stores s cut or padded with blanks to N characters.
  void Set(std::string_view s) {
    const std::size_t n = s.size() < N ? s.size() : N;
    if (n) std::memmove(v, s.data(), n);
    std::memset(v + n, ' ', N - n);
  }
  void Clear() { std::memset(v, ' ', N); }
  Fixed& operator=(std::string_view s) {
    Set(s);
    return *this;
  }
};

// A number kept in its bytes, so that it can sit at any offset of a record.
template <class T>
struct Packed {
  unsigned char b[sizeof(T)];
  T get() const {
    T x;
    std::memcpy(&x, b, sizeof(T));
    return x;
  }
  void set(T x) { std::memcpy(b, &x, sizeof(T)); }
  operator T() const { return get(); }
  Packed& operator=(T x) {
    set(x);
    return *this;
  }
  void Clear() { set(T{}); }
};

using F64 = Packed<double>;
using I32 = Packed<std::int32_t>;
using I16 = Packed<std::int16_t>;

struct Date : I32 {
  using I32::operator=;
};
struct Time : I32 {
  using I32::operator=;
};

static_assert(alignof(F64) == 1 && sizeof(F64) == 8);
static_assert(alignof(Date) == 1 && sizeof(Date) == 4);

// Conversions of the host's date and time values.
// Day number of a civil date (1 = 1801-01-01); 0 for an impossible date.
// Any thread.
EOC_API std::int32_t DayNumber(int year, int month, int day);
// Civil date of a day number; false for 0 or out of range.
// Any thread.
EOC_API bool CivilDate(std::int32_t day_number, int& year, int& month, int& day);
// Time value of a time of day (1 = midnight).
// Any thread.
EOC_API std::int32_t TimeValue(int hours, int minutes, int seconds, int hundredths = 0);

}  // namespace eoc::host

// The column of a range criterion. A criterion may name only a column of
// the orders table, bare ("NRO_OC") or with its table ("OCP.NRO_OC"), in any
// case; it goes into the conditions as OCP.<name as the table declares it>.
// Anything else (blanks, quotes, operators, comments, another table, a name
// the table does not have) is not a column and is refused.
#pragma once

#include <string_view>

namespace eoc01 {

struct RangeColumn {
  static constexpr std::size_t kMaxLength = 64;
  bool ok = false;
  std::string_view name;     // "OCP.NRO_OC", written into the caller's buffer
  const char* problem = "";  // what is wrong, when not ok (Windows-1252)
};

// `out` must hold kMaxLength + 1 bytes.
RangeColumn CheckRangeColumn(std::string_view column, char* out);

}  // namespace eoc01

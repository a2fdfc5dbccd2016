// FNSQLFMT's literal for the driver's own use: nothing is armed when the
// value cannot be one.
#pragma once

#include <string>
#include <string_view>

namespace eoc::platform {

// Appends the literal FNSQLFMT makes of `value` (Windows-1252) to `out`;
// false, with nothing appended, when FNSQLFMT would refuse it.
bool AppendSqlLiteral(std::string_view value, std::string& out);

}  // namespace eoc::platform

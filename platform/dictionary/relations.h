// The relations between the host tables, as far as reading needs them.
#pragma once

#include <cstddef>
#include <string_view>

#include "eoc/records.h"

namespace eoc::platform {

// For a column whose value is used to find rows of other tables (an order's
// key finds its lines, a line's article code its article), those tables
// ("OCPI, OCPC"); empty for any other column. A value that did not survive
// its field finds the wrong rows or none.
std::string_view RowsFoundBy(const host::TableDecl& table, std::size_t field);

}  // namespace eoc::platform

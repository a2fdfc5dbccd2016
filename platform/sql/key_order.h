// Rows that tie on what a statement sorts by come in whatever order the
// database finds them: SQLite in the order of the index it reads, PostgreSQL
// in the order of its plan. Both drivers send a statement with the table's
// key after its own sort columns, so the same data prints alike on both.
#pragma once

#include <span>
#include <string>

#include "eoc/table_decl.h"

namespace eoc::platform {

// Appends to the ORDER BY of `shape` (a statement shape, its literals taken
// out) the columns of the first key of its table that it does not sort by
// yet. Only a statement on one table of `tables`, sorted by plain columns,
// is changed; any other is left as it is.
void AppendKeyOrder(std::string& shape, std::span<const host::TableDecl* const> tables);

// The same over the module's tables.
void AppendKeyOrder(std::string& shape);

}  // namespace eoc::platform

// What the thread's session is told when filling a record met something:
// characters replaced, values that are none, values that find other rows
// and did not survive their field.
#pragma once

#include "eoc/host_api/connection.h"
#include "eoc/records.h"
#include "platform/dictionary/row_mapping.h"

namespace eoc::platform {

// Replaced characters are told once per run; a value that finds other rows
// and did not survive its field makes the row unusable (told for every such
// row, by its key, and the run fails); a value that is none is told once per
// column and run with this row as its example. `row_number` names the row
// of a table without a key.
void ReportFillFaults(const host::TableDecl& decl, const ColumnMap& map, const Statement& row,
                      long row_number, const FillFaults& faults);

}  // namespace eoc::platform

// The row loop and the two forms of keyed lookup of a run's statements.
#pragma once

#include "eoc/tables.h"
#include "eoc01/statements/end_asked.h"

namespace eoc01 {

namespace host = eoc::host;

// The row loop: `body` runs once per row read into the table's buffer; a
// failed read ends the loop like the end of the rows. Every row is a step
// at which a run the host asked to end leaves (EndAsked).
template <class Body>
void EachRow(host::Table& table, Body&& body) {
  while (table.access().Next() == 0) {
    EndIfAsked();
    body();
  }
}

// Keyed lookups. Both start from a cleared record, take the key fields from
// `fill` and leave the record either holding the row found or entirely
// clear; neither shows anything.
template <class Fill>
void GetByKey(host::Table& table, const char* key_name, Fill&& fill) {
  table.ClearRecord();
  fill();
  table.GetByKey(host::KeyOf(table.decl(), key_name));
  if (!host::LastError().ok()) table.ClearRecord();
}

template <class Fill>
void FetchByKey(host::Table& table, const char* key_name, Fill&& fill) {
  table.ClearRecord();
  fill();
  if (table.access().Fetch(host::KeyOf(table.decl(), key_name)) != 0) table.ClearRecord();
}

}  // namespace eoc01

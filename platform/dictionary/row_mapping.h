// Between result rows and record buffers: column i fills field i.
#pragma once

#include <string>

#include "eoc01/host/records.h"
#include "platform/sql/connection.h"

namespace eoc::platform {

// Fills the record from the row's columns, in field order. Texts are
// converted to Windows-1252 and cut to the field; numbers and dates are read
// from their text form ('YYYY-MM-DD' for dates); NULL and anything
// unreadable become blank or zero. `lossy` is set when a text lost
// characters.
void FillRecord(const host::TableDecl& table, unsigned char* record, const Statement& row,
                bool& lossy);

// "SELECT * FROM T WHERE A = ? AND B = ? LIMIT 1" for a key.
std::string KeyedSelectText(const host::TableDecl& table, const host::KeyDecl& key);

// Binds the key fields of the record to the placeholders of that text.
void BindKey(const host::TableDecl& table, const host::KeyDecl& key, const unsigned char* record,
             Statement& st);

}  // namespace eoc::platform

// Between result rows and record buffers: each field is filled from the
// column of its name, wherever the column stands in the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/host_api/shown_value.h"  // ShownValue, for the messages of fills
#include "eoc/records.h"

namespace eoc::platform {

// Which column of a result fills each field of a table. Columns are found
// by name (any case), so a table whose columns stand in another order, or
// that has columns of its own besides, fills the same fields. A result of
// one column on a table of one field fills that field whatever its name
// (the order count carried by WDUM).
class ColumnMap {
 public:
  // Maps the columns of `row` (on a row). A result whose column names are
  // those mapped last keeps the mapping, so a statement costs a comparison
  // of names (none, for a result of the same prepared shape, by its mark)
  // and a row costs nothing. Fails naming the table and the first
  // declared column the result lacks.
  Status Map(const host::TableDecl& table, const Statement& row);
  bool mapped() const { return !columns_.empty(); }
  int column(std::size_t field) const { return columns_[field]; }

 private:
  bool SameShape(const Statement& row) const;

  std::vector<std::string> names_;  // the result's columns when last mapped
  std::vector<int> columns_;        // per field, its column in the result
  std::uint64_t mark_ = 0;          // their Statement::ColumnsMark, 0 if none
};

// What filling one record met, one bit per field (tables have fewer than
// 64 fields).
struct FillFaults {
  std::uint64_t replaced = 0;    // a text lost characters Windows-1252 lacks
  std::uint64_t cut = 0;         // a text longer than its field
  std::uint64_t zero = 0;        // a text holding a zero byte, where it now ends
  std::uint64_t unreadable = 0;  // a number, date or time that is none (kept 0)
  bool any() const { return (replaced | cut | zero | unreadable) != 0; }
  // The text of the field did not come through whole.
  std::uint64_t altered() const { return replaced | cut | zero; }
};

// Fills the record from the row's columns through `map`. Texts are
// converted to Windows-1252 and cut to the field; numbers and dates are read
// from their text form ('YYYY-MM-DD' for dates); NULL and blank become blank
// or zero, and so does anything unreadable, which `faults` reports. Only
// the fields whose bit is set in `fields` are filled.
void FillRecord(const host::TableDecl& table, const ColumnMap& map, unsigned char* record,
                const Statement& row, FillFaults& faults, std::uint64_t fields = ~std::uint64_t{0});

// "SELECT * FROM T WHERE A = ? AND B = ? LIMIT 1" for a key.
std::string KeyedSelectText(const host::TableDecl& table, const host::KeyDecl& key);
// "SELECT * FROM T WHERE 1 = 0": whether the table is there, reading no row.
std::string ProbeText(const host::TableDecl& table);
// The text a key field of a text kind holds for a keyed read, in
// Windows-1252: a text field's up to its terminator, a fixed field's whole.
std::string_view KeyText(const host::FieldDecl& f, const unsigned char* record);

// Binds the key fields of the record to the placeholders of that text.
void BindKey(const host::TableDecl& table, const host::KeyDecl& key, const unsigned char* record,
             Statement& st);

}  // namespace eoc::platform

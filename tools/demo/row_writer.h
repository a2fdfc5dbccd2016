// Writing generated rows into the dictionary's tables: a row is filled by
// field name, every field left unnamed gets its empty value (empty text,
// zero, no date), texts are cut to their column's width. Rows are sent in
// prepared multi-row inserts and committed every few thousand rows, so memory
// stays bounded whatever the number of rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/records.h"
#include "tools/demo/vocabulary.h"

namespace eoc::demo {

// One row of a table, UTF-8 texts.
class Row {
 public:
  explicit Row(const host::TableDecl& table);

  // The field must exist in the table (a wrong name is a programming error
  // and aborts). Texts are cut to the field's width in characters.
  Row& Text(std::string_view field, std::string_view utf8);
  // A descriptive text: as Text, but a writer that fills texts extends it
  // with `more` words, in turn, to the field's full width.
  Row& Prose(std::string_view field, std::string_view utf8,
             std::span<const char* const> more = ProseWords());
  // Every descriptive text extended to its field's width.
  void FillProse();
  Row& Number(std::string_view field, double value);
  Row& Date(std::string_view field, std::string_view iso);  // "YYYY-MM-DD"

  const host::TableDecl& table() const { return *table_; }
  // Binds the row's values from parameter `first` on.
  void Bind(platform::Statement& st, int first) const;

 private:
  struct Value {
    enum Kind { kEmpty, kText, kNumber, kDate } kind = kEmpty;
    std::string text;
    double number = 0;
    std::span<const char* const> more;  // a descriptive text's further words
  };
  std::size_t IndexOf(std::string_view field) const;

  const host::TableDecl* table_;
  std::vector<Value> values_;
};

// The inserts of every table of one database, in transactions of a few
// thousand rows.
class RowWriter {
 public:
  // `fill_prose`: descriptive texts are filled to their fields' width.
  explicit RowWriter(platform::Connection& db, bool fill_prose = false);
  ~RowWriter();

  platform::Status Add(const Row& row);
  // Sends what is pending and commits.
  platform::Status Finish();
  long rows() const { return rows_; }

 private:
  class TableInserts;
  TableInserts& For(const host::TableDecl& table);
  platform::Status FlushAll();

  platform::Connection& db_;
  bool fill_prose_;
  std::vector<std::unique_ptr<TableInserts>> tables_;
  bool in_transaction_ = false;
  long rows_ = 0;
  long rows_in_transaction_ = 0;
};

// Cuts a UTF-8 text to at most `chars` characters.
std::string_view CutCharacters(std::string_view utf8, std::size_t chars);

}  // namespace eoc::demo

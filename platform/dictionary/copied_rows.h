// Rows of a result copied out of the driver, so that the connection that
// produced them is free again while they are handed out one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/connection.h"

namespace eoc::platform {

// Reads like the result it was copied from: Step() moves to the next copied
// row, and the columns read as they did in the driver, through ColumnText
// and ReadColumn alike (a number the driver held as one is kept as that
// number beside its text form). Nothing binds or runs; the Bind calls do
// nothing.
class CopiedRows final : public Statement {
 public:
  // Copies the current row of `from` after the rows already held.
  void Append(const Statement& from);
  // Drops every row (the storage is kept for the next result).
  void Clear();
  std::size_t size() const { return rows_; }
  // The memory its rows take, about.
  std::size_t bytes() const { return bytes_.size() + cells_.size() * sizeof(Cell); }
  // Rows after the current one.
  std::size_t left() const { return current_ == kBeforeFirst ? rows_ : rows_ - current_ - 1; }
  // Where the reading stands, to come back to after looking further on.
  std::size_t position() const { return current_; }
  void MoveTo(std::size_t position) { current_ = position; }

  void BindText(int, std::string_view) override {}
  void BindDouble(int, double) override {}
  void BindInt(int, std::int64_t) override {}
  void BindNull(int) override {}
  bool Step() override;
  const Status& status() const override { return status_; }
  int ColumnCount() const override { return current_ < rows_ ? columns_ : 0; }
  bool IsNull(int col) const override;
  std::string_view ColumnText(int col) const override;
  std::string_view ColumnName(int col) const override;
  ColumnValue ReadColumn(int col) const override;
  // The mark of the result it was copied from: it has that result's columns.
  std::uint64_t ColumnsMark() const override { return mark_; }
  // Back before the first row.
  void Reset() override { current_ = kBeforeFirst; }

 private:
  static constexpr std::size_t kBeforeFirst = static_cast<std::size_t>(-1);
  static constexpr std::uint32_t kNull = static_cast<std::uint32_t>(-1);
  // Set in a cell's length when the double it was read as comes first in
  // the bytes, before its text.
  static constexpr std::uint32_t kNumber = std::uint32_t{1} << 31;

  struct Cell {
    std::uint32_t offset;
    std::uint32_t length;  // the text's, kNumber added; kNull for NULL
  };
  const Cell* CellAt(int col) const;

  std::vector<std::string> names_;  // the columns' names, from the first row
  std::string bytes_;               // every copied value, one after another
  std::vector<Cell> cells_;         // rows_ * columns_, row by row
  int columns_ = 0;
  std::uint64_t mark_ = 0;
  std::size_t rows_ = 0;
  std::size_t current_ = kBeforeFirst;
  Status status_;
};

}  // namespace eoc::platform

/*
 * Packs result rows into one byte string and a flat array of cells that point into it. Append
 * writes to both, Step moves the cursor, and IsNull, ColumnText and ReadColumn go through CellAt,
 * so with no current row they answer as for NULL. Text handed out is a view into the byte string,
 * so a later Append or Clear can invalidate it.
 */
#include "platform/dictionary/copied_rows.h"

#include <cstring>

namespace eoc::platform {

void CopiedRows::Append(const Statement& from) {
  const int n = from.ColumnCount();
  if (rows_ == 0) {
    columns_ = n;
    mark_ = from.ColumnsMark();
    names_.clear();
    for (int col = 0; col < n; ++col) names_.emplace_back(from.ColumnName(col));
  }
  // The first row fixes the width: a later, narrower row is filled up with NULL and a wider one
  // cut, which keeps the cells a full grid for CellAt.
  for (int col = 0; col < columns_; ++col) {
    const ColumnValue cell = col < n ? from.ReadColumn(col) : ColumnValue{};
    if (cell.kind == ColumnValue::Kind::kNull) {
      cells_.push_back({0, kNull});
      continue;
    }
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    std::uint32_t flag = 0;
    std::string_view text = cell.text;
    // A number 7 takes nine bytes, the double's eight and then "7", and its cell's length is 1
    // with kNumber set.
    if (cell.kind == ColumnValue::Kind::kNumber) {
      flag = kNumber;
      bytes_.append(reinterpret_cast<const char*>(&cell.number), sizeof cell.number);
      text = from.ColumnText(col);
    }
    cells_.push_back({offset, static_cast<std::uint32_t>(text.size()) | flag});
    bytes_.append(text);
  }
  ++rows_;
}

void CopiedRows::Clear() {
  bytes_.clear();
  cells_.clear();
  columns_ = 0;
  mark_ = 0;
  rows_ = 0;
  current_ = kBeforeFirst;
}

bool CopiedRows::Step() {
  // kBeforeFirst is the largest size_t, so it needs its own branch; past the last row the cursor
  // stays at rows_.
  if (current_ == kBeforeFirst) {
    current_ = 0;
  } else if (current_ < rows_) {
    ++current_;
  }
  return current_ < rows_;
}

const CopiedRows::Cell* CopiedRows::CellAt(int col) const {
  if (current_ >= rows_ || col < 0 || col >= columns_) return nullptr;
  // With 3 columns, row 2 and column 1 (both from 0) give cell 7.
  return &cells_[current_ * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col)];
}

bool CopiedRows::IsNull(int col) const {
  const Cell* c = CellAt(col);
  return c == nullptr || c->length == kNull;
}

std::string_view CopiedRows::ColumnName(int col) const {
  if (col < 0 || col >= static_cast<int>(names_.size())) return {};
  return names_[static_cast<std::size_t>(col)];
}

std::string_view CopiedRows::ColumnText(int col) const {
  const Cell* c = CellAt(col);
  // kNull has every bit set, kNumber's too, so it must be ruled out before the flag is looked at.
  if (c == nullptr || c->length == kNull) return {};
  const std::size_t skip = (c->length & kNumber) != 0 ? sizeof(double) : 0;
  return std::string_view(bytes_).substr(c->offset + skip, c->length & ~kNumber);
}

Statement::ColumnValue CopiedRows::ReadColumn(int col) const {
  const Cell* c = CellAt(col);
  if (c == nullptr || c->length == kNull) return {};
  if ((c->length & kNumber) == 0) return {ColumnValue::Kind::kText, 0, ColumnText(col)};
  double number = 0;
  // Copied out bytewise because the offset follows texts of any length and need not be aligned for
  // a double.
  std::memcpy(&number, bytes_.data() + c->offset, sizeof number);
  return {ColumnValue::Kind::kNumber, number, {}};
}

}  // namespace eoc::platform

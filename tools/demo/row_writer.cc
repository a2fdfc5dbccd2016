/*
 * Turns values set by field name into rows, batches them per table and sends them through prepared
 * inserts. A Row keeps one value per declared field in declaration order, the same order
 * InsertText gives the columns and Bind the parameters. RowWriter::Add opens a transaction when
 * none is open and hands the row to its table's TableInserts, which sends at 64 rows; once the
 * count over all tables reaches 5000, everything pending is sent and committed. A database error
 * can therefore surface on a later Add than the row that caused it, and Finish must be called for
 * the remainder.
 */
#include "tools/demo/row_writer.h"

#include <cstdio>
#include <cstdlib>

namespace eoc::demo {
namespace {

using platform::Status;

// Rows per multi-row insert, and per transaction.
constexpr std::size_t kRowsPerStatement = 64;
constexpr long kRowsPerTransaction = 5000;

// A kText size counts one more than the characters its column takes: size 21 allows 20. Other
// kinds use the size as it is.
std::size_t WidthOf(const host::FieldDecl& f) {
  return f.kind == host::ValueKind::kText ? f.size - 1 : f.size;
}

// Two fields and two rows give "INSERT INTO T (A, B) VALUES (?, ?), (?, ?)".
std::string InsertText(const host::TableDecl& t, std::size_t rows) {
  std::string columns, one = "(";
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (i) {
      columns += ", ";
      one += ", ";
    }
    columns += t.fields[i].name;
    one += "?";
  }
  one += ")";
  std::string sql = "INSERT INTO " + std::string(t.label) + " (" + columns + ") VALUES ";
  for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
  return sql;
}

}  // namespace

// Counts code points by skipping continuation bytes (10xxxxxx), so no character is split: "ñandú"
// cut to 2 is "ña", three bytes. The result is a view into the argument and must not outlive it.
std::string_view CutCharacters(std::string_view utf8, std::size_t chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < utf8.size() && n < chars; ++n) {
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return utf8.substr(0, at);
}

Row::Row(const host::TableDecl& table) : table_(&table), values_(table.fields.size()) {}

std::size_t Row::IndexOf(std::string_view field) const {
  for (std::size_t i = 0; i < table_->fields.size(); ++i) {
    if (field == table_->fields[i].name) return i;
  }
  std::fprintf(stderr, "demo: table %s has no field %.*s\n", table_->label,
               static_cast<int>(field.size()), field.data());
  std::abort();
}

Row& Row::Text(std::string_view field, std::string_view utf8) {
  const std::size_t i = IndexOf(field);
  values_[i].kind = Value::kText;
  values_[i].text = CutCharacters(utf8, WidthOf(table_->fields[i]));
  return *this;
}

// The row keeps only a view of `more`, so the word list must outlive it.
Row& Row::Prose(std::string_view field, std::string_view utf8, std::span<const char* const> more) {
  Text(field, utf8);
  values_[IndexOf(field)].more = more;
  return *this;
}

// The words follow in turn from a place the text itself picks, so the same
// rows come out for the same seed.
void Row::FillProse() {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    Value& v = values_[i];
    // Skipping an empty word list also keeps the modulo below from dividing by zero.
    if (v.kind != Value::kText || v.more.empty()) continue;
    const std::size_t width = WidthOf(table_->fields[i]);
    std::size_t at = v.text.size() % v.more.size();
    // Runs until the text is longer than the width, when cutting first shortens it; the cut below
    // then trims the excess, perhaps within a word.
    while (CutCharacters(v.text, width).size() == v.text.size()) {
      if (!v.text.empty()) v.text += ' ';
      v.text += v.more[at++ % v.more.size()];
    }
    v.text = CutCharacters(v.text, width);
    while (!v.text.empty() && v.text.back() == ' ') v.text.pop_back();
  }
}

Row& Row::Number(std::string_view field, double value) {
  Value& v = values_[IndexOf(field)];
  v.kind = Value::kNumber;
  v.number = value;
  return *this;
}

Row& Row::Date(std::string_view field, std::string_view iso) {
  Value& v = values_[IndexOf(field)];
  v.kind = iso.empty() ? Value::kEmpty : Value::kDate;
  v.text = iso;
  return *this;
}

// Values convert by column kind: numbers lose their fraction in integer and byte columns, and
// unset fields become empty text, zero or null.
void Row::Bind(platform::Statement& st, int first) const {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const int at = first + static_cast<int>(i);
    const Value& v = values_[i];
    const host::ValueKind kind = table_->fields[i].kind;
    const bool text = kind == host::ValueKind::kText || kind == host::ValueKind::kFixed;
    const bool whole = kind == host::ValueKind::kInteger || kind == host::ValueKind::kByte;
    switch (v.kind) {
      case Value::kText:
      case Value::kDate:
        st.BindText(at, v.text);
        break;
      case Value::kNumber:
        if (whole) {
          st.BindInt(at, static_cast<std::int64_t>(v.number));
        } else {
          st.BindDouble(at, v.number);
        }
        break;
      case Value::kEmpty:
        if (text) {
          st.BindText(at, "");
        } else if (whole || kind == host::ValueKind::kFloat) {
          st.BindInt(at, 0);
        } else {
          st.BindNull(at);  // no date, no time
        }
        break;
    }
  }
}

// The pending rows of one table and its two prepared inserts (a full batch
// and a single row).
class RowWriter::TableInserts {
 public:
  TableInserts(platform::Connection& db, const host::TableDecl& t) : db_(db), table_(t) {}
  const host::TableDecl& table() const { return table_; }

  Status Add(const Row& row) {
    pending_.push_back(row);
    if (pending_.size() < kRowsPerStatement) return Status::Ok();
    return Flush();
  }

  Status Flush() {
    // Add flushes at 64, so a smaller count is a remainder and goes row by row through the
    // single-row insert.
    if (pending_.size() == kRowsPerStatement) {
      if (Status s = Send(batch_, kRowsPerStatement, 0); !s.ok()) return s;
    } else {
      for (std::size_t r = 0; r < pending_.size(); ++r) {
        if (Status s = Send(single_, 1, r); !s.ok()) return s;
      }
    }
    pending_.clear();
    return Status::Ok();
  }

 private:
  // Each statement is prepared on first use and kept for later batches.
  Status Send(std::unique_ptr<platform::Statement>& st, std::size_t rows, std::size_t from) {
    if (!st) {
      if (Status s = db_.Prepare(InsertText(table_, rows), st); !s.ok()) {
        return Status::Database(std::string(table_.label) + ": " + s.message());
      }
    }
    const int per_row = static_cast<int>(table_.fields.size());
    for (std::size_t r = 0; r < rows; ++r) {
      // Parameters count from 1 across the whole statement: with 10 fields, the second row starts
      // at 11.
      pending_[from + r].Bind(*st, 1 + static_cast<int>(r) * per_row);
    }
    st->Step();
    Status s = st->status();
    st->Reset();
    if (!s.ok()) return Status::Database(std::string(table_.label) + ": " + s.message());
    return Status::Ok();
  }

  platform::Connection& db_;
  const host::TableDecl& table_;
  std::vector<Row> pending_;
  std::unique_ptr<platform::Statement> batch_, single_;
};

RowWriter::RowWriter(platform::Connection& db, bool fill_prose)
    : db_(db), fill_prose_(fill_prose) {}
// Defined here because destroying the unique_ptrs needs the complete TableInserts. It neither
// sends nor commits pending rows.
RowWriter::~RowWriter() = default;

// Tables are matched by the declaration's address, so callers must pass the same object each time,
// and it must outlive the writer.
RowWriter::TableInserts& RowWriter::For(const host::TableDecl& table) {
  for (auto& t : tables_) {
    if (&t->table() == &table) return *t;
  }
  tables_.push_back(std::make_unique<TableInserts>(db_, table));
  return *tables_.back();
}

Status RowWriter::Add(const Row& row) {
  if (!in_transaction_) {
    if (Status s = db_.Begin(); !s.ok()) return s;
    in_transaction_ = true;
  }
  if (fill_prose_) {
    Row full = row;
    full.FillProse();
    if (Status s = For(row.table()).Add(full); !s.ok()) return s;
  } else if (Status s = For(row.table()).Add(row); !s.ok()) {
    return s;
  }
  ++rows_;
  if (++rows_in_transaction_ < kRowsPerTransaction) return Status::Ok();
  return FlushAll();
}

// Sends before committing, so the pending rows belong to the transaction. With none open it
// returns without a commit.
Status RowWriter::FlushAll() {
  for (auto& t : tables_) {
    if (Status s = t->Flush(); !s.ok()) return s;
  }
  rows_in_transaction_ = 0;
  if (!in_transaction_) return Status::Ok();
  in_transaction_ = false;
  return db_.Commit();
}

Status RowWriter::Finish() { return FlushAll(); }

}  // namespace eoc::demo

// A plain database connection: the one driver interface over SQLite and
// PostgreSQL, used by the dictionary's tables, the settings, the schema and
// the demo-data generator. Texts cross this interface in UTF-8; the
// dictionary converts to and from the buffers' Windows-1252.
#pragma once

#include "eoc/export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/host.h"
#include "eoc/status.h"
#include "eoc/table_decl.h"

namespace eoc::platform {

// A prepared statement, or a streamed result. Placeholders are written "?"
// for both dialects.
class EOC_API Statement {
 public:
  virtual ~Statement() = default;
  virtual void BindText(int index, std::string_view utf8) = 0;  // index from 1
  virtual void BindDouble(int index, double v) = 0;
  virtual void BindInt(int index, std::int64_t v) = 0;
  virtual void BindNull(int index) = 0;
  // Runs (on the first call) and moves to the next row: true when a row is
  // there. False at the end or on failure (then status() says why).
  virtual bool Step() = 0;
  virtual const Status& status() const = 0;
  virtual int ColumnCount() const = 0;
  virtual bool IsNull(int col) const = 0;                  // col from 0
  virtual std::string_view ColumnText(int col) const = 0;  // UTF-8 text form
  // The column's name as the database reports it (PostgreSQL folds
  // unquoted names to lower case). Valid while a row is there.
  virtual std::string_view ColumnName(int col) const = 0;

  // A mark of the result's columns: two statements with the same nonzero
  // mark have the same columns by name and place, so a reader that mapped
  // one need not compare the other's names. 0 where the driver cannot say.
  virtual std::uint64_t ColumnsMark() const { return 0; }

  // The database's type of the current row's column (SQLite: the value's
  // storage class; PostgreSQL: the column's type number); empty where the
  // rows carry none.
  virtual std::string ColumnType(int) const { return {}; }
  // The column read once, as a record's field is filled from it: NULL, a
  // number the driver holds as one (SQLite's integers and reals, whose text
  // form ColumnText still gives), or its text. Rows that carry texts only
  // give the text.
  struct ColumnValue {
    enum class Kind { kNull, kNumber, kText };
    Kind kind = Kind::kNull;
    double number = 0;
    std::string_view text;
  };
  virtual ColumnValue ReadColumn(int col) const {
    if (IsNull(col)) return {};
    return {ColumnValue::Kind::kText, 0, ColumnText(col)};
  }
  // Ends the current result (the rest is not read) so the statement can be
  // bound and run again.
  virtual void Reset() = 0;
};

class EOC_API Connection {
 public:
  virtual ~Connection() = default;
  // "sqlite:PATH" or a PostgreSQL URI.
  static Status Open(std::string_view url, std::unique_ptr<Connection>& out);
  virtual Dialect dialect() const = 0;
  // Runs statements that return no rows (several separated by ";" allowed).
  virtual Status Execute(std::string_view sql) = 0;
  // Prepares a statement with "?" placeholders.
  virtual Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) = 0;
  // Streams the rows of a statement text, one row at a time. The rows are
  // those of the text as sent; the drivers prepare each shape of text once
  // and bind its literals (platform/sql/statement_shape.h).
  virtual Status Query(std::string_view sql, std::unique_ptr<Statement>& out) = 0;
  virtual Status Begin() = 0;
  virtual Status Commit() = 0;
  // From here until EndReadSnapshot every read on this connection sees the
  // database as it was at the start, whatever other connections change
  // meanwhile: one transaction (PostgreSQL: REPEATABLE READ), whose writes
  // (a setting made on first use) are kept at its end. On PostgreSQL a
  // statement refused inside it ends it; the next statement begins another,
  // as of its own moment.
  virtual Status BeginReadSnapshot() { return Status::Ok(); }
  virtual Status EndReadSnapshot() { return Status::Ok(); }
  // Whether a refused statement here would end the snapshot (PostgreSQL's
  // is open): a write that may be refused goes inside a savepoint.
  virtual bool InReadSnapshot() const { return false; }
  // True once the link to the server is known to be lost (a server that
  // restarted or went away): nothing sent on it can succeed any more.
  virtual bool Broken() const { return false; }

  // Sends statement texts ahead, all at once, to run in this order before
  // anything else on this connection: out[i] then reads the rows of
  // texts[i] as Query's statement would. The statements must be read in
  // order, each finished (read to its end, Reset or destroyed) before the
  // next is stepped. A statement the server skipped (one before it was
  // refused) is sent again on its own when read, and traced as a statement
  // of the run, where `again` is kAgain; with kNotAgain it reads as failed
  // (reads made ahead that the run never asked for). False, with nothing
  // sent, where the driver sends one statement at a time.
  enum class Skipped { kAgain, kNotAgain };
  virtual bool SendAll(const std::vector<std::string>&, std::vector<std::unique_ptr<Statement>>&,
                       Skipped) {
    return false;
  }
};

// Creates a table for each of `tables` (columns in field order, one index
// per key) and the settings table. Refuses a database that already holds
// tables.
// Any thread, on a connection of its own.
EOC_API Status CreateSchema(Connection& db, std::span<const host::TableDecl* const> tables);
// The tables the database holds (in PostgreSQL, in the current schema).
// Any thread, on a connection of its own.
EOC_API Status CountTables(Connection& db, long& count);

}  // namespace eoc::platform

// The SQLite driver: one sqlite3 handle per connection; every statement
// streams its rows with sqlite3_step, and several statements may be open on
// one connection at once.
#include <sqlite3.h>

#include <charconv>
#include <vector>

#include "platform/sql/connection.h"
#include "platform/sql/drivers.h"

namespace eoc::platform {
namespace {

constexpr int kBusyTimeoutMs = 5000;

class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(sqlite3_stmt* s) : stmt_(s), cells_(sqlite3_column_count(s)) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void BindText(int i, std::string_view v) override {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void BindDouble(int i, double v) override { sqlite3_bind_double(stmt_, i, v); }
  void BindInt(int i, std::int64_t v) override { sqlite3_bind_int64(stmt_, i, v); }
  void BindNull(int i) override { sqlite3_bind_null(stmt_, i); }

  bool Step() override {
    if (done_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) status_ = Status::Error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return false;
  }
  const Status& status() const override { return status_; }
  int ColumnCount() const override { return static_cast<int>(cells_.size()); }
  bool IsNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

  std::string_view ColumnText(int col) const override {
    if (sqlite3_column_type(stmt_, col) == SQLITE_FLOAT) {
      // sqlite3's own text form keeps only 15 digits; write the shortest
      // form that reads back as the same double.
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt_, col));
      cells_[static_cast<std::size_t>(col)].assign(buf, r.ptr);
      return cells_[static_cast<std::size_t>(col)];
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (p == nullptr) return {};
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
  }

  std::string_view ColumnName(int col) const override {
    const char* name = sqlite3_column_name(stmt_, col);
    return name ? std::string_view(name) : std::string_view();
  }

  void Reset() override {
    sqlite3_reset(stmt_);
    done_ = false;
    status_ = Status::Ok();
  }

 private:
  sqlite3_stmt* stmt_;
  mutable std::vector<std::string> cells_;
  bool done_ = false;
  Status status_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  Dialect dialect() const override { return Dialect::kSqlite; }

  Status Execute(std::string_view sql) override {
    const std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      Status s = Status::Error(err ? err : sqlite3_errmsg(db_));
      sqlite3_free(err);
      return s;
    }
    return Status::Ok();
  }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) override {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr) !=
        SQLITE_OK) {
      return Status::Error(sqlite3_errmsg(db_));
    }
    if (s == nullptr) return Status::Error("la instrucción está vacía");
    out = std::make_unique<SqliteStatement>(s);
    return Status::Ok();
  }

  Status Query(std::string_view sql, std::unique_ptr<Statement>& out) override {
    return Prepare(sql, out);
  }
  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }

 private:
  sqlite3* db_;
};

}  // namespace

// Runs on several threads share nothing in SQLite but its global state: with
// memory statistics on, every allocation of every connection takes one
// process-wide mutex. They are switched off before the library starts.
void ConfigureSqliteOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
    return true;
  }();
  (void)configured;
}

Status OpenSqlite(const std::string& path, bool create, std::unique_ptr<Connection>& out) {
  ConfigureSqliteOnce();
  sqlite3* db = nullptr;
  // A connection belongs to one thread, so it needs no mutex of its own.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    Status s = Status::Error("no se pudo abrir la base de datos SQLite " + path + ": " +
                             (db ? sqlite3_errmsg(db) : "sin memoria"));
    sqlite3_close_v2(db);
    return s;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  out = std::make_unique<SqliteConnection>(db);
  return Status::Ok();
}

}  // namespace eoc::platform

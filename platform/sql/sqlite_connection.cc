// The SQLite driver: one sqlite3 handle per connection; every statement
// streams its rows with sqlite3_step, and several statements may be open on
// one connection at once. A statement text is run through the prepared
// statement of its shape, its literals bound, so that parsing and planning
// happen once per shape and connection.
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "eoc/host_api/connection.h"
#include "platform/files/regular_file.h"
#include "platform/files/system_error.h"
#include "platform/sql/drivers.h"
#include "platform/sql/key_order.h"
#include "platform/sql/statement_shape.h"

namespace eoc::platform {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The prepared statement of one shape, kept by its connection and lent to
// one result at a time. A shape that does not prepare keeps no statement:
// its texts are prepared as they are.
// Numbers the prepared shapes of the process, never twice.
std::atomic<std::uint64_t> g_shape_serials{0};

struct PreparedShape {
  sqlite3_stmt* stmt = nullptr;
  bool lent = false;
  // The texts bound to stmt, held here (SQLite reads them in place) until
  // the shape's next use binds its own.
  std::vector<std::string> texts;
  const std::uint64_t serial = ++g_shape_serials;
  ~PreparedShape() { sqlite3_finalize(stmt); }
};

class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(sqlite3_stmt* s) : stmt_(s), columns_(sqlite3_column_count(s)) {}
  // Runs the lent statement of a shape, its literals bound; hands it back
  // reset when done.
  explicit SqliteStatement(std::shared_ptr<PreparedShape> shape) : SqliteStatement(shape->stmt) {
    shape_ = std::move(shape);
    shape_->lent = true;
  }
  ~SqliteStatement() override {
    if (!shape_) {
      sqlite3_finalize(stmt_);
      return;
    }
    // The bindings stay: the next text of the shape binds every literal
    // again, and SQLite reuses their storage.
    sqlite3_reset(stmt_);
    shape_->lent = false;
  }

  std::string ColumnType(int col) const override {
    switch (sqlite3_column_type(stmt_, col)) {
      case SQLITE_INTEGER:
        return "integer";
      case SQLITE_FLOAT:
        return "real";
      case SQLITE_TEXT:
        return "text";
      case SQLITE_BLOB:
        return "blob";
      default:
        return "null";
    }
  }

  // A shape's columns stay while SQLite keeps its statement as prepared;
  // a change of the schema prepares it again, and then counts once more.
  std::uint64_t ColumnsMark() const override {
    if (!shape_) return 0;
    const auto reprepared =
        static_cast<std::uint64_t>(sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0));
    return (shape_->serial << 24) | (reprepared & 0xFFFFFF);
  }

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
    if (rc != SQLITE_DONE) status_ = Status::Database(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return false;
  }
  const Status& status() const override { return status_; }
  int ColumnCount() const override { return columns_; }
  bool IsNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

  std::string_view ColumnText(int col) const override {
    if (sqlite3_column_type(stmt_, col) == SQLITE_FLOAT) {
      // sqlite3's own text form keeps only 15 digits; write the shortest
      // form that reads back as the same double.
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt_, col));
      // Made on the first real read as text: most results fill numbers
      // from ReadColumn and never need these.
      if (cells_.empty()) cells_.resize(static_cast<std::size_t>(ColumnCount()));
      cells_[static_cast<std::size_t>(col)].assign(buf, r.ptr);
      return cells_[static_cast<std::size_t>(col)];
    }
    return RawText(col);
  }

  // Through the column's value, looked up once: each sqlite3_column_ call
  // looks the column up again. The connection is this thread's alone, so
  // the value needs no protection.
  ColumnValue ReadColumn(int col) const override {
    sqlite3_value* v = sqlite3_column_value(stmt_, col);
    switch (sqlite3_value_type(v)) {
      case SQLITE_NULL:
        return {};
      case SQLITE_INTEGER:
        return {ColumnValue::Kind::kNumber, static_cast<double>(sqlite3_value_int64(v)), {}};
      case SQLITE_FLOAT:
        return {ColumnValue::Kind::kNumber, sqlite3_value_double(v), {}};
      default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (p == nullptr) return {ColumnValue::Kind::kText, 0, {}};
        return {ColumnValue::Kind::kText, 0,
                std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)))};
      }
    }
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
  // SQLite's text of the column (a blob's bytes as they are).
  std::string_view RawText(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (p == nullptr) return {};
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
  }

  sqlite3_stmt* stmt_;
  int columns_;
  std::shared_ptr<PreparedShape> shape_;    // set when stmt_ is a shape's, lent
  mutable std::vector<std::string> cells_;  // the text forms of real values, per column
  bool done_ = false;
  Status status_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    shapes_.clear();  // a shape still lent is finalized by its result
    sqlite3_close_v2(db_);
  }

  Dialect dialect() const override { return Dialect::kSqlite; }

  Status Execute(std::string_view sql) override {
    const std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      Status s = Status::Database(err ? err : sqlite3_errmsg(db_));
      sqlite3_free(err);
      return s;
    }
    return Status::Ok();
  }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) override {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr) !=
        SQLITE_OK) {
      return Status::Database(sqlite3_errmsg(db_));
    }
    if (s == nullptr) return Status::Database("la instrucción está vacía");
    out = std::make_unique<SqliteStatement>(s);
    return Status::Ok();
  }

  Status Query(std::string_view sql, std::unique_ptr<Statement>& out) override {
    if (SplitStatement(sql, shape_)) {
      AppendKeyOrder(shape_.text);
      if (std::shared_ptr<PreparedShape> p = Shape(); p && p->stmt && !p->lent && Bind(*p)) {
        out = std::make_unique<SqliteStatement>(std::move(p));
        return Status::Ok();
      }
    }
    return Prepare(sql, out);
  }
  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }
  // A deferred transaction takes its snapshot at its first read, which is
  // made at once. In WAL mode other connections write meanwhile; in the
  // other journal modes they wait for its end. A write on this connection
  // inside it (a setting made on first use) is kept at its end.
  Status BeginReadSnapshot() override {
    if (Status s = Execute("BEGIN DEFERRED"); !s.ok()) return s;
    Status s = Execute("SELECT COUNT(*) FROM sqlite_schema");
    if (!s.ok()) Execute("ROLLBACK").IgnoreFailure();
    return s;
  }
  Status EndReadSnapshot() override {
    if (sqlite3_get_autocommit(db_)) return Status::Ok();
    return Execute("COMMIT");
  }

 private:
  using Shapes = std::unordered_map<std::string, std::shared_ptr<PreparedShape>>;

  // The prepared statement of shape_.text, prepared on first use; null when
  // the cache is full.
  std::shared_ptr<PreparedShape> Shape() {
    // A text and an integer bind differently, so the kinds of the literals
    // are part of the shape.
    kinds_.clear();
    for (const Literal& l : shape_.literals) kinds_ += l.kind == Literal::Kind::kText ? 't' : 'n';
    // A run goes round a few shapes over and over: those used last are
    // compared first, without hashing the text.
    for (const Shapes::value_type* e : recent_) {
      if (e && IsKey(e->first)) return e->second;
    }
    key_ = shape_.text;
    key_ += '\0';
    key_ += kinds_;
    auto it = shapes_.find(key_);
    if (it != shapes_.end()) return Recent(*it);
    if (shapes_.size() >= kMaxPreparedShapes) return nullptr;
    auto p = std::make_shared<PreparedShape>();
    const int rc = sqlite3_prepare_v2(db_, shape_.text.c_str(),
                                      static_cast<int>(shape_.text.size()), &p->stmt, nullptr);
    // Only a shape that cannot be a statement is remembered as such; a busy
    // or short-of-memory moment is tried again next time.
    if (rc != SQLITE_OK && rc != SQLITE_ERROR) return nullptr;
    if (rc != SQLITE_OK) {
      sqlite3_finalize(p->stmt);
      p->stmt = nullptr;
    }
    return Recent(*shapes_.emplace(key_, std::move(p)).first);
  }

  // Whether `key` is that of shape_.text and kinds_, without making it.
  bool IsKey(const std::string& key) const {
    const std::size_t n = shape_.text.size();
    return key.size() == n + 1 + kinds_.size() && key.compare(0, n, shape_.text) == 0 &&
           key.compare(n + 1, std::string::npos, kinds_) == 0;
  }

  // Keeps `e` among the shapes compared first, in place of the oldest.
  const std::shared_ptr<PreparedShape>& Recent(const Shapes::value_type& e) {
    recent_[next_recent_] = &e;
    next_recent_ = (next_recent_ + 1) % recent_.size();
    return e.second;
  }

  // Binds the literals as SQLite would read them in the text: a quoted text
  // as text, an integer as an integer. A number SQLite reads as a real is
  // not bound (its text goes as it is), so no digit can read otherwise.
  bool Bind(PreparedShape& shape) {
    sqlite3_stmt* stmt = shape.stmt;
    if (shape.texts.size() < shape_.literals.size()) shape.texts.resize(shape_.literals.size());
    int i = 0;
    for (const Literal& l : shape_.literals) {
      ++i;
      long long v = 0;
      if (l.kind == Literal::Kind::kText) {
        // The shape's own copy, which stays while the statement runs (the
        // next text's split reuses shape_); never a null pointer, which
        // would bind NULL, not an empty text.
        std::string& text = shape.texts[static_cast<std::size_t>(i - 1)];
        text = l.value;
        sqlite3_bind_text(stmt, i, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
      } else if (AsInt64(l, v)) {
        sqlite3_bind_int64(stmt, i, v);
      } else {
        sqlite3_clear_bindings(stmt);
        return false;
      }
    }
    return true;
  }

  sqlite3* db_;
  StatementShape shape_;  // of the last text, reused to spare allocations
  std::string kinds_;     // of shape_'s literals, 't' or 'n' each
  std::string key_;       // shape_ and kinds_
  Shapes shapes_;
  // Entries of shapes_ (which keeps them in place), those used last.
  std::array<const Shapes::value_type*, 8> recent_{};
  std::size_t next_recent_ = 0;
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

namespace {

// What `path` is, before SQLite opens it: SQLite would open a FIFO or a
// device named as the database and wait on its first read. A missing file is
// made only when `create`.
Status CheckDatabaseFile(const std::string& path, bool create) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && create) return Status::Ok();
    if (errno == ENOENT)
      return Status::InvalidInput("no existe el archivo de base de datos " + path);
    return SystemError("no se pudo abrir la base de datos SQLite " + path, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    return Status::InvalidInput(path + " " + FileKind(st.st_mode) +
                                ", no un archivo de base de datos SQLite");
  }
  return Status::Ok();
}

}  // namespace

Status OpenSqlite(const std::string& path, bool create, std::unique_ptr<Connection>& out) {
  if (Status s = CheckDatabaseFile(path, create); !s.ok()) return s;
  ConfigureSqliteOnce();
  sqlite3* db = nullptr;
  // A connection belongs to one thread, so it needs no mutex of its own.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    Status s = Status::Database("no se pudo abrir la base de datos SQLite " + path + ": " +
                                (db ? sqlite3_errmsg(db) : "sin memoria"));
    sqlite3_close_v2(db);
    return s;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  out = std::make_unique<SqliteConnection>(db);
  return Status::Ok();
}

}  // namespace eoc::platform

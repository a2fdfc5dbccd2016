// The PostgreSQL driver (libpq). Every statement streams in single-row
// mode: one row is held at a time, so a connection carries one open row
// sequence; the dictionary reads short results whole and gives each longer
// open sequence its own connection.
#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/sql/connection.h"
#include "platform/sql/drivers.h"

namespace eoc::platform {
namespace {

// Rows read away before a cancel is sent for the rest of an abandoned result.
constexpr int kRowsBeforeCancel = 64;

std::string ErrorOf(PGconn* conn) {
  std::string m = PQerrorMessage(conn);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m.empty() ? "error de PostgreSQL" : m;
}

std::string ErrorOf(const PGresult* r) {
  std::string m = PQresultErrorMessage(r);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m.empty() ? "error de PostgreSQL" : m;
}

// "?" placeholders become $1, $2, ...; quoted texts and names are left alone.
std::string NumberPlaceholders(std::string_view sql, int& count) {
  std::string out;
  count = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$' + std::to_string(++count);
    } else {
      out += c;
    }
  }
  return out;
}

class PgStatement final : public Statement {
 public:
  // A prepared statement (name set) or a plain query text.
  PgStatement(PGconn* conn, std::string name, std::string sql, int params)
      : conn_(conn), name_(std::move(name)), sql_(std::move(sql)), values_(params) {}
  ~PgStatement() override {
    Reset();
    if (!name_.empty()) {
      PGresult* r = PQexec(conn_, ("DEALLOCATE " + name_).c_str());
      PQclear(r);
    }
  }

  void BindText(int i, std::string_view v) override { Set(i, std::string(v)); }
  void BindDouble(int i, double v) override {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    Set(i, std::string(buf, r.ptr));
  }
  void BindInt(int i, std::int64_t v) override { Set(i, std::to_string(v)); }
  void BindNull(int i) override {
    if (i >= 1 && i <= static_cast<int>(values_.size())) values_[i - 1].reset();
  }

  bool Step() override {
    ClearRow();
    if (!started_ && !Send()) return false;
    if (done_) return false;
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) {
      done_ = true;
      return false;
    }
    switch (PQresultStatus(r)) {
      case PGRES_SINGLE_TUPLE:
        row_ = r;
        return true;
      case PGRES_TUPLES_OK:
      case PGRES_COMMAND_OK:
      case PGRES_EMPTY_QUERY:
        break;
      default:
        status_ = Status::Error(ErrorOf(r));
        break;
    }
    PQclear(r);
    Drain(false);
    done_ = true;
    return false;
  }

  const Status& status() const override { return status_; }
  int ColumnCount() const override { return row_ ? PQnfields(row_) : 0; }
  bool IsNull(int col) const override { return !row_ || PQgetisnull(row_, 0, col); }
  std::string_view ColumnText(int col) const override {
    if (!row_ || col < 0 || col >= PQnfields(row_)) return {};
    return std::string_view(PQgetvalue(row_, 0, col),
                            static_cast<std::size_t>(PQgetlength(row_, 0, col)));
  }

  std::string_view ColumnName(int col) const override {
    const char* name = row_ ? PQfname(row_, col) : nullptr;
    return name ? std::string_view(name) : std::string_view();
  }

  void Reset() override {
    ClearRow();
    if (started_ && !done_) Drain(true);
    started_ = done_ = false;
    status_ = Status::Ok();
  }

 private:
  void Set(int i, std::string v) {
    if (i >= 1 && i <= static_cast<int>(values_.size())) values_[i - 1] = std::move(v);
  }

  bool Send() {
    std::vector<const char*> params;
    for (const auto& v : values_) params.push_back(v ? v->c_str() : nullptr);
    const int n = static_cast<int>(params.size());
    const int ok = name_.empty()
                       ? PQsendQueryParams(conn_, sql_.c_str(), n, nullptr, params.data(),
                                           nullptr, nullptr, 0)
                       : PQsendQueryPrepared(conn_, name_.c_str(), n, params.data(), nullptr,
                                             nullptr, 0);
    started_ = true;
    if (!ok) {
      status_ = Status::Error(ErrorOf(conn_));
      done_ = true;
      return false;
    }
    PQsetSingleRowMode(conn_);
    return true;
  }

  // Reads away what is left of the result, so the connection is free again.
  // A long rest is cancelled rather than read.
  void Drain(bool may_cancel) {
    int rows = 0;
    while (PGresult* r = PQgetResult(conn_)) {
      PQclear(r);
      if (may_cancel && ++rows == kRowsBeforeCancel) {
        if (PGcancel* c = PQgetCancel(conn_)) {
          char err[256];
          PQcancel(c, err, sizeof err);
          PQfreeCancel(c);
        }
      }
    }
  }

  void ClearRow() {
    if (row_) PQclear(row_);
    row_ = nullptr;
  }

  PGconn* conn_;
  std::string name_;
  std::string sql_;
  std::vector<std::optional<std::string>> values_;
  PGresult* row_ = nullptr;
  bool started_ = false;
  bool done_ = false;
  Status status_;
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::kPostgres; }

  Status Execute(std::string_view sql) override {
    PGresult* r = PQexec(conn_, std::string(sql).c_str());
    const ExecStatusType st = PQresultStatus(r);
    Status s = (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
                   ? Status::Ok()
                   : Status::Error(r ? ErrorOf(r) : ErrorOf(conn_));
    PQclear(r);
    return s;
  }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) override {
    static std::atomic<unsigned long> next_name{0};
    int params = 0;
    const std::string text = NumberPlaceholders(sql, params);
    std::string name = "eoc_" + std::to_string(++next_name);
    PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), params, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    Status s = ok ? Status::Ok() : Status::Error(r ? ErrorOf(r) : ErrorOf(conn_));
    PQclear(r);
    if (!ok) return s;
    out = std::make_unique<PgStatement>(conn_, std::move(name), text, params);
    return Status::Ok();
  }

  Status Query(std::string_view sql, std::unique_ptr<Statement>& out) override {
    out = std::make_unique<PgStatement>(conn_, std::string(), std::string(sql), 0);
    return Status::Ok();
  }

  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }
  bool Broken() const override { return PQstatus(conn_) == CONNECTION_BAD; }

 private:
  PGconn* conn_;
};

}  // namespace

Status OpenPostgres(const std::string& url, std::unique_ptr<Connection>& out) {
  // The URL names server, user and database; the session settings every
  // connection relies on are fixed here. The password, if any, comes from
  // PGPASSWORD or the password file, which libpq reads itself.
  const char* const keys[] = {"dbname", "client_encoding", "options", "application_name",
                              nullptr};
  const char* const values[] = {url.c_str(), "UTF8",
                                "-c standard_conforming_strings=on -c DateStyle=ISO,YMD "
                                "-c extra_float_digits=1",
                                "eoc", nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  if (conn == nullptr) return Status::Error("no se pudo conectar con PostgreSQL: sin memoria");
  if (PQstatus(conn) != CONNECTION_OK) {
    Status s = Status::Error("no se pudo conectar con PostgreSQL: " + ErrorOf(conn));
    PQfinish(conn);
    return s;
  }
  out = std::make_unique<PgConnection>(conn);
  return Status::Ok();
}

}  // namespace eoc::platform

// The PostgreSQL driver (libpq). Every statement streams in single-row
// mode: one row is held at a time, so a connection carries one open row
// sequence; the dictionary reads short results whole and gives each longer
// open sequence its own connection. A statement text is run through the
// prepared statement of its shape, its literals sent as parameters typed as
// the server types them in a text, so parsing and planning happen once per
// shape and connection. Statements sent ahead (SendAll) go in pipeline mode
// with one sync and are read in order, each in single-row mode.
//
// Behind a connection pooler one server connection serves many clients:
// prepared statements are named uniquely for the process and connection, so
// no two clients' names meet. A pooler that hands every transaction
// whichever server connection is free loses a client's prepared statements
// between its statements ("does not exist"): the connection then sends its
// shapes unnamed, each parsed where it runs.
#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/types.h"
#include "platform/sql/database.h"
#include "platform/sql/drivers.h"
#include "platform/sql/key_order.h"
#include "platform/sql/postgres_connect.h"
#include "platform/sql/statement_shape.h"

namespace eoc::platform {
namespace {

// Rows read away before a cancel is sent for the rest of an abandoned result.
constexpr int kRowsBeforeCancel = 64;

// On a fast link most of a wait for an answer is the kernel waking the
// process once the answer is there: before sleeping, a wait looks for the
// answer itself for a short while. Where answers take longer than that (a
// slow link), the next waits sleep at once, and one tries again now and then.
constexpr std::chrono::microseconds kLookForAnswer{300};
constexpr int kWaitsWithoutLooking = 64;
thread_local int t_waits_without_looking = 0;

void LookForAnswer(PGconn* conn) {
  if (PQisBusy(conn) == 0) return;
  if (t_waits_without_looking > 0) {
    --t_waits_without_looking;
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  // PQconsumeInput reads what has come without waiting; 0 on a broken
  // connection, which PQgetResult then reports.
  while (PQconsumeInput(conn) != 0 && PQisBusy(conn) != 0) {
    // A core shared with the server's process is handed to it meanwhile.
    std::this_thread::yield();
    if (std::chrono::steady_clock::now() - start > kLookForAnswer) {
      t_waits_without_looking = kWaitsWithoutLooking;
      return;
    }
  }
}

// A statement of a pipeline the server skipped after an earlier one failed.
constexpr const char* kSkipped =
    "no se ejecut\xC3\xB3: fall\xC3\xB3 una instrucci\xC3\xB3n anterior del mismo env\xC3\xADo";

// "prepared statement ... does not exist".
constexpr std::string_view kUnknownStatement = "26000";

// A name no other process or connection uses for a prepared statement: the
// process's random mark and a number of its own.
std::string UniqueStatementName() {
  static const std::string mark = [] {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    return std::string("eoc_") + hex + "_";
  }();
  static std::atomic<unsigned long> next{0};
  return mark + std::to_string(++next);
}

// A shape as the server is sent it: "$n" in place of the literals, their
// types, and the name it is prepared under (empty: not prepared).
struct PgShape {
  std::string name;
  std::string sql;
  std::vector<Oid> types;
};

// Not read-only: a run makes a setting it finds missing.
constexpr const char* kBeginSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ";

// Inside the snapshot, what is sent ahead and the shapes prepared go under a
// savepoint: a refusal among them then spoils nothing the run reads later.
constexpr const char* kSavepoint = "SAVEPOINT eoc_ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT eoc_ahead";
constexpr const char* kBackToSavepoint =
    "ROLLBACK TO SAVEPOINT eoc_ahead; RELEASE SAVEPOINT eoc_ahead";

// What a connection learned of the server behind it and the state of its
// read snapshot, shared with its statements (which end before it).
struct PgServerSide {
  bool loses_prepared = false;  // a pooler moves the session between servers
  bool in_snapshot = false;     // BeginReadSnapshot until EndReadSnapshot
  // The snapshot's BEGIN is not sent yet: it goes with what is sent next,
  // in the same round trip.
  bool begin_pending = false;
  bool saved = false;  // a savepoint may be open (kSavepoint)

  // Sends the pending BEGIN in pipeline mode; true when it was pending.
  bool SendBegin(PGconn* conn);

  // A refusal ended the snapshot's transaction, in which nothing more runs.
  // Under a savepoint the transaction goes back to it, in the same
  // snapshot; a refused statement of the run's own ends the transaction,
  // and the next statement reads in a new one.
  void Resume(PGconn* conn) {
    if (!in_snapshot || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) return;
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (status != PQTRANS_INERROR) {
      // The savepoint's release at the end of its pipeline ran.
      if (status == PQTRANS_INTRANS) saved = false;
      return;
    }
    if (std::exchange(saved, false)) {
      PQclear(PQexec(conn, kBackToSavepoint));
      if (PQtransactionStatus(conn) == PQTRANS_INTRANS) return;
    }
    PQclear(PQexec(conn, "ROLLBACK"));
    PQclear(PQexec(conn, kBeginSnapshot));
  }
};

// Sends a statement without parameters in pipeline mode.
bool SendCommand(PGconn* conn, const char* sql) {
  return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

bool PgServerSide::SendBegin(PGconn* conn) {
  if (!std::exchange(begin_pending, false)) return false;
  return SendCommand(conn, kBeginSnapshot);
}

// Reads the results of a pipeline up to its sync; the result of its
// `wanted`-th statement (from 0) is handed back, the others cleared.
PGresult* ReadPipeline(PGconn* conn, int wanted) {
  PGresult* kept = nullptr;
  int nulls = 0;  // two in a row: nothing more is coming
  for (int at = 0; PQstatus(conn) == CONNECTION_OK && nulls < 2;) {
    PGresult* r = PQgetResult(conn);
    if (r == nullptr) {
      ++nulls;
      ++at;
      continue;
    }
    nulls = 0;
    const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    if (at == wanted && !kept) {
      kept = r;
    } else {
      PQclear(r);
    }
    if (sync) break;
  }
  return kept;
}

std::string ErrorOf(PGconn* conn) {
  const std::string m(host::TrimRight(PQerrorMessage(conn), "\n "));
  return m.empty() ? "error de PostgreSQL" : m;
}

std::string ErrorOf(const PGresult* r) {
  const std::string m(host::TrimRight(PQresultErrorMessage(r), "\n "));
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

// Statements sent together in pipeline mode, with one sync after them; their
// results are read in order.
struct PgBatch {
  PGconn* conn;
  std::size_t left;    // statements whose result is not finished yet
  bool again;          // a statement the server skipped is sent again on its own
  int leading;         // commands (BEGIN, SAVEPOINT) whose results come first
  bool alone = false;  // one statement with the snapshot's BEGIN: it fails, not sent again
  bool over = false;   // the sync is read and pipeline mode left

  bool SendsAgain() const { return again && !alone; }

  // Before the first statement's result is read.
  void Start() {
    for (; leading > 0; --leading) {
      while (PGresult* r = PQgetResult(conn)) PQclear(r);
    }
  }
  void Finished() {
    if (--left == 0) End();
  }
  // Reads away whatever is still pending (after a refused statement the
  // server skips the rest up to the sync) and leaves pipeline mode.
  void End() {
    if (over) return;
    over = true;
    int nulls = 0;  // two in a row: nothing more is coming
    while (PQstatus(conn) == CONNECTION_OK && nulls < 2) {
      PGresult* r = PQgetResult(conn);
      if (r == nullptr) {
        ++nulls;
        continue;
      }
      nulls = 0;
      const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
    PQexitPipelineMode(conn);
  }
};

class PgStatement final : public Statement {
 public:
  // A prepared statement (name set) or a query text with `params` "$n"
  // placeholders.
  PgStatement(PGconn* conn, PgServerSide* server, std::string name, std::string sql, int params)
      : conn_(conn),
        server_(server),
        name_(std::move(name)),
        sql_(std::move(sql)),
        values_(params) {}
  // A shape (kept by the connection) run with the literals of `text`, by
  // its name when prepared; should the server refuse it before any row,
  // `text` itself is sent, so the refusal reads exactly as the text's would.
  PgStatement(PGconn* conn, PgServerSide* server, const PgShape& shape, const StatementShape& split,
              std::string_view text)
      : conn_(conn),
        server_(server),
        name_(shape.name),
        sql_(text),
        shape_(&shape),
        keeps_name_(false) {
    for (const Literal& l : split.literals) values_.emplace_back(l.value);
  }
  ~PgStatement() override {
    Reset();
    if (!name_.empty() && keeps_name_) {
      PGresult* r = PQexec(conn_, ("DEALLOCATE " + name_).c_str());
      PQclear(r);
    }
  }

  std::string ColumnType(int col) const override {
    return row_ && col >= 0 && col < PQnfields(row_) ? std::to_string(PQftype(row_, col)) : "";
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
    if (!started_ && !batch_ && server_->begin_pending && !SendBegun()) return false;
    if (batch_ && !read_) {
      read_ = true;
      // The pipeline ended before this statement's turn (one before it was
      // refused): it was not run, and goes again now.
      if (batch_->over) return SendAgain(batch_->SendsAgain());
      batch_->Start();
      PQsetSingleRowMode(conn_);
    }
    if (!started_ && !Send()) return false;
    if (done_) return false;
    LookForAnswer(conn_);
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) {
      done_ = true;
      FinishInBatch();
      return false;
    }
    switch (PQresultStatus(r)) {
      case PGRES_SINGLE_TUPLE:
        row_ = r;
        any_row_ = true;
        return true;
      case PGRES_TUPLES_OK:
      case PGRES_COMMAND_OK:
      case PGRES_EMPTY_QUERY:
        break;
      case PGRES_PIPELINE_ABORTED: {
        PQclear(r);
        const bool again = batch_ && batch_->SendsAgain();
        EndBatch();
        return SendAgain(again);
      }
      default: {
        // A read made ahead fails where it stands: sent again on its own,
        // outside its pipeline's savepoint, a refusal would end the snapshot.
        const bool own = !batch_ || batch_->again;
        const bool unknown = !name_.empty() && !any_row_ && IsUnknownStatement(r);
        if (unknown) server_->loses_prepared = true;
        if (own && unknown) {
          PQclear(r);
          Drain(false);
          EndBatch();
          return SendUnnamed();
        }
        if (own && shape_ && !any_row_) {
          PQclear(r);
          Drain(false);
          EndBatch();
          return SendTextInstead();
        }
        status_ = Status::Database(ErrorOf(r));
        PQclear(r);
        Drain(false);
        done_ = true;
        EndBatch();
        return false;
      }
    }
    PQclear(r);
    Drain(false);
    done_ = true;
    FinishInBatch();
    return false;
  }

  // Sends the statement as one of `batch` (pipeline mode is on); its rows
  // are read when its turn comes.
  bool SendInBatch(std::shared_ptr<PgBatch> batch) {
    batch_ = std::move(batch);
    started_ = true;
    return SendQuery();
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
    if (started_ && !done_) {
      if (!batch_) {
        Drain(true);
      } else if (!batch_->over) {
        // Read away in order; a cancel could reach a statement after it.
        if (!read_) {
          batch_->Start();
          PQsetSingleRowMode(conn_);
        }
        Drain(false);
      }
    }
    FinishInBatch();
    started_ = done_ = any_row_ = read_ = false;
    status_ = Status::Ok();
  }

 private:
  void FinishInBatch() {
    if (!batch_) return;
    std::shared_ptr<PgBatch> b = std::move(batch_);
    if (!b->over) b->Finished();
  }
  // After a refusal the server skips the rest of the pipeline: it is read
  // away here, and the statements after this one go again in their turn.
  void EndBatch() {
    if (!batch_) return;
    batch_->End();
    batch_.reset();
  }
  // Sends the statement again on its own, as the trace then says; a read
  // made ahead is not sent again, and reads as skipped.
  bool SendAgain(bool again) {
    batch_.reset();
    if (!again) {
      status_ = Status::Database(kSkipped);
      done_ = true;
      return false;
    }
    started_ = false;
    TraceStatement(sql_);
    TraceWireStatement(sql_);
    return Step();
  }

  static bool IsUnknownStatement(const PGresult* r) {
    const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return code != nullptr && code == kUnknownStatement;
  }

  // The server serving this turn has not got the prepared statement (a
  // pooler moved the session): it goes unnamed, as the connection's
  // statements do from now on.
  bool SendUnnamed() {
    name_.clear();
    keeps_name_ = false;
    started_ = false;
    return Step();
  }

  // The shape's statement was refused: the text goes as it is and its
  // result is read instead.
  bool SendTextInstead() {
    name_.clear();
    shape_ = nullptr;
    values_.clear();
    started_ = false;
    return Step();
  }

  void Set(int i, std::string v) {
    if (i >= 1 && i <= static_cast<int>(values_.size())) values_[i - 1] = std::move(v);
  }

  // The snapshot's BEGIN goes with the statement, in its round trip: the
  // two as a pipeline of one statement.
  bool SendBegun() {
    if (!PQenterPipelineMode(conn_)) {
      server_->begin_pending = false;
      PQclear(PQexec(conn_, kBeginSnapshot));
      return true;
    }
    auto batch = std::make_shared<PgBatch>(PgBatch{conn_, 1, true, 1, true});
    if (server_->SendBegin(conn_) && SendInBatch(batch) && PQpipelineSync(conn_)) return true;
    batch->End();
    batch_.reset();
    status_ = Status::Database(ErrorOf(conn_));
    started_ = done_ = true;
    return false;
  }

  bool Send() {
    started_ = true;
    server_->Resume(conn_);
    if (!SendQuery()) return false;
    PQsetSingleRowMode(conn_);
    return true;
  }

  bool SendQuery() {
    std::vector<const char*> params;
    for (const auto& v : values_) params.push_back(v ? v->c_str() : nullptr);
    const int n = static_cast<int>(params.size());
    const char* unnamed = shape_ ? shape_->sql.c_str() : sql_.c_str();
    const Oid* types = shape_ ? shape_->types.data() : nullptr;
    const int ok =
        name_.empty()
            ? PQsendQueryParams(conn_, unnamed, n, types, params.data(), nullptr, nullptr, 0)
            : PQsendQueryPrepared(conn_, name_.c_str(), n, params.data(), nullptr, nullptr, 0);
    if (!ok) {
      status_ = Status::Database(ErrorOf(conn_));
      done_ = true;
      return false;
    }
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
  PgServerSide* server_;
  std::string name_;
  std::string sql_;
  const PgShape* shape_ = nullptr;  // set while the statement is sent as its shape
  std::vector<std::optional<std::string>> values_;
  PGresult* row_ = nullptr;
  bool started_ = false;
  bool done_ = false;
  bool any_row_ = false;
  bool keeps_name_ = true;          // false: the name is a shape's, owned by the connection
  std::shared_ptr<PgBatch> batch_;  // set while its result waits in a pipeline
  bool read_ = false;               // its result sent ahead is being read
  Status status_;
};

class PgConnection final : public Connection {
 public:
  // Behind a pooler (`pooled`) nothing is prepared: the server connection
  // that would keep it serves other clients between this one's transactions.
  PgConnection(PGconn* conn, bool pooled) : conn_(conn) { server_.loses_prepared = pooled; }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::kPostgres; }

  Status Execute(std::string_view sql) override {
    server_.Resume(conn_);
    std::string text(sql);
    if (std::exchange(server_.begin_pending, false))
      text = std::string(kBeginSnapshot) + "; " + text;
    PGresult* r = PQexec(conn_, text.c_str());
    const ExecStatusType st = PQresultStatus(r);
    Status s = (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
                   ? Status::Ok()
                   : Status::Database(r ? ErrorOf(r) : ErrorOf(conn_));
    PQclear(r);
    return s;
  }

  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) override {
    server_.Resume(conn_);
    if (std::exchange(server_.begin_pending, false)) PQclear(PQexec(conn_, kBeginSnapshot));
    int params = 0;
    std::string text = NumberPlaceholders(sql, params);
    if (server_.loses_prepared) {
      out = std::make_unique<PgStatement>(conn_, &server_, "", std::move(text), params);
      return Status::Ok();
    }
    std::string name = UniqueStatementName();
    PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), params, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    Status s = ok ? Status::Ok() : Status::Database(r ? ErrorOf(r) : ErrorOf(conn_));
    PQclear(r);
    if (!ok) return s;
    out = std::make_unique<PgStatement>(conn_, &server_, std::move(name), std::move(text), params);
    return Status::Ok();
  }

  Status Query(std::string_view sql, std::unique_ptr<Statement>& out) override {
    out = StatementFor(sql);
    return Status::Ok();
  }

  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }
  bool Broken() const override { return PQstatus(conn_) == CONNECTION_BAD; }

  // The BEGIN waits for the first statement, to go in its round trip.
  Status BeginReadSnapshot() override {
    if (server_.in_snapshot) return Status::Ok();
    server_.in_snapshot = server_.begin_pending = true;
    return Status::Ok();
  }
  Status EndReadSnapshot() override {
    if (!server_.in_snapshot) return Status::Ok();
    server_.in_snapshot = false;
    if (std::exchange(server_.begin_pending, false)) return Status::Ok();
    // A transaction a refusal ended has nothing left to keep.
    return Execute(PQtransactionStatus(conn_) == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT");
  }
  bool InReadSnapshot() const override { return server_.in_snapshot; }

  bool SendAll(const std::vector<std::string>& texts, std::vector<std::unique_ptr<Statement>>& out,
               Skipped skipped) override {
    server_.Resume(conn_);
    if (!OutsideOthersTransaction() || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return false;
    // New shapes are prepared first: a prepare waits for its answer, which
    // pipeline mode does not allow.
    std::vector<std::unique_ptr<PgStatement>> made;
    made.reserve(texts.size());
    for (const std::string& text : texts) made.push_back(StatementFor(text));
    if (!PQenterPipelineMode(conn_)) return false;
    const bool saving = server_.in_snapshot;
    const bool begun = server_.begin_pending;
    bool sent = !begun || server_.SendBegin(conn_);
    auto batch = std::make_shared<PgBatch>(
        PgBatch{conn_, made.size(), skipped == Skipped::kAgain, int{begun} + int{saving}});
    sent = sent && (!saving || SendCommand(conn_, kSavepoint));
    server_.saved = server_.saved || saving;
    for (auto& st : made) sent = sent && st->SendInBatch(batch);
    if (saving) sent = sent && SendCommand(conn_, kRelease);
    // A send that failed ends the pipeline at once; every statement then
    // goes again in its turn and reports the connection's failure.
    if (!sent || !PQpipelineSync(conn_)) batch->End();
    for (auto& st : made) out.push_back(std::move(st));
    return true;
  }

 private:
  // The statement for `sql`: its shape's prepared statement with the
  // literals bound, or the text as it is. Inside a transaction of the
  // caller's a refused statement would end it, and the text sent after it
  // could no longer run: there the text goes as it is. The read snapshot's
  // transaction is begun again after a refusal.
  std::unique_ptr<PgStatement> StatementFor(std::string_view sql) {
    server_.Resume(conn_);
    if (OutsideOthersTransaction() && SplitStatement(sql, shape_)) {
      AppendKeyOrder(shape_.text);
      if (const PgShape* shape = Shape())
        return std::make_unique<PgStatement>(conn_, &server_, *shape, shape_, sql);
    }
    return std::make_unique<PgStatement>(conn_, &server_, std::string(), std::string(sql), 0);
  }

  // Prepares `shape` as `name`; inside the snapshot under a savepoint, in
  // the same one round trip, since a refusal would end its transaction.
  PGresult* PrepareShape(const std::string& name, const PgShape& shape, int params) {
    const char* sql = shape.sql.c_str();
    if (!server_.in_snapshot || !PQenterPipelineMode(conn_))
      return PQprepare(conn_, name.c_str(), sql, params, shape.types.data());
    server_.saved = true;
    const bool begun = server_.begin_pending;
    const bool sent = (!begun || server_.SendBegin(conn_)) && SendCommand(conn_, kSavepoint) &&
                      PQsendPrepare(conn_, name.c_str(), sql, params, shape.types.data()) &&
                      SendCommand(conn_, kRelease) && PQpipelineSync(conn_);
    PGresult* prepared = sent ? ReadPipeline(conn_, begun ? 2 : 1) : nullptr;
    PQexitPipelineMode(conn_);
    server_.Resume(conn_);
    return prepared;
  }

  bool OutsideOthersTransaction() const {
    return server_.in_snapshot || PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

  // shape_ as the server is sent it, prepared on first use (where prepared
  // statements last); null when the server refused it (its texts go as
  // they are) or the cache is full.
  const PgShape* Shape() {
    // The parameters' types are part of the statement: `T = 5` and `T = '5'`
    // are not one shape.
    key_ = shape_.text;
    for (const Literal& l : shape_.literals) {
      key_ += '\0';
      key_ += std::to_string(PostgresTypeOf(l));
    }
    auto it = shapes_.find(key_);
    if (it != shapes_.end()) {
      if (!it->second) return nullptr;
      // Prepared on a server connection a pooler no longer gives this one.
      if (server_.loses_prepared) it->second->name.clear();
      return it->second.get();
    }
    if (shapes_.size() >= kMaxPreparedShapes) return nullptr;
    auto shape = std::make_unique<PgShape>();
    int params = 0;
    shape->sql = NumberPlaceholders(shape_.text, params);
    for (const Literal& l : shape_.literals) shape->types.push_back(PostgresTypeOf(l));
    if (!server_.loses_prepared) {
      std::string name = UniqueStatementName();
      PGresult* r = PrepareShape(name, *shape, params);
      const bool answered = r != nullptr;
      const ExecStatusType st = PQresultStatus(r);
      PQclear(r);
      // A shape the server refuses is remembered as such; a broken
      // connection is left for the text to report.
      if (st != PGRES_COMMAND_OK && (!answered || PQstatus(conn_) != CONNECTION_OK)) return nullptr;
      if (st != PGRES_COMMAND_OK) shape.reset();
      if (shape) shape->name = std::move(name);
    }
    return shapes_.emplace(key_, std::move(shape)).first->second.get();
  }

  PGconn* conn_;
  StatementShape shape_;  // of the last text, reused to spare allocations
  std::string key_;       // shape_ and its parameters' types
  // By text and parameter types; null: refused.
  std::unordered_map<std::string, std::unique_ptr<PgShape>> shapes_;
  PgServerSide server_;
};

}  // namespace

Status OpenPostgres(const std::string& url, std::unique_ptr<Connection>& out) {
  PGconn* conn = nullptr;
  bool pooled = false;
  if (Status s = ConnectPostgres(url, conn, pooled); !s.ok()) return s;
  out = std::make_unique<PgConnection>(conn, pooled);
  return Status::Ok();
}

}  // namespace eoc::platform

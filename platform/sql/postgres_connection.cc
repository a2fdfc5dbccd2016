// The PostgreSQL driver (libpq). Every statement streams in single-row
// mode: one row is held at a time, so a connection carries one open row
// sequence; the dictionary reads short results whole and gives each longer
// open sequence its own connection. A statement text is run through the
// prepared statement of its shape, its literals sent as parameters typed as
// the server types them in a text, so parsing and planning happen once per
// shape and connection, each shape prepared in the round trip of its first
// statement. Statements sent ahead (SendAll) go in pipeline mode with one
// sync and are read in order, each in single-row mode.
//
// Behind a connection pooler one server connection serves many clients:
// prepared statements are named uniquely for the process and connection, so
// no two clients' names meet. A pooler that hands every transaction
// whichever server connection is free loses a client's prepared statements
// between its statements ("does not exist"): the connection then sends its
// shapes unnamed, each parsed where it runs.
#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
#include "platform/sql/postgres_pipeline.h"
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
  // A statement of the caller's with `params` "$n" placeholders: prepared
  // under a name of its own, in the round trip of its first run.
  PgStatement(PGconn* conn, PgServerSide* server, std::string sql, int params)
      : conn_(conn), server_(server), own_(std::make_unique<PgShape>()), values_(params) {
    own_->sql = std::move(sql);
  }
  // A text sent as it is.
  PgStatement(PGconn* conn, PgServerSide* server, std::string text)
      : conn_(conn), server_(server), sql_(std::move(text)) {}
  // A shape (kept by the connection) run with the literals of `text`;
  // should the server refuse it before any row, `text` itself is sent, so
  // the refusal reads exactly as the text's would.
  PgStatement(PGconn* conn, PgServerSide* server, PgShape& shape, const StatementShape& split,
              std::string_view text)
      : conn_(conn), server_(server), sql_(text), shape_(&shape) {
    for (const Literal& l : split.literals) values_.emplace_back(l.value);
  }
  ~PgStatement() override {
    Reset();
    if (own_ && own_->state == PgShape::State::kPrepared && !server_->loses_prepared)
      server_->to_deallocate.push_back(std::move(own_->name));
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
    if (!started_ && !batch_) {
      if (prepares() && prepares()->state == PgShape::State::kRefused && !RefusedShape())
        return false;
      if (!SendPending()) return false;
    }
    if (batch_ && !read_) {
      read_ = true;
      // The pipeline ended before this statement's turn (one before it was
      // refused): it was not run, and goes again now.
      if (batch_->over) return SendAgain(batch_->SendsAgain());
      StartReading();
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
        const bool own = batch_ && (batch_->again || batch_->alone);
        // What went ahead of the batch failed (not the snapshot's BEGIN):
        // nothing of it ran, and this statement goes on its own, as it is.
        const bool unrun = batch_ && batch_->leading_failed && !batch_->begin_failed;
        EndBatch();
        if (own && prepares() && prepares()->state == PgShape::State::kRefused) {
          if (!RefusedShape()) return false;
          started_ = false;
          return Step();
        }
        if (own && unrun) {
          started_ = false;
          return Step();
        }
        return SendAgain(again);
      }
      default: {
        // A read made ahead fails where it stands: sent again on its own,
        // outside its pipeline's savepoint, a refusal would end the snapshot.
        const bool own = !batch_ || batch_->again;
        const bool unknown = named_ && !any_row_ && IsUnknownStatement(r);
        if (unknown) server_->loses_prepared = true;
        if (own && unknown) {
          PQclear(r);
          Drain(false);
          EndBatch();
          started_ = false;
          return Step();
        }
        if (own && shape_ && !any_row_) {
          PQclear(r);
          Drain(false);
          EndBatch();
          DropShape();
          started_ = false;
          return Step();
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
    read_ = false;  // a statement sent again may have been read in an earlier batch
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
        if (!read_) StartReading();
        Drain(false);
      }
    }
    FinishInBatch();
    started_ = done_ = any_row_ = read_ = prepare_sent_ = false;
    status_ = Status::Ok();
  }

 private:
  // The turn of its result in the batch: what went ahead of it, and the
  // prepare of its shape if it went with it, are read first.
  void StartReading() {
    batch_->Start();
    if (std::exchange(prepare_sent_, false)) ReadPrepare(conn_, *prepares(), *batch_);
    PQsetSingleRowMode(conn_);
  }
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
    prepare_sent_ = false;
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

  // The server refused to prepare the statement's shape: a text then goes
  // as it is (its refusal, if any, is the text's own); a statement of the
  // caller's fails with the server's reason. False when it failed.
  bool RefusedShape() {
    if (shape_) {
      DropShape();
      return true;
    }
    status_ = Status::Database(prepares()->refusal);
    started_ = done_ = true;
    // Its next run asks the server again: what it lacked may be there by then.
    prepares()->state = PgShape::State::kNew;
    return false;
  }
  void DropShape() {
    shape_ = nullptr;
    values_.clear();
  }

  static bool IsUnknownStatement(const PGresult* r) {
    const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return code != nullptr && code == kUnknownStatement;
  }

  void Set(int i, std::string v) {
    if (i >= 1 && i <= static_cast<int>(values_.size())) values_[i - 1] = std::move(v);
  }

  // What the statement is sent as: its own statement, or the connection's
  // shape of its text (null: the text as it is).
  PgShape* prepares() const { return own_ ? own_.get() : shape_; }

  bool Prepares() const {
    return prepares() && !server_->loses_prepared && prepares()->state == PgShape::State::kNew;
  }

  // What is pending on the connection (the snapshot's BEGIN, deallocations,
  // the prepare of the statement's shape) goes with the statement, in its
  // round trip: a pipeline of one statement. True when nothing was pending
  // (the statement is then sent as usual) or when all of it was sent.
  bool SendPending() {
    const bool prepares = Prepares();
    const bool deallocates = !server_->to_deallocate.empty();
    if (!server_->begin_pending && !prepares && !deallocates) return true;
    server_->Resume(conn_);
    const bool saving = (prepares || deallocates) && server_->in_snapshot;
    bool sent = PQenterPipelineMode(conn_) != 0;
    auto batch = std::make_shared<PgBatch>(PgBatch{conn_, 1, true, true});
    sent = sent && SendLeading(conn_, *server_, *batch, saving, true);
    sent = sent && SendInBatch(batch);
    if (saving) sent = sent && SendCommand(conn_, kRelease);
    if (sent && PQpipelineSync(conn_)) return true;
    status_ = Status::Database(ErrorOf(conn_));
    batch->End();
    batch_.reset();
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
    prepare_sent_ = false;
    PgShape* shape = prepares();
    if (Prepares() && batch_) {
      if (!SendPrepare(conn_, *shape, *batch_)) return SendFailed();
      prepare_sent_ = true;
    }
    std::vector<const char*> params;
    for (const auto& v : values_) params.push_back(v ? v->c_str() : nullptr);
    const int n = static_cast<int>(params.size());
    named_ =
        shape && !server_->loses_prepared &&
        (shape->state == PgShape::State::kParsing || shape->state == PgShape::State::kPrepared);
    const char* unnamed = shape ? shape->sql.c_str() : sql_.c_str();
    const Oid* types = shape && !shape->types.empty() ? shape->types.data() : nullptr;
    const int ok =
        named_
            ? PQsendQueryPrepared(conn_, shape->name.c_str(), n, params.data(), nullptr, nullptr, 0)
            : PQsendQueryParams(conn_, unnamed, n, types, params.data(), nullptr, nullptr, 0);
    return ok ? true : SendFailed();
  }

  bool SendFailed() {
    status_ = Status::Database(ErrorOf(conn_));
    done_ = true;
    return false;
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
  std::unique_ptr<PgShape> own_;  // the caller's statement (Prepare), prepared on first use
  std::string sql_;               // the text as the caller wrote it (none for Prepare's)
  PgShape* shape_ = nullptr;      // the connection's shape this text is sent as
  std::vector<std::optional<std::string>> values_;
  PGresult* row_ = nullptr;
  bool started_ = false;
  bool done_ = false;
  bool any_row_ = false;
  bool named_ = false;              // its last send ran the prepared statement by its name
  bool prepare_sent_ = false;       // its shape's prepare went just ahead of it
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

  // Nothing goes to the server yet: the statement is prepared in the round
  // trip of its first run, and a refusal is that run's.
  Status Prepare(std::string_view sql, std::unique_ptr<Statement>& out) override {
    int params = 0;
    std::string text = NumberPlaceholders(sql, params);
    out = std::make_unique<PgStatement>(conn_, &server_, std::move(text), params);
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

  // New shapes are prepared in the pipeline itself, each just ahead of the
  // first statement that runs it.
  bool SendAll(const std::vector<std::string>& texts, std::vector<std::unique_ptr<Statement>>& out,
               Skipped skipped) override {
    server_.Resume(conn_);
    if (!OutsideOthersTransaction() || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return false;
    std::vector<std::unique_ptr<PgStatement>> made;
    made.reserve(texts.size());
    for (const std::string& text : texts) made.push_back(StatementFor(text));
    if (!PQenterPipelineMode(conn_)) return false;
    const bool saving = server_.in_snapshot;
    auto batch = std::make_shared<PgBatch>(PgBatch{conn_, made.size(), skipped == Skipped::kAgain});
    bool sent = SendLeading(conn_, server_, *batch, /*savepoint=*/true, /*deallocate=*/false);
    for (auto& st : made) sent = sent && st->SendInBatch(batch);
    if (saving) sent = sent && SendCommand(conn_, kRelease);
    // A send that failed ends the pipeline at once; every statement then
    // goes again in its turn and reports the connection's failure.
    if (!sent || !PQpipelineSync(conn_)) batch->End();
    for (auto& st : made) out.push_back(std::move(st));
    return true;
  }

 private:
  // The statement for `sql`: its shape's statement with the literals bound,
  // or the text as it is. Inside a transaction of the caller's a refused
  // statement would end it, and the text sent after it could no longer
  // run: there the text goes as it is. The read snapshot's transaction is
  // begun again after a refusal.
  std::unique_ptr<PgStatement> StatementFor(std::string_view sql) {
    server_.Resume(conn_);
    if (OutsideOthersTransaction() && SplitStatement(sql, shape_)) {
      AppendKeyOrder(shape_.text);
      if (PgShape* shape = Shape())
        return std::make_unique<PgStatement>(conn_, &server_, *shape, shape_, sql);
    }
    return std::make_unique<PgStatement>(conn_, &server_, std::string(sql));
  }

  bool OutsideOthersTransaction() const {
    return server_.in_snapshot || PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

  // shape_ as the server is sent it, prepared by its first statement (where
  // prepared statements last); null when the server refused it (its texts
  // go as they are) or the cache is full.
  PgShape* Shape() {
    // The parameters' types are part of the statement: `T = 5` and `T = '5'`
    // are not one shape.
    key_ = shape_.text;
    for (const Literal& l : shape_.literals) {
      key_ += '\0';
      key_ += std::to_string(PostgresTypeOf(l));
    }
    auto it = shapes_.find(key_);
    if (it != shapes_.end()) {
      return it->second.state == PgShape::State::kRefused ? nullptr : &it->second;
    }
    if (shapes_.size() >= kMaxPreparedShapes) return nullptr;
    PgShape& shape = shapes_[key_];
    int params = 0;
    shape.sql = NumberPlaceholders(shape_.text, params);
    for (const Literal& l : shape_.literals) shape.types.push_back(PostgresTypeOf(l));
    return &shape;
  }

  PGconn* conn_;
  StatementShape shape_;  // of the last text, reused to spare allocations
  std::string key_;       // shape_ and its parameters' types
  // By text and parameter types; a node map, so a shape stays where its
  // statements point.
  std::unordered_map<std::string, PgShape> shapes_;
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

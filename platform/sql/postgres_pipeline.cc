/*
 * Sends the commands and prepares that travel ahead of pipelined statements and reads their
 * results back in sending order. SendLeading counts its commands in the batch's `leading`, and
 * Start reads off that many; SendPrepare lists a shape in `parsing`, and ReadPrepare takes it off
 * again. End consumes what remains up to the sync, leaves pipeline mode and resets the shapes
 * still listed. Outside pipeline mode, Resume makes a failed snapshot transaction usable again
 * before the next send.
 */
#include "platform/sql/postgres_pipeline.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "eoc/types.h"

namespace eoc::platform {
namespace {

// Rolling back to a savepoint leaves it defined, so it is released as well. Two commands in one
// text need PQexec; SendCommand's extended protocol takes one.
constexpr const char* kBackToSavepoint =
    "ROLLBACK TO SAVEPOINT eoc_ahead; RELEASE SAVEPOINT eoc_ahead";

// Reads away the rest of one statement's results, up to the null after them.
void ReadRest(PGconn* conn) {
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
}

}  // namespace

std::string UniqueStatementName() {
  static const std::string mark = [] {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    // 16 hex digits and the terminator. The names hold only lower-case letters, digits and
    // underscores, so DEALLOCATE can take them unquoted.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    return std::string("eoc_") + hex + "_";
  }();
  static std::atomic<unsigned long> next{0};
  return mark + std::to_string(++next);
}

std::string ErrorOf(PGconn* conn) {
  const std::string m(host::TrimRight(PQerrorMessage(conn), "\n "));
  return m.empty() ? "error de PostgreSQL" : m;
}

std::string ErrorOf(const PGresult* r) {
  const std::string m(host::TrimRight(PQresultErrorMessage(r), "\n "));
  return m.empty() ? "error de PostgreSQL" : m;
}

bool SendCommand(PGconn* conn, const char* sql) {
  return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

bool PgServerSide::SendBegin(PGconn* conn) {
  if (!std::exchange(begin_pending, false)) return false;
  return SendCommand(conn, kBeginSnapshot);
}

void PgServerSide::Resume(PGconn* conn) {
  if (!in_snapshot || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) return;
  const PGTransactionStatusType status = PQtransactionStatus(conn);
  // Only a failed transaction needs repair.
  if (status != PQTRANS_INERROR) {
    // The savepoint's release at the end of its pipeline ran.
    if (status == PQTRANS_INTRANS) saved = false;
    return;
  }
  // If the savepoint was never set, this rollback fails too, the status stays in error, and the
  // whole transaction is begun anew below.
  if (std::exchange(saved, false)) {
    PQclear(PQexec(conn, kBackToSavepoint));
    if (PQtransactionStatus(conn) == PQTRANS_INTRANS) return;
  }
  PQclear(PQexec(conn, "ROLLBACK"));
  PQclear(PQexec(conn, kBeginSnapshot));
}

bool SendLeading(PGconn* conn, PgServerSide& server, PgBatch& batch, bool savepoint,
                 bool deallocate) {
  bool sent = true;
  if (server.begin_pending) {
    sent = server.SendBegin(conn);
    batch.begin_sent = true;
    ++batch.leading;
  }
  // Goes after BEGIN, since SAVEPOINT is refused outside a transaction block. With BEGIN, a
  // savepoint and two deallocations, `leading` ends at 4.
  if (savepoint && server.in_snapshot) {
    sent = sent && SendCommand(conn, kSavepoint);
    server.saved = true;
    ++batch.leading;
  }
  if (!deallocate) return sent;
  // A pooler's server connection holds none of the names.
  if (!server.loses_prepared) {
    for (const std::string& name : server.to_deallocate) {
      sent = sent && SendCommand(conn, ("DEALLOCATE " + name).c_str());
      ++batch.leading;
    }
  }
  server.to_deallocate.clear();
  return sent;
}

bool SendPrepare(PGconn* conn, PgShape& shape, PgBatch& batch) {
  shape.name = UniqueStatementName();
  // Later statements of the same batch see kParsing and run the shape by name without preparing it
  // twice.
  shape.state = PgShape::State::kParsing;
  batch.parsing.push_back(&shape);
  return PQsendPrepare(conn, shape.name.c_str(), shape.sql.c_str(),
                       static_cast<int>(shape.types.size()),
                       shape.types.empty() ? nullptr : shape.types.data()) != 0;
}

void ReadPrepare(PGconn* conn, PgShape& shape, PgBatch& batch) {
  // Taken off first, so that End does not turn a shape whose result was read back to kNew.
  std::erase(batch.parsing, &shape);
  PGresult* r = PQgetResult(conn);
  const ExecStatusType st = PQresultStatus(r);
  if (st == PGRES_COMMAND_OK) {
    shape.state = PgShape::State::kPrepared;
  } else if (r != nullptr && st != PGRES_PIPELINE_ABORTED && PQstatus(conn) == CONNECTION_OK) {
    shape.state = PgShape::State::kRefused;
    shape.refusal = ErrorOf(r);
    shape.name.clear();
  } else {
    // Skipped, or the link was lost: it is prepared again when next run.
    shape.state = PgShape::State::kNew;
    shape.name.clear();
  }
  // The null already ended this result; ReadRest would go on into the next statement's.
  if (r == nullptr) return;
  PQclear(r);
  ReadRest(conn);
}

void PgBatch::Start() {
  // Counts `leading` down to zero, so the calls made for later statements of the batch read
  // nothing.
  for (int read = 0; leading > 0; --leading, ++read) {
    PGresult* r = PQgetResult(conn);
    if (r == nullptr) continue;
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      leading_failed = true;
      if (read == 0 && begin_sent) begin_failed = true;
    }
    PQclear(r);
    ReadRest(conn);
  }
}

void PgBatch::End() {
  if (over) return;
  over = true;
  Start();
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
  // libpq refuses to leave pipeline mode while results are unread, hence the loop above.
  PQexitPipelineMode(conn);
  // The server skipped what came after the failure that ended the batch.
  for (PgShape* shape : parsing) {
    shape->state = PgShape::State::kNew;
    shape->name.clear();
  }
  parsing.clear();
}

}  // namespace eoc::platform

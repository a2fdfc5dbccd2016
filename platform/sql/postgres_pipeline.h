// What the PostgreSQL driver sends in pipeline mode: a batch of statements
// with one sync, and ahead of them what is pending on the connection (the
// read snapshot's BEGIN, prepared statements no longer used) and, right
// before each statement, the prepare of its shape the first time it runs.
// All of it travels in one round trip; the results come back in that order.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace eoc::platform {

// A statement as the server is sent it: "$n" in place of the literals or
// the caller's placeholders, their types (none: the server infers them),
// and the name it is prepared under. A shape is prepared by the first
// statement that runs it, in that statement's own round trip.
struct PgShape {
  enum class State {
    kNew,       // not prepared: the next statement to run it sends its prepare
    kParsing,   // its prepare is in the pipeline being sent or read
    kPrepared,  // the server has it as `name`
    kRefused,   // the server refused to prepare it (`refusal` says why)
  };
  std::string name;
  std::string sql;
  std::vector<Oid> types;
  State state = State::kNew;
  std::string refusal;
};

// What a connection learned of the server behind it and the state of its
// read snapshot, shared with its statements (which end before it).
struct PgServerSide {
  bool loses_prepared = false;  // a pooler moves the session between servers
  bool in_snapshot = false;     // BeginReadSnapshot until EndReadSnapshot
  // The snapshot's BEGIN is not sent yet: it goes with what is sent next,
  // in the same round trip.
  bool begin_pending = false;
  bool saved = false;  // a savepoint may be open (kSavepoint)
  // Prepared statements no longer used, deallocated with what is sent next
  // (and never, if the connection closes first: the server drops them then).
  std::vector<std::string> to_deallocate;

  // Sends the pending BEGIN in pipeline mode; true when it was pending.
  bool SendBegin(PGconn* conn);

  // A refusal ended the snapshot's transaction, in which nothing more runs.
  // Under a savepoint the transaction goes back to it, in the same
  // snapshot; a refused statement of the run's own ends the transaction,
  // and the next statement reads in a new one.
  void Resume(PGconn* conn);
};

// Statements sent together in pipeline mode, with one sync after them; their
// results are read in order.
struct PgBatch {
  PGconn* conn;
  std::size_t left;         // statements whose result is not finished yet
  bool again;               // a statement the server skipped is sent again on its own
  bool alone = false;       // one statement of the caller's, sent with what was pending
  int leading = 0;          // commands (BEGIN, SAVEPOINT, DEALLOCATE) whose results come first
  bool begin_sent = false;  // the first of them is the snapshot's BEGIN
  bool begin_failed = false;
  // One of the leading commands failed: the server skipped every statement
  // of the batch, none of which ran.
  bool leading_failed = false;
  bool over = false;  // the sync is read and pipeline mode left
  // Shapes whose prepare went in this batch and is not read yet.
  std::vector<PgShape*> parsing;

  bool SendsAgain() const { return again && !alone; }

  // Before the first statement's result is read: the leading results.
  void Start();
  void Finished() {
    if (--left == 0) End();
  }
  // Reads away whatever is still pending (after a refused statement the
  // server skips the rest up to the sync) and leaves pipeline mode. A
  // prepare read away unseen was skipped: its shape is new again.
  void End();
};

// The commands of a pipeline, in pipeline mode (no answer awaited).
constexpr const char* kBeginSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ";
// Inside the snapshot, what is sent ahead and the shapes prepared go under a
// savepoint: a refusal among them then spoils nothing the run reads later.
constexpr const char* kSavepoint = "SAVEPOINT eoc_ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT eoc_ahead";

// Sends a statement without parameters in pipeline mode.
bool SendCommand(PGconn* conn, const char* sql);

// Sends, in pipeline mode, what goes ahead of a batch's statements: the
// pending BEGIN, then, inside the snapshot, a savepoint when `savepoint`,
// then the pending deallocations when `deallocate`. Counted in `batch`.
bool SendLeading(PGconn* conn, PgServerSide& server, PgBatch& batch, bool savepoint,
                 bool deallocate);

// Sends the prepare of `shape` (state kNew) under a name of its own, in
// pipeline mode, ahead of the statement that runs it.
bool SendPrepare(PGconn* conn, PgShape& shape, PgBatch& batch);
// Reads the result of a prepare sent ahead of a statement (its turn has
// come): the shape is prepared, refused, or, skipped, new again.
void ReadPrepare(PGconn* conn, PgShape& shape, PgBatch& batch);

std::string ErrorOf(PGconn* conn);
std::string ErrorOf(const PGresult* r);

// A name no other process or connection uses for a prepared statement.
std::string UniqueStatementName();

}  // namespace eoc::platform

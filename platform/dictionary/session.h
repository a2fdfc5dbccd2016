// The calling thread's database session: its connections, its current error
// texts, a refusal armed for its next statement, and the once-per-run notice
// of replaced characters. Every thread has its own; nothing here is shared.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/connection.h"
#include "platform/dictionary/read_plan.h"
#include "platform/dictionary/result_cache.h"

namespace eoc::host {
class TableState;
}

namespace eoc::platform {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static Session& Current();

  // Every thread's session from now on uses its main connection alone
  // (UseOneConnectionPerThread).
  static void UseOneConnection(bool one);
  static bool OneConnection();
  // Whether this thread reads on its main connection alone, each result
  // whole: OneConnection, or a run's read snapshot on PostgreSQL (one
  // transaction, on one connection, so that behind a transaction pooler a
  // run holds one server connection).
  bool OnMainAlone() const;

  // The connection for keyed reads and settings; connects on first use and
  // again after UseDatabase named another database.
  Status Main(Connection*& out);
  // The prepared read of a setting (`sql`, the same every time) on the main
  // connection, kept with it: every run reads its settings, and a process
  // that makes one document after the other makes many runs. Reset it
  // after use.
  Status SettingRead(std::string_view sql, Statement*& out);
  // A connection for one open row sequence, until GiveBack. On SQLite it is
  // the main connection (sqlite3 keeps several statements open on one); on
  // PostgreSQL an idle connection of the thread's pool (the one given back
  // last), since a connection streams one result at a time, or the main
  // connection where every result is read whole (OneConnection).
  Status Borrow(Connection*& out);
  void GiveBack(Connection* c);

  // Statements sent ahead. `SendAhead` notes a statement text (UTF-8) the
  // thread will run next on `table`, after those noted before; nothing is
  // sent yet. When the first of them is then run, all of them go to the
  // server at once (PostgreSQL pipeline mode; one round trip), traced as
  // they go, and `TakeAhead` hands each its result when it is run in turn.
  // A statement run that is not the next one noted drops the rest; their
  // results, if sent, are read away once nothing of theirs is open.
  // False when not noted (nothing is sent ahead, or too much is noted).
  bool SendAhead(host::TableState* table, std::string utf8);
  // False where nothing is sent ahead (SQLite answers at once: there is no
  // round trip to spare).
  bool SendsAhead() const { return !(main_ && main_->dialect() == Dialect::kSqlite); }
  // The result of `utf8` on `table` when it was sent ahead, with the
  // connection it came on (to give back like a borrowed one); null when not.
  // `traced` is set when the statement was noted and traced with the others
  // but not sent, the run's answers holding its result.
  // `key` gets the statement's answer key where the batch made one (empty:
  // none made).
  std::unique_ptr<Statement> TakeAhead(host::TableState* table, std::string_view utf8,
                                       Connection*& on, bool& traced, std::string& key);

  // The answers of this run's reads are kept (ResultCache) while a run is
  // open, on either database: a read answered again costs more than
  // finding its answer, on a server a wait and on SQLite the statement's
  // own work.
  bool Caching() const { return relations_open_ > 0 && main_ != nullptr; }
  // Reads are planned ahead of the module (PlanAhead), only on a server:
  // there the reads of many rows go in one round trip. SQLite answers each
  // at once, and reading ahead would only move its work.
  bool PlansAhead() const { return Caching() && main_->dialect() == Dialect::kPostgres; }
  ResultCache& answers() { return answers_; }
  // The reads the run said follow from which rows (host::PlanReads).
  ReadPlan& plan() { return plan_; }
  // One more statement or keyed read the server answered
  // (ThisThreadServerReads).
  void CountServerReads(long n = 1) { server_reads_ += n; }
  long server_reads() const { return server_reads_; }

  // One more wait for the database's answer (ThisThreadRoundTrips).
  void CountRoundTrip() { ++round_trips_; }
  long round_trips() const { return round_trips_; }

  // The outcome of the thread's last table operation and the back end's
  // own message for it; texts in Windows-1252.
  void SetError(Status error, std::string back_end);
  // The same, without a back end's message, for an outcome the caller
  // keeps: copied into the storage of the last one, so that the end of
  // every result costs no allocation.
  void SetError(const Status& error);
  void ClearError();
  const Status& last_error() const { return last_error_; }
  const std::string& back_end_error() const { return back_end_error_; }

  void ArmRefusal(std::string reason) { refusal_ = std::move(reason); }
  std::optional<std::string> TakeRefusal();

  // A run starts when the thread's first relation manager opens, and ends
  // when the last one closes. The run reads in one snapshot of the
  // database, begun on the main connection at its first use in the run and
  // ended with the run.
  void RelationOpened();
  void RelationClosed();
  // Says once per run that database texts lost characters.
  void ReportReplacedCharacters();
  // A read that failed (not a row that is simply not there): said once per
  // table and run (`what` names the table), counted every time; the run
  // then fails.
  void ReportReadFailure(std::string_view what, std::string_view reason);
  // A row the run cannot use as it stands (a value that finds other rows
  // did not survive): said for the first hundred rows of a run, counted for
  // every row; the run then fails.
  void ReportUnusableRow(std::string_view text);
  // A value read as 0 or blank because it is none: said once per column
  // (`column`, "TABLE.COLUMN") and run.
  void ReportUnreadableValue(std::string_view column, std::string_view text);
  // Looks for every table of the thread not found yet on its connections,
  // all in one round trip, where statements can be sent ahead; those found
  // are not looked for again (TableState::probed). A table not found here
  // is looked for again on its own, which tells why.
  void ProbeTables();
  // A table the run prepared for use was not found (this run).
  void ProbeFailed() { told_this_run_.insert(kProbeFailed); }
  bool probe_failed() const { return told_this_run_.count(kProbeFailed) != 0; }

  void Register(host::TableState* t) { tables_.insert(t); }
  void Unregister(host::TableState* t) { tables_.erase(t); }

  // Ends every table's statements and closes the connections.
  void Close();

 private:
  Status Connect(std::unique_ptr<Connection>& out);
  void SyncWithChoice();

  // Begins the run's snapshot on main_.
  Status BeginRunSnapshot();
  void EndRunSnapshot();
  void ForgetMain();
  // The connection the run's snapshot is open on (null: none).
  Connection* snapshot_on_ = nullptr;

  unsigned long generation_ = 0;
  std::string url_;
  std::unique_ptr<Connection> main_;
  std::unique_ptr<Statement> setting_read_;  // on main_
  void SendNoted();
  void DropSent();

  struct Pooled {
    std::unique_ptr<Connection> connection;
    int users = 0;  // borrowers, and a pipeline of statements sent ahead
  };
  struct Noted {
    host::TableState* table;
    std::string text;
    bool answered = false;  // not sent: the run's answers hold its result
    std::string key;        // its answer key, where one was made (ResultCache)
  };
  long round_trips_ = 0;
  long server_reads_ = 0;
  ResultCache answers_;
  ReadPlan plan_;
  std::vector<Noted> noted_;  // to send ahead, not yet sent
  // Sent ahead and waiting, in order, on sent_on_ (which they hold once);
  // sent_on_ is null when every one of them was answered.
  std::vector<Noted> sent_;
  std::vector<std::unique_ptr<Statement>> sent_results_;
  std::size_t next_sent_ = 0;
  Connection* sent_on_ = nullptr;
  bool drop_sent_ = false;  // the rest is dropped once the open one ends
  std::vector<Pooled> pool_;
  std::vector<std::size_t> idle_;  // indexes into pool_, given back last at the end
  std::set<host::TableState*> tables_;
  Status last_error_;
  std::string back_end_error_;
  std::optional<std::string> refusal_;
  static constexpr const char* kProbeFailed = "probe failed";

  // Drops connections whose server link is lost, and says so once per run.
  void DropBrokenConnections();
  // True the first time `what` is told in this run.
  bool FirstThisRun(std::string what);

  bool reconnecting_ = false;  // the next Connect follows a lost link
  int relations_open_ = 0;
  std::set<std::string> told_this_run_;
  long unusable_rows_this_run_ = 0;
};

}  // namespace eoc::platform

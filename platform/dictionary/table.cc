// The host's tables: clear record, SQL pass-through with streamed rows,
// keyed reads, and the relation and file managers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eoc/host_api/host.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/tables.h"
#include "platform/dictionary/fill_faults.h"
#include "platform/dictionary/read_trace.h"
#include "platform/dictionary/result_cache.h"
#include "platform/dictionary/row_mapping.h"
#include "platform/dictionary/session.h"
#include "platform/dictionary/table_state.h"
#include "platform/run_tally.h"
#include "platform/runtime/windows1252_into.h"
#include "platform/sql/database.h"

namespace eoc::host {
namespace {

using platform::Connection;
using platform::Session;
using platform::Statement;
using platform::Status;

// The runtime's error texts (Windows-1252).
constexpr const char* kStatementRefused = "Error de SQL (instrucci\xF3n rechazada)";
constexpr const char* kNoConnection = "No hay conexi\xF3n con la base de datos";
constexpr const char* kNotFound = "Registro no encontrado";
constexpr const char* kNoMoreRows = "No hay m\xE1s registros";
constexpr const char* kReadFailed = "Error de lectura en la tabla";

// Read results of the file manager.
constexpr int kRead = 0;
constexpr int kNone = 1;    // end of the rows, or no row with the key
constexpr int kFailed = 2;  // the database refused or the read broke off

// On PostgreSQL a connection streams one result at a time, so a result left
// open holds its connection, and the statements nested in its loop go to
// other connections (other server backends, each woken in turn). A result of
// at most this many rows is therefore read whole when its statement runs and
// its connection goes back to the pool at once, for the next statement to
// reuse. The look-ahead is bounded, never the whole result: past this many
// rows the rest streams on its own connection one row at a time, so memory
// stays the same whatever the size of the result. On SQLite a result of a
// run is read whole the same way, so that its answer can be kept.
constexpr std::size_t kReadAheadRows = 64;

std::string Local(std::string_view utf8) {
  bool lossy = false;
  return platform::Utf8To1252(utf8, lossy);
}

// The outcomes that end reads, made once: every result ends with one.
const Status& NoMoreRows() {
  static const Status kStatus = Status::NotFound(kNoMoreRows);
  return kStatus;
}
const Status& NoRowWithTheKey() {
  static const Status kStatus = Status::NotFound(kNotFound);
  return kStatus;
}

// True when the row did not fill the record as it stands (the faults are
// told).
bool Fill(Table& t, const platform::ColumnMap& map, const Statement& row, long row_number) {
  platform::FillFaults faults;
  platform::FillRecord(t.decl(), map, t.buffer(), row, faults);
  if (faults.any()) platform::ReportFillFaults(t.decl(), map, row, row_number, faults);
  return faults.any();
}

// Fills the record from the look-ahead's current row, unless the record is
// as the last fill from that very row left it: a statement answered again
// hands out the rows it handed out before, most often into a record no one
// changed since.
void FillFromAhead(Table& t, TableState& st) {
  const std::size_t at = st.ahead.position();
  const std::size_t size = t.decl().record_size;
  if (st.filled_serial != 0 && st.filled_serial == st.ahead_serial && st.filled_position == at &&
      st.filled.size() == size && std::memcmp(st.filled.data(), t.buffer(), size) == 0) {
    return;
  }
  if (Fill(t, st.columns, st.ahead, st.row_number)) {
    st.filled_serial = 0;
    return;
  }
  st.filled.assign(t.buffer(), t.buffer() + size);
  st.filled_serial = st.ahead_serial;
  st.filled_position = at;
}

// What the table is called in messages about its reads.
std::string TableNamed(const Table& t) { return "la tabla " + std::string(t.decl().label); }

void ReadFailed(const Table& t, const char* text, std::string_view reason) {
  Session& s = Session::Current();
  const std::string local = Local(reason);
  s.SetError(Status::Database(text), local);
  s.ReportReadFailure(TableNamed(t), local);
}

// Fills the record from the row a keyed read found (`row`, on it).
int FillByKey(Table& t, TableState::Keyed& keyed, const Statement& row) {
  Session& s = Session::Current();
  if (Status st = keyed.columns.mapped() ? Status::Ok() : keyed.columns.Map(t.decl(), row);
      !st.ok()) {
    ReadFailed(t, kReadFailed, st.message());
    return kFailed;
  }
  Fill(t, keyed.columns, row, 1);
  s.ClearError();
  return kRead;
}

// The keyed read of `key` on the main connection, ready to be bound.
bool ReadyByKey(Table& t, const KeyDecl& key, Connection*& db, TableState::Keyed*& keyed) {
  Session& s = Session::Current();
  if (Status st = s.Main(db); !st.ok()) {
    ReadFailed(t, kNoConnection, st.message());
    return false;
  }
  if (Status st = t.state()->KeyedRead(*db, t.decl(), key, keyed); !st.ok()) {
    ReadFailed(t, kReadFailed, st.message());
    return false;
  }
  return true;
}

int ReadByKey(Table& t, const KeyDecl& key) {
  Session& s = Session::Current();
  Connection* db = nullptr;
  TableState::Keyed* keyed = nullptr;
  if (!ReadyByKey(t, key, db, keyed)) return kFailed;
  platform::TraceKeyedRead(t.decl(), key, t.buffer());
  const bool caching = s.Caching();
  thread_local std::string answer_key;
  if (caching) {
    platform::ResultCache::KeyedKey(t.decl(), key, t.buffer(), keyed->answer_shape, answer_key);
    if (platform::CopiedRows* answer = s.answers().Find(answer_key)) {
      int result = kNone;
      if (!answer->Step()) {
        s.SetError(NoRowWithTheKey());
      } else {
        result = FillByKey(t, *keyed, *answer);
      }
      answer->Reset();
      return result;
    }
  }
  thread_local platform::CopiedRows found;
  found.Clear();
  int result = kRead;
  for (bool again = true;; again = false) {
    Statement& read = *keyed->read;
    platform::BindKey(t.decl(), key, t.buffer(), read);
    platform::TraceKeyedWire(t.decl(), key, t.buffer());
    s.CountRoundTrip();
    s.CountServerReads();
    if (read.Step()) {
      result = FillByKey(t, *keyed, read);
      if (result == kRead && caching) found.Append(read);
    } else if (!read.status().ok()) {
      // A link lost on the way: the read is made again, once, on a
      // connection made anew.
      if (again && db->Broken()) {
        read.Reset();
        if (!ReadyByKey(t, key, db, keyed)) return kFailed;
        continue;
      }
      ReadFailed(t, kReadFailed, read.status().message());
      result = kFailed;
    } else {
      s.SetError(NoRowWithTheKey());
      result = kNone;
    }
    read.Reset();
    break;
  }
  if (caching && result != kFailed) s.answers().Keep(answer_key, found);
  return result;
}

// Copies the rows of `rows` (on its first row, from `db`) into the table's
// look-ahead, up to kReadAheadRows, or all of them where the thread works
// on one server connection (the next statement goes on it). True when the
// result ended within them (then `ahead_end` says how); false when `rows`
// is on the row after them.
bool ReadWhole(const Connection& db, Statement& rows, TableState& state) {
  const bool all = db.dialect() == platform::Dialect::kPostgres && Session::Current().OnMainAlone();
  do {
    if (!all && state.ahead.size() == kReadAheadRows) return false;
    state.ahead.Append(rows);
  } while (rows.Step());
  state.ahead_end = rows.status();
  return true;
}

// Orders planned ahead at a time: their reads, level by level, go in a
// few pipelines, and their answers stay among the run's until used. At 512
// a 10,000-order run waits 44 times (64 at a time: 189), and the answers of
// a window (some 5,000 reads) stay within the run's answers' bound.
constexpr std::size_t kPlannedRows = 512;

// Reads ahead what the run's plan says follows from the next window of
// rows of `t` not yet planned for, once the run reaches it.
void PlanAhead(Table& t) {
  Session& s = Session::Current();
  TableState& st = *t.state();
  if (!s.plan().Follows(t.decl())) return;
  const std::size_t handed = st.ahead.size() - st.ahead.left();
  if (handed < st.planned) return;
  s.plan().ReadAhead(s, t.decl(), st.ahead, kPlannedRows);
  st.planned = handed + kPlannedRows;
}

// A streamed result whose rows the plan follows is read a window at a time
// into the look-ahead, so that the reads of its next rows can be made
// together. False when nothing more came.
bool ReadNextWindow(Table& t) {
  Session& s = Session::Current();
  TableState& st = *t.state();
  if (!st.rows || !s.PlansAhead() || !s.plan().Follows(t.decl())) return false;
  st.ahead.Clear();
  st.ahead_serial = ++st.serials;
  st.planned = 0;
  if (st.row_pending) {
    st.ahead.Append(*st.rows);
    st.row_pending = false;
  }
  while (st.ahead.size() < kReadAheadRows && st.rows->Step()) st.ahead.Append(*st.rows);
  if (st.ahead.size() < kReadAheadRows) {
    // The result ended: it is all in the look-ahead now.
    st.ahead_end = st.rows->status();
    st.rows.reset();
    s.GiveBack(st.rows_connection);
    st.rows_connection = nullptr;
  }
  PlanAhead(t);
  return st.ahead.size() > 0;
}

// The statement's rows are those the run read for it before. False when
// they do not fill the table's record.
bool RunAnswered(Table& t, const platform::CopiedRows& answer) {
  Session& s = Session::Current();
  TableState& st = *t.state();
  st.ahead = answer;
  st.ahead_end = Status::Ok();
  if (st.ahead.Step()) {
    Status mapped = st.columns.Map(t.decl(), st.ahead);
    st.ahead.Reset();
    if (!mapped.ok()) {
      st.EndRows();
      s.SetError(Status::Database(kStatementRefused), Local(mapped.message()));
      platform::CountStatementRefused();
      return false;
    }
  }
  s.ClearError();
  return true;
}

}  // namespace

Table::Table(const TableDecl& decl, void* record)
    : decl_(decl), record_(record), state_(std::make_unique<TableState>()) {
  state_->decl = &decl;
}

Table::~Table() = default;

void Table::ClearRecord() {
  for (const FieldDecl& f : decl_.fields) {
    std::memset(buffer() + f.offset, f.kind == ValueKind::kFixed ? ' ' : 0, f.size);
  }
}

void Table::RunStatement(std::string_view sql) {
  Session& s = Session::Current();
  state_->EndRows();
  state_->row_number = 0;
  if (std::optional<std::string> reason = s.TakeRefusal()) {
    RefuseStatement(*reason);
    return;
  }
  // The thread's statements pass one at a time, so one buffer per thread
  // holds each one's UTF-8 form while it is sent.
  thread_local std::string text;
  text.clear();
  platform::AppendUtf8From1252(text, sql);
  Connection* db = nullptr;
  bool traced = false;
  // The key of a statement sent ahead comes with it, made once.
  thread_local std::string taken_key;
  std::unique_ptr<Statement> rows = s.TakeAhead(state_.get(), text, db, traced, taken_key);
  // The table's last statement again: its answer is at hand, its columns
  // mapped.
  if (!rows && s.Caching() && state_->AnswerAgain(text, s.answers().generation())) {
    if (!traced) platform::TraceStatement(text);
    s.ClearError();
    return;
  }
  state_->last_text.clear();
  // Only what reads is kept; anything else may change what was read.
  const bool reads = !taken_key.empty() || platform::ResultCache::OnlyReads(text);
  if (!reads) s.answers().Clear();
  thread_local std::string answer_key;
  if (!taken_key.empty()) {
    answer_key.swap(taken_key);
  } else if (reads) {
    platform::ResultCache::StatementKey(text, answer_key);
  }
  if (!rows && reads && s.Caching()) {
    if (const platform::CopiedRows* answer = s.answers().Find(answer_key)) {
      if (!traced) platform::TraceStatement(text);
      if (RunAnswered(*this, *answer)) state_->AheadIsAnswer(text, s.answers().generation());
      return;
    }
  }
  // Sends the text on its own.
  auto send = [&](Status& st) {
    if (Status b = s.Borrow(db); !b.ok()) {
      s.SetError(Status::Database(kNoConnection), Local(b.message()));
      platform::CountStatementRefused();
      return false;
    }
    if (!traced) platform::TraceStatement(text);
    traced = true;
    platform::TraceWireStatement(text);
    s.CountRoundTrip();
    s.CountServerReads();
    st = db->Query(text, rows);
    return true;
  };
  Status st;
  if (!rows && !send(st)) return;
  // The first row is read at once: the database says now whether the
  // statement ran, and the row waits for the first Next(). Its columns say
  // which field each fills; a result that lacks a field's column is refused
  // rather than read into the wrong fields.
  bool first_row = false;
  if (st.ok()) {
    first_row = rows->Step();
    if (!first_row) st = rows->status();
  }
  // A link lost on the way: the statement goes again, once, on a
  // connection made anew.
  if (!st.ok() && db->Broken()) {
    rows.reset();
    s.GiveBack(db);
    if (!send(st)) return;
    if (st.ok()) {
      first_row = rows->Step();
      if (!first_row) st = rows->status();
    }
  }
  if (first_row) {
    if (Status mapped = state_->columns.Map(decl_, *rows); !mapped.ok()) {
      first_row = false;
      st = mapped;
    }
  }
  if (!first_row) {
    rows.reset();
    s.GiveBack(db);
    if (!st.ok()) {
      s.SetError(Status::Database(kStatementRefused), Local(st.message()));
      platform::CountStatementRefused();
      return;
    }
    if (reads && s.Caching()) {
      s.answers().Keep(answer_key, platform::CopiedRows());
      state_->AheadIsAnswer(text, s.answers().generation());
    }
  } else if ((db->dialect() == platform::Dialect::kPostgres || (reads && s.Caching())) &&
             ReadWhole(*db, *rows, *state_)) {
    // A result that fits in the look-ahead is read whole: on a server its
    // connection is free at once, and a result read whole can be kept.
    rows.reset();
    s.GiveBack(db);
    if (reads && s.Caching() && state_->ahead_end.ok() && state_->ahead.size() <= kReadAheadRows) {
      s.answers().Keep(answer_key, state_->ahead);
      state_->AheadIsAnswer(text, s.answers().generation());
    }
  } else {
    state_->rows = std::move(rows);
    state_->rows_connection = db;
    state_->row_pending = true;
  }
  state_->planned = 0;
  if (s.PlansAhead()) PlanAhead(*this);
  s.ClearError();
}

bool Table::SendAhead(std::string_view sql) {
  Session& s = Session::Current();
  // The refusal belongs to the statement's own run, which arms it again.
  if (s.TakeRefusal() || !s.SendsAhead()) return false;
  return s.SendAhead(state_.get(), platform::Utf8From1252(sql));
}

bool Table::SendsAhead() const { return Session::Current().SendsAhead(); }

void Table::VisitRowsAhead(bool (*each)(void* context), void* context) {
  platform::CopiedRows& ahead = state_->ahead;
  if (ahead.left() == 0) return;
  // Nothing is told here: a row's faults are told when Next() hands it out.
  std::vector<unsigned char> held(buffer(), buffer() + decl_.record_size);
  const std::size_t at = ahead.position();
  while (ahead.Step()) {
    platform::FillFaults quiet;
    platform::FillRecord(decl_, state_->columns, buffer(), ahead, quiet);
    if (!each(context)) break;
  }
  ahead.MoveTo(at);
  std::memcpy(buffer(), held.data(), held.size());
}

bool Table::ResultReadWhole() const { return !state_->rows && state_->ahead_end.ok(); }

std::size_t Table::RowsAhead() const { return state_->ahead.left(); }

void Table::RefuseStatement(std::string_view reason) {
  state_->EndRows();
  Session::Current().SetError(Status::Refused(std::string(reason)), "");
  platform::CountStatementRefused();
}

void Table::GetByKey(const KeyDecl& key) { ReadByKey(*this, key); }

int Table::Relations::Open(int) {
  ++t_.state()->relations_open;
  Session::Current().RelationOpened();
  return 0;
}

int Table::Relations::Close(int) {
  if (t_.state()->relations_open > 0) {
    --t_.state()->relations_open;
    Session::Current().RelationClosed();
  }
  return 0;
}

int Table::Relations::open_count() const { return t_.state()->relations_open; }

// Preparing a file manager for use also makes sure the table is there, so
// that a table the run needs but lacks is told even when no row of it is
// ever read. Once found, a table is not looked for again on the same
// connections; once one is not found, the run has failed and the others
// are not looked for (each look at a locked file waits out its timeout).
int Table::Access::UseFile(int) {
  TableState& st = *t_.state();
  st.prepared = true;
  Session& s = Session::Current();
  if (st.probed || s.probe_failed()) return 0;
  // On a server the first probe asks for every table of the thread at once.
  if (!st.probed_together) s.ProbeTables();
  if (st.probed) return 0;
  Connection* db = nullptr;
  Status found = s.Main(db);
  if (found.ok()) {
    std::unique_ptr<Statement> probe;
    const std::string text = platform::ProbeText(t_.decl());
    platform::TraceWireStatement(text);
    found = db->Query(text, probe);
    if (found.ok() && !probe->Step()) found = probe->status();
  }
  if (!found.ok()) {
    ReadFailed(t_, kReadFailed, found.message());
    s.ProbeFailed();
    return kFailed;
  }
  st.probed = true;
  return 0;
}

bool Table::Access::prepared() const { return t_.state()->prepared; }

// The host program's progress: the order count arrives in WDUM's one
// field, and each order row read is one order further.
static void NoteOrderCount(const Table& t) {
  if (&t.decl() == &kOcpDecl) platform::CountOrderRead();
  if (&t.decl() != &kWdumDecl) return;
  const char* text = reinterpret_cast<const char*>(t.buffer());
  platform::CountOrdersSelected(std::strtol(text, nullptr, 10));
}

int Table::Access::Next() {
  Session& s = Session::Current();
  TableState& st = *t_.state();
  // The end of the rows, or a read that failed: the sequence is over either
  // way, but a failed read is told and fails the run.
  auto end_rows = [&](const Status& how) {
    st.EndRows();
    if (!how.ok()) {
      ReadFailed(t_, kReadFailed, how.message());
      return kFailed;
    }
    s.SetError(NoMoreRows());
    return kNone;
  };
  if (st.ahead.left() == 0) ReadNextWindow(t_);
  if (s.PlansAhead()) PlanAhead(t_);
  if (st.ahead.Step()) {
    ++st.row_number;
    FillFromAhead(t_, st);
    NoteOrderCount(t_);
    s.ClearError();
    return kRead;
  }
  if (!st.rows) return end_rows(Status(st.ahead_end));
  if (st.row_pending) {
    st.row_pending = false;
  } else if (!st.rows->Step()) {
    return end_rows(Status(st.rows->status()));
  }
  Fill(t_, st.columns, *st.rows, ++st.row_number);
  NoteOrderCount(t_);
  s.ClearError();
  return kRead;
}

int Table::Access::Fetch(const KeyDecl& key) { return ReadByKey(t_, key); }

TableState::TableState() { platform::Session::Current().Register(this); }

TableState::~TableState() {
  Forget();
  platform::Session::Current().Unregister(this);
}

bool TableState::AnswerAgain(std::string_view text, unsigned long generation) {
  if (ahead_kept || last_text.empty() || generation != last_generation || text != last_text) {
    return false;
  }
  std::swap(ahead, last);
  std::swap(ahead_serial, last_serial);
  std::swap(ahead_text, last_text);
  last_text.clear();
  ahead_kept = true;
  ahead_generation = generation;
  ahead.Reset();
  return true;
}

void TableState::AheadIsAnswer(std::string_view text, unsigned long generation) {
  ahead_kept = true;
  ahead_text = text;
  ahead_generation = generation;
}

void TableState::EndRows() {
  if (ahead_kept) {
    std::swap(ahead, last);
    std::swap(ahead_serial, last_serial);
    std::swap(ahead_text, last_text);
    last_generation = ahead_generation;
    ahead_kept = false;
  }
  ahead.Clear();
  ahead_serial = ++serials;
  ahead_end = Status::Ok();
  rows.reset();
  row_pending = false;
  if (rows_connection) platform::Session::Current().GiveBack(rows_connection);
  rows_connection = nullptr;
}

void TableState::Forget() {
  EndRows();
  ForgetKeyed();
}

void TableState::ForgetKeyed() {
  keyed_.clear();
  probed = probed_together = false;
}

Status TableState::KeyedRead(Connection& db, const TableDecl& decl, const KeyDecl& key,
                             Keyed*& out) {
  for (auto& k : keyed_) {
    if (k->key == &key) {
      out = k.get();
      return Status::Ok();
    }
  }
  auto k = std::make_unique<Keyed>();
  k->key = &key;
  if (Status s = db.Prepare(platform::KeyedSelectText(decl, key), k->read); !s.ok()) return s;
  out = k.get();
  keyed_.push_back(std::move(k));
  return Status::Ok();
}

}  // namespace eoc::host

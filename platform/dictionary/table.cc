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
#include "platform/dictionary/row_mapping.h"
#include "platform/dictionary/session.h"
#include "platform/dictionary/table_state.h"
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
// stays the same whatever the size of the result.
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

void Fill(Table& t, const platform::ColumnMap& map, const Statement& row, long row_number) {
  platform::FillFaults faults;
  platform::FillRecord(t.decl(), map, t.buffer(), row, faults);
  if (faults.any()) platform::ReportFillFaults(t.decl(), map, row, row_number, faults);
}

// What the table is called in messages about its reads.
std::string TableNamed(const Table& t) { return "la tabla " + std::string(t.decl().label); }

void ReadFailed(const Table& t, const char* text, std::string_view reason) {
  Session& s = Session::Current();
  const std::string local = Local(reason);
  s.SetError(Status::Database(text), local);
  s.ReportReadFailure(TableNamed(t), local);
}

int ReadByKey(Table& t, const KeyDecl& key) {
  Session& s = Session::Current();
  Connection* db = nullptr;
  if (Status st = s.Main(db); !st.ok()) {
    ReadFailed(t, kNoConnection, st.message());
    return kFailed;
  }
  TableState::Keyed* keyed = nullptr;
  if (Status st = t.state()->KeyedRead(*db, t.decl(), key, keyed); !st.ok()) {
    ReadFailed(t, kReadFailed, st.message());
    return kFailed;
  }
  Statement& read = *keyed->read;
  platform::BindKey(t.decl(), key, t.buffer(), read);
  platform::TraceKeyedRead(t.decl(), key, t.buffer());
  s.CountRoundTrip();
  int result = kRead;
  if (read.Step()) {
    if (Status st = keyed->columns.mapped() ? Status::Ok() : keyed->columns.Map(t.decl(), read);
        !st.ok()) {
      ReadFailed(t, kReadFailed, st.message());
      result = kFailed;
    } else {
      Fill(t, keyed->columns, read, 1);
      s.ClearError();
    }
  } else if (!read.status().ok()) {
    ReadFailed(t, kReadFailed, read.status().message());
    result = kFailed;
  } else {
    s.SetError(NoRowWithTheKey());
    result = kNone;
  }
  read.Reset();
  return result;
}

// Copies the rows of `rows` (on its first row) into the table's look-ahead,
// up to kReadAheadRows, or all of them where the thread works on one
// connection (the next statement goes on it). True when the result ended
// within them (then `ahead_end` says how); false when `rows` is on the row
// after them.
bool ReadWhole(Statement& rows, TableState& state) {
  const bool all = Session::Current().OnMainAlone();
  do {
    if (!all && state.ahead.size() == kReadAheadRows) return false;
    state.ahead.Append(rows);
  } while (rows.Step());
  state.ahead_end = rows.status();
  return true;
}

}  // namespace

Table::Table(const TableDecl& decl, void* record)
    : decl_(decl), record_(record), state_(std::make_unique<TableState>()) {}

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
  std::unique_ptr<Statement> rows = s.TakeAhead(state_.get(), text, db);
  Status st;
  if (!rows) {
    if (Status b = s.Borrow(db); !b.ok()) {
      s.SetError(Status::Database(kNoConnection), Local(b.message()));
      platform::CountStatementRefused();
      return;
    }
    platform::TraceStatement(text);
    s.CountRoundTrip();
    st = db->Query(text, rows);
  }
  // The first row is read at once: the database says now whether the
  // statement ran, and the row waits for the first Next(). Its columns say
  // which field each fills; a result that lacks a field's column is refused
  // rather than read into the wrong fields.
  bool first_row = false;
  if (st.ok()) {
    first_row = rows->Step();
    if (!first_row) st = rows->status();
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
  } else if (db->dialect() == platform::Dialect::kPostgres && ReadWhole(*rows, *state_)) {
    rows.reset();
    s.GiveBack(db);
  } else {
    state_->rows = std::move(rows);
    state_->rows_connection = db;
    state_->row_pending = true;
  }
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
  Connection* db = nullptr;
  Status found = s.Main(db);
  if (found.ok()) {
    std::unique_ptr<Statement> probe;
    found = db->Query("SELECT * FROM " + std::string(t_.decl().label) + " WHERE 1 = 0", probe);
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
  if (st.ahead.Step()) {
    Fill(t_, st.columns, st.ahead, ++st.row_number);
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

void TableState::EndRows() {
  ahead.Clear();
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
  probed = false;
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

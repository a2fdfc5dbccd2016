#include "platform/dictionary/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "eoc/host_api/host.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "eoc/tables.h"
#include "platform/dictionary/row_mapping.h"
#include "platform/dictionary/table_state.h"
#include "platform/run_tally.h"
#include "platform/sql/database.h"

namespace eoc::platform {
namespace {

// More open row sequences than this on one thread means a runaway nesting.
constexpr std::size_t kMaxPooled = 16;

// Unusable rows told one by one in a run.
constexpr long kUnusableRowsTold = 100;

// How long the reconnection after a lost link waits for the server.
constexpr auto kReconnectWait = std::chrono::milliseconds(5000);
constexpr auto kReconnectStep = std::chrono::milliseconds(100);

constexpr const char* kLost =
    "Se perdi\xF3 la conexi\xF3n con la base de datos; se vuelve a conectar para la "
    "instrucci\xF3n siguiente.";
constexpr const char* kLostInSnapshot =
    "Se perdi\xF3 la conexi\xF3n con la base de datos; se vuelve a conectar para la "
    "instrucci\xF3n siguiente, y el resto de la ejecuci\xF3n lee los datos tal como est\xE9n "
    "entonces.";

constexpr const char* kReplacedNotice =
    "Algunos textos de la base de datos tienen caracteres que no se pueden mostrar; "
    "se reemplazaron por \"?\".";

// The session and the tables of one thread. The tables go first: their
// statements must end before the connections close.
struct ThreadData {
  Session session;
  std::optional<host::Tables> tables;
  ~ThreadData() { tables.reset(); }
};

ThreadData& Data() {
  thread_local ThreadData data;
  return data;
}

std::atomic<bool> g_one_connection{false};

}  // namespace

Session& Session::Current() { return Data().session; }

void Session::UseOneConnection(bool one) { g_one_connection.store(one, std::memory_order_release); }

bool Session::OneConnection() { return g_one_connection.load(std::memory_order_acquire); }

bool Session::OnMainAlone() const {
  return OneConnection() || (snapshot_on_ && snapshot_on_->dialect() == Dialect::kPostgres);
}

long ThisThreadRoundTrips() { return Session::Current().round_trips(); }

long ThisThreadServerReads() { return Session::Current().server_reads(); }

Session::~Session() { Close(); }

void Session::SyncWithChoice() {
  // Runs before every statement and keyed read: the shared choice is copied
  // only when it changed.
  if (DatabaseGeneration() == generation_) return;
  const DatabaseChoice choice = CurrentDatabase();
  Close();
  generation_ = choice.generation;
  url_ = choice.url;
}

Status Session::Connect(std::unique_ptr<Connection>& out) {
  if (url_.empty()) return Status::InvalidInput("no se ha elegido la base de datos");
  Status s = OpenConnection(url_, /*create=*/false, out);
  // Right after a lost link the server is likely restarting: the one
  // reconnection waits for it a while, as a busy SQLite file is waited for.
  for (auto waited = std::chrono::milliseconds(0);
       !s.ok() && reconnecting_ && waited < kReconnectWait; waited += kReconnectStep) {
    std::this_thread::sleep_for(kReconnectStep);
    s = OpenConnection(url_, /*create=*/false, out);
  }
  reconnecting_ = false;
  return s;
}

// A server that restarted or went away leaves every connection to it
// useless: once one of them is found broken, the idle ones and the main
// connection (with the reads prepared on it) are dropped, and the next
// statement connects anew, once. Connections lent to open row sequences
// stay with them; those sequences end by themselves, their failed reads
// told.
void Session::DropBrokenConnections() {
  bool broken = main_ && main_->Broken();
  for (const Pooled& p : pool_) broken = broken || (p.users == 0 && p.connection->Broken());
  if (!broken) return;
  for (host::TableState* t : tables_) t->ForgetKeyed();
  if (main_ && sent_on_ == main_.get()) DropSent();
  // The server ended the run's snapshot with the link: the rest of the run
  // reads in one begun anew, and says so.
  const bool in_snapshot = snapshot_on_ != nullptr;
  ForgetMain();
  std::erase_if(pool_, [](const Pooled& p) { return p.users == 0; });
  idle_.clear();
  reconnecting_ = true;
  host::Notice(in_snapshot ? kLostInSnapshot : kLost);
}

Status Session::Main(Connection*& out) {
  SyncWithChoice();
  DropBrokenConnections();
  // On one connection, statements sent ahead and not yet run give way to
  // any other use of it; they go again one by one in their turn.
  if (OnMainAlone() && sent_on_) DropSent();
  if (!main_) {
    if (Status s = Connect(main_); !s.ok()) return s;
  }
  if (relations_open_ > 0 && snapshot_on_ != main_.get()) {
    Status begun = BeginRunSnapshot();
    // A link lost between two runs is found as the snapshot begins: the
    // run connects anew, once.
    if (!begun.ok() && main_->Broken()) {
      DropBrokenConnections();
      if (Status s = Connect(main_); !s.ok()) return s;
      begun = BeginRunSnapshot();
    }
    if (!begun.ok()) {
      bool lossy = false;
      ReportReadFailure("la base de datos tal como estaba al empezar",
                        Utf8To1252(begun.message(), lossy));
    }
  }
  out = main_.get();
  return Status::Ok();
}

Status Session::Borrow(Connection*& out) {
  Connection* main = nullptr;
  if (Status s = Main(main); !s.ok()) return s;
  if (main->dialect() == Dialect::kSqlite || OnMainAlone()) {
    out = main;
    return Status::Ok();
  }
  // The connection given back last is the warmest: its server backend has
  // just answered and its caches hold what the next statement reads.
  if (!idle_.empty()) {
    Pooled& p = pool_[idle_.back()];
    idle_.pop_back();
    p.users = 1;
    out = p.connection.get();
    return Status::Ok();
  }
  if (pool_.size() >= kMaxPooled) {
    return Status::Refused("demasiadas consultas abiertas a la vez en este hilo");
  }
  Pooled p;
  if (Status s = Connect(p.connection); !s.ok()) return s;
  p.users = 1;
  out = p.connection.get();
  pool_.push_back(std::move(p));
  return Status::Ok();
}

void Session::GiveBack(Connection* c) {
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    Pooled& p = pool_[i];
    if (p.connection.get() != c || p.users == 0) continue;
    if (--p.users == 0) idle_.push_back(i);
    // Only the pipeline's own hold is left: nothing of it is open now.
    if (p.users == 1 && c == sent_on_ && drop_sent_) DropSent();
  }
}

bool Session::SendAhead(host::TableState* table, std::string utf8) {
  // A line's requisitions, one per requisition line read whole, and what
  // follows them.
  constexpr std::size_t kMaxAhead = 80;
  if (!SendsAhead() || noted_.size() >= kMaxAhead) return false;
  noted_.push_back({table, std::move(utf8)});
  return true;
}

void Session::SendNoted() {
  // Taken first: borrowing may find another database chosen and close
  // everything, the notes included.
  std::vector<Noted> batch = std::move(noted_);
  noted_.clear();
  std::vector<std::string> texts;
  texts.reserve(batch.size());
  // A text sent once is answered once: the ones after it in the batch are
  // read from the run's answers by their turn (or, where the first one's
  // result was not kept, sent on their own then).
  std::set<std::string> keys;
  for (Noted& n : batch) {
    // The table's last statement again is answered by the rows it holds,
    // without its key.
    if (PlansAhead() && n.table->HoldsAnswer(n.text, answers_.generation())) {
      n.answered = true;
      continue;
    }
    if (PlansAhead() && ResultCache::OnlyReads(n.text)) {
      ResultCache::StatementKey(n.text, n.key);
      n.answered = answers_.Find(n.key) != nullptr || !keys.insert(n.key).second;
    }
    if (!n.answered) texts.push_back(n.text);
  }
  Connection* db = nullptr;
  std::vector<std::unique_ptr<Statement>> results;
  if (!texts.empty()) {
    if (!Borrow(db).ok()) return;
    if (!db->SendAll(texts, results, Connection::Skipped::kAgain)) {
      GiveBack(db);
      return;
    }
    if (TracingWire()) TraceWire("P\t" + std::to_string(texts.size()));
    for (const std::string& t : texts) TraceWireStatement(t);
    CountRoundTrip();
    CountServerReads(static_cast<long>(texts.size()));
  }
  for (const Noted& n : batch) TraceStatement(n.text);
  sent_results_.clear();
  sent_results_.resize(batch.size());
  for (std::size_t i = 0, sent = 0; i < batch.size(); ++i) {
    if (!batch[i].answered) sent_results_[i] = std::move(results[sent++]);
  }
  sent_ = std::move(batch);
  next_sent_ = 0;
  sent_on_ = db;
  drop_sent_ = false;
}

// Ends the pipeline: the results not taken are read away, in order.
void Session::DropSent() {
  Connection* on = sent_on_;
  sent_on_ = nullptr;
  drop_sent_ = false;
  sent_.clear();
  for (auto& r : sent_results_) r.reset();  // in order: each reads its result away
  sent_results_.clear();
  next_sent_ = 0;
  if (on) GiveBack(on);
}

std::unique_ptr<Statement> Session::TakeAhead(host::TableState* table, std::string_view utf8,
                                              Connection*& on, bool& traced, std::string& key) {
  key.clear();
  auto is = [&](const Noted& n) { return n.table == table && n.text == utf8; };
  if (sent_.empty() && !noted_.empty()) {
    if (is(noted_.front())) {
      SendNoted();
    } else {
      noted_.clear();
    }
  }
  if (sent_.empty()) return nullptr;
  std::size_t users = 1;
  for (const Pooled& p : pool_) {
    if (sent_on_ && p.connection.get() == sent_on_) users = static_cast<std::size_t>(p.users);
  }
  // On one connection every result is read whole before the next statement:
  // none of the pipeline's is open.
  if (OnMainAlone()) users = 1;
  const bool next = next_sent_ < sent_.size() && is(sent_[next_sent_]);
  // An answered one was never sent: it waits for nothing before it.
  if (next && sent_[next_sent_].answered) {
    key.swap(sent_[next_sent_].key);
    ++next_sent_;
    traced = true;
    if (next_sent_ == sent_.size()) DropSent();
    return nullptr;
  }
  // The next result can be read only when the one before it is over. A
  // pipeline whose connection broke gives no more: what was sent on it goes
  // again in its turn, on a connection made anew, as one statement would.
  if (next && users == 1 && !sent_on_->Broken()) {
    key.swap(sent_[next_sent_].key);
    std::unique_ptr<Statement> st = std::move(sent_results_[next_sent_++]);
    on = sent_on_;
    for (Pooled& p : pool_) {
      if (p.connection.get() == on) ++p.users;
    }
    if (next_sent_ == sent_.size()) DropSent();
    return st;
  }
  if (users == 1) {
    DropSent();
  } else {
    drop_sent_ = true;
  }
  return nullptr;
}

void Session::ProbeTables() {
  // Connected first: before it, SendsAhead cannot tell SQLite, where each
  // table is looked for on its own.
  Connection* db = nullptr;
  if (!Borrow(db).ok()) return;
  if (!SendsAhead()) {
    GiveBack(db);
    return;
  }
  std::vector<host::TableState*> wanted;
  for (host::TableState* t : tables_) {
    if (!t->probed && !t->probed_together && t->decl) wanted.push_back(t);
  }
  // In the order of their names, so that what the server receives reads
  // the same in every run.
  std::sort(wanted.begin(), wanted.end(), [](const host::TableState* a, const host::TableState* b) {
    return std::strcmp(a->decl->label, b->decl->label) < 0;
  });
  std::vector<std::string> texts;
  for (host::TableState* t : wanted) {
    t->probed_together = true;
    texts.push_back(ProbeText(*t->decl));
  }
  std::vector<std::unique_ptr<Statement>> results;
  if (texts.size() < 2 || !db->SendAll(texts, results, Connection::Skipped::kNotAgain)) {
    GiveBack(db);
    return;
  }
  if (TracingWire()) TraceWire("P\t" + std::to_string(texts.size()));
  for (const std::string& t : texts) TraceWireStatement(t);
  for (std::size_t i = 0; i < results.size(); ++i) {
    Statement& r = *results[i];
    wanted[i]->probed = !r.Step() && r.status().ok();
    results[i].reset();
  }
  GiveBack(db);
}

void Session::SetError(Status error, std::string back_end) {
  last_error_ = std::move(error);
  back_end_error_ = std::move(back_end);
}

void Session::SetError(const Status& error) {
  last_error_ = error;
  back_end_error_.clear();
}

void Session::ClearError() {
  last_error_ = Status::Ok();
  back_end_error_.clear();
}

std::optional<std::string> Session::TakeRefusal() {
  std::optional<std::string> r = std::move(refusal_);
  refusal_.reset();
  return r;
}

void Session::RelationOpened() {
  if (relations_open_++ == 0) {
    told_this_run_.clear();
    unusable_rows_this_run_ = 0;
    answers_.Clear();
    plan_.ForgetRefused();
  }
}

void Session::RelationClosed() {
  if (relations_open_ > 0 && --relations_open_ == 0) {
    EndRunSnapshot();
    answers_.Clear();
  }
}

Status Session::BeginRunSnapshot() {
  // Statements sent ahead before it would read outside it.
  if (sent_on_) DropSent();
  snapshot_on_ = main_.get();
  Status s = main_->BeginReadSnapshot();
  if (!s.ok()) snapshot_on_ = nullptr;
  return s;
}

void Session::EndRunSnapshot() {
  if (!snapshot_on_) return;
  Connection* on = snapshot_on_;
  snapshot_on_ = nullptr;
  if (sent_on_) DropSent();
  // What a run wrote inside it (a setting made on first use, on SQLite)
  // is kept here.
  if (Status s = on->EndReadSnapshot(); !s.ok()) {
    bool lossy = false;
    host::Notice("No se pudo terminar la lectura de la base de datos: " +
                 Utf8To1252(s.message(), lossy));
  }
}

void Session::ForgetMain() {
  snapshot_on_ = nullptr;
  setting_read_.reset();
  main_.reset();
}

Status Session::SettingRead(std::string_view sql, Statement*& out) {
  Connection* db = nullptr;
  if (Status s = Main(db); !s.ok()) return s;
  if (!setting_read_) {
    if (Status s = db->Prepare(sql, setting_read_); !s.ok()) return s;
  }
  out = setting_read_.get();
  return Status::Ok();
}

void Session::ReportReplacedCharacters() {
  if (FirstThisRun("replaced characters")) host::Notice(kReplacedNotice);
}

bool Session::FirstThisRun(std::string what) {
  return told_this_run_.insert(std::move(what)).second;
}

void Session::ReportReadFailure(std::string_view what, std::string_view reason) {
  CountReadFailed();
  if (!FirstThisRun("read " + std::string(what))) return;
  host::Notice("No se pudo leer " + std::string(what) + ": " + std::string(reason));
}

void Session::ReportUnusableRow(std::string_view text) {
  CountRowUnusable();
  // Each row is told, up to a point: a database whose columns are all
  // wider than their fields would bury the terminal. The count at the end
  // of the run holds them all.
  ++unusable_rows_this_run_;
  if (unusable_rows_this_run_ <= kUnusableRowsTold) host::Notice(text);
  if (unusable_rows_this_run_ == kUnusableRowsTold) {
    host::Notice("No se dicen m\xE1s filas que no se pueden usar; se cuentan al final.");
  }
}

void Session::ReportUnreadableValue(std::string_view column, std::string_view text) {
  if (FirstThisRun("value " + std::string(column))) host::Notice(text);
}

void Session::Close() {
  answers_.Clear();
  noted_.clear();
  sent_.clear();
  for (auto& r : sent_results_) r.reset();
  sent_results_.clear();
  sent_on_ = nullptr;
  drop_sent_ = false;
  for (host::TableState* t : tables_) t->Forget();
  idle_.clear();
  pool_.clear();
  if (main_ && snapshot_on_ == main_.get()) main_->EndReadSnapshot().IgnoreFailure();
  ForgetMain();
}

}  // namespace eoc::platform

namespace eoc::host {

Tables::Tables() = default;
Tables::~Tables() = default;

Tables& ThreadTables() {
  auto& tables = platform::Data().tables;
  if (!tables) tables.emplace();
  return *tables;
}

const Status& LastError() { return platform::Session::Current().last_error(); }

void PlanReads(std::span<const PlannedRead> plan) { platform::Session::Current().plan().Set(plan); }
void PlanKeyedReads(std::span<const PlannedKeyedRead> plan) {
  platform::Session::Current().plan().SetKeyed(plan);
}
const char* BackEndError() { return platform::Session::Current().back_end_error().c_str(); }

}  // namespace eoc::host

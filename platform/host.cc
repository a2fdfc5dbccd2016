// The process-wide configuration of the host platform: the database every
// thread's tables use and the statement trace.
#include "eoc/host_api/host.h"

#include <atomic>

#include "eoc/host_api/connection.h"
#include "platform/dictionary/session.h"
#include "platform/runtime/mutex.h"
#include "platform/sql/database.h"
#include "platform/sql/url_parts.h"

namespace eoc::platform {
namespace {

// Guards the chosen database and the trace files; holding it while a line is written keeps lines
// of different threads from mixing.
Mutex g_mu;
DatabaseChoice g_choice EOC_GUARDED_BY(g_mu);
std::atomic<unsigned long> g_generation{0};  // g_choice.generation, readable without g_mu

// The trace files.
struct Traces {
  std::FILE* statements = nullptr;
  std::FILE* reads = nullptr;  // every read
  std::FILE* wire = nullptr;   // what the servers received
};
Traces g_traces EOC_GUARDED_BY(g_mu);
// Whether each trace is on, readable without g_mu: runs on several threads
// send statements without meeting on the lock when nothing is traced.
std::atomic<bool> g_tracing_statements{false};
std::atomic<bool> g_tracing_reads{false};
std::atomic<bool> g_tracing_wire{false};

constexpr std::string_view kSqlitePrefix = "sqlite:";

}  // namespace

std::string UrlWithDatabase(std::string_view server_url, std::string_view database) {
  const std::size_t scheme = server_url.find("://");
  const std::size_t slash = server_url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  const std::size_t query = server_url.find('?');
  std::string out(server_url.substr(0, slash == std::string_view::npos ? query : slash));
  out += '/';
  out += database;
  if (query != std::string_view::npos) out += server_url.substr(query);
  return out;
}

std::string UrlWithoutPassword(std::string_view url) {
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return PostgresUrlForMessages(url);
  }
  std::string out(url);
  const std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const std::size_t host_start = scheme + 3;
    const std::size_t at = out.find('@', host_start);
    const std::size_t slash = out.find('/', host_start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const std::size_t colon = out.find(':', host_start);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  // "password=..." up to the next '&' (query) or blank (keyword form).
  for (auto p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    // 9 is the length of "password="; an empty value gets the three stars too.
    const std::size_t value = p + 9;
    const std::size_t end = out.find_first_of("& ", value);
    out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
  }
  return out;
}

Status UseDatabase(std::string_view url) {
  Dialect dialect;
  if (url.starts_with(kSqlitePrefix)) {
    // The probe below says what is wrong with the file named.
    if (url.size() == kSqlitePrefix.size())
      return Status::InvalidInput("falta la ruta del archivo en \"sqlite:\"");
    dialect = Dialect::kSqlite;
  } else if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    dialect = Dialect::kPostgres;
  } else {
    return Status::InvalidInput("base de datos no reconocida: " + UrlWithoutPassword(url) +
                                " (se espera sqlite:RUTA o postgresql://...)");
  }
  // Connect once now, so that a wrong database is reported here, in one line.
  std::unique_ptr<Connection> probe;
  // Made before the lock is taken, so a slow server holds up no other thread here, and a failure
  // leaves the earlier choice in place.
  if (Status s = OpenConnection(url, /*create=*/false, probe); !s.ok()) {
    std::string m = s.message();
    for (char& c : m) {
      if (c == '\n') c = ' ';
    }
    return Status::InvalidInput(m);
  }
  MutexLock lock(&g_mu);
  g_choice.url = std::string(url);
  g_choice.dialect = dialect;
  // Counts each successful call, even for the same URL. Published while g_mu is held, so a thread
  // that sees the new number and then asks CurrentDatabase gets this choice or a later one.
  ++g_choice.generation;
  g_generation.store(g_choice.generation, std::memory_order_release);
  return Status::Ok();
}

DatabaseChoice CurrentDatabase() {
  MutexLock lock(&g_mu);
  return g_choice;
}

unsigned long DatabaseGeneration() { return g_generation.load(std::memory_order_acquire); }

Dialect CurrentDialect() { return CurrentDatabase().dialect; }

std::string DatabaseDisplayName() { return UrlWithoutPassword(CurrentDatabase().url); }

void CloseThreadDatabase() { Session::Current().Close(); }

void UseOneConnectionPerThread(bool one) { Session::UseOneConnection(one); }

Status ConnectThreadDatabase() {
  Connection* db = nullptr;
  return Session::Current().Main(db);
}

void TraceStatementsTo(std::FILE* file) {
  // Writers hold g_mu while they use the file, so once this returns none is still writing to the
  // earlier one. The file is not closed here; null turns the trace off.
  MutexLock lock(&g_mu);
  g_traces.statements = file;
  g_tracing_statements.store(file != nullptr, std::memory_order_release);
}

void TraceStatement(std::string_view utf8) {
  // The reads trace gets the statement too, as one escaped line marked S, whether or not the
  // statement trace is on. This comes before g_mu is taken below, because TraceRead takes it
  // itself.
  if (TracingReads()) TraceRead("S\t" + EscapeForTrace(utf8));
  if (!g_tracing_statements.load(std::memory_order_acquire)) return;
  MutexLock lock(&g_mu);
  std::FILE* const trace = g_traces.statements;
  // The trace may have been switched off between the flag's test and the lock.
  if (trace == nullptr) return;
  std::fwrite(utf8.data(), 1, utf8.size(), trace);
  std::fputc('\n', trace);
  // Flushed for each statement, so what was sent last is in the file even if the process dies;
  // WriteTraceLine leaves that to the stream's buffer.
  std::fflush(trace);
}

namespace {

// Where a trace goes: its file under g_mu, and whether it is on, readable
// without the lock.
void SetTrace(std::FILE* Traces::*trace, std::atomic<bool>& on, std::FILE* file) {
  MutexLock lock(&g_mu);
  g_traces.*trace = file;
  on.store(file != nullptr, std::memory_order_release);
}

// One whole line of a trace.
void WriteTraceLine(std::FILE* Traces::*which, std::string_view line) {
  MutexLock lock(&g_mu);
  std::FILE* const trace = g_traces.*which;
  if (trace == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), trace);
  std::fputc('\n', trace);
}

}  // namespace

void TraceReadsTo(std::FILE* file) { SetTrace(&Traces::reads, g_tracing_reads, file); }

bool TracingReads() { return g_tracing_reads.load(std::memory_order_acquire); }

// Takes the lock even when the trace is off; asking TracingReads first spares that and the
// building of the line.
void TraceRead(std::string_view line) { WriteTraceLine(&Traces::reads, line); }

void TraceWireTo(std::FILE* file) { SetTrace(&Traces::wire, g_tracing_wire, file); }

bool TracingWire() { return g_tracing_wire.load(std::memory_order_acquire); }

void TraceWire(std::string_view line) {
  if (TracingWire()) WriteTraceLine(&Traces::wire, line);
}

void TraceWireStatement(std::string_view utf8) {
  // Tested before escaping, so no string is built when the trace is off.
  if (TracingWire()) TraceWire("S\t" + EscapeForTrace(utf8));
}

std::string EscapeForTrace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Escaped as well, so that a real backslash followed by t cannot be taken for an escaped
      // tab.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace eoc::platform

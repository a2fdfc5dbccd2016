// The process-wide configuration of the host platform: the database every
// thread's tables use, the statement trace and the progress counters.
#include "platform/host.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "eoc01/host/globals.h"
#include "platform/dictionary/session.h"
#include "platform/sql/connection.h"
#include "platform/sql/database.h"

namespace eoc::platform {
namespace {

std::mutex g_mu;  // guards the choice and the trace file
DatabaseChoice g_choice;
std::FILE* g_trace = nullptr;
std::atomic<long> g_pages{0};
std::atomic<long> g_outputs_failed{0};

constexpr std::string_view kSqlitePrefix = "sqlite:";

// postgresql://user:secret@host/db?password=x -> postgresql://user@host/db
std::string WithoutPassword(std::string url) {
  const std::size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t at = url.find('@', start);
    const std::size_t slash = url.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const std::size_t colon = url.find(':', start);
      if (colon != std::string::npos && colon < at) url.erase(colon, at - colon);
    }
  }
  for (const char* key : {"?password=", "&password="}) {
    const std::size_t p = url.find(key);
    if (p == std::string::npos) continue;
    const std::size_t end = url.find('&', p + 1);
    if (end == std::string::npos) {
      url.erase(p);
    } else if (key[0] == '?') {
      url.erase(p + 1, end - p);  // the parameter and the '&' after it
    } else {
      url.erase(p, end - p);
    }
  }
  return url;
}

}  // namespace

Status UseDatabase(std::string_view url) {
  Dialect dialect;
  if (url.starts_with(kSqlitePrefix)) {
    const std::string path(url.substr(kSqlitePrefix.size()));
    std::error_code ec;
    if (path.empty()) return Status::Error("falta la ruta del archivo en \"sqlite:\"");
    if (!std::filesystem::is_regular_file(path, ec)) {
      return Status::Error("no existe el archivo de base de datos " + path);
    }
    dialect = Dialect::kSqlite;
  } else if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    dialect = Dialect::kPostgres;
  } else {
    return Status::Error("base de datos no reconocida: " + WithoutPassword(std::string(url)) +
                         " (se espera sqlite:RUTA o postgresql://...)");
  }
  // Connect once now, so that a wrong database is reported here, in one line.
  std::unique_ptr<Connection> probe;
  if (Status s = OpenConnection(url, /*create=*/false, probe); !s.ok()) {
    std::string m = s.message();
    for (char& c : m) {
      if (c == '\n') c = ' ';
    }
    return Status::Error(m);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_choice.url = std::string(url);
  g_choice.dialect = dialect;
  ++g_choice.generation;
  return Status::Ok();
}

DatabaseChoice CurrentDatabase() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_choice;
}

Dialect CurrentDialect() { return CurrentDatabase().dialect; }

std::string DatabaseDisplayName() { return WithoutPassword(CurrentDatabase().url); }

void CloseThreadDatabase() { Session::Current().Close(); }

void TraceStatementsTo(std::FILE* file) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_trace = file;
}

void TraceStatement(std::string_view utf8) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_trace == nullptr) return;
  std::fwrite(utf8.data(), 1, utf8.size(), g_trace);
  std::fputc('\n', g_trace);
  std::fflush(g_trace);
}

ProgressCounters Progress() {
  ProgressCounters p;
  p.pages_written = g_pages.load();
  p.orders_reported = host::GLO.QTX.Records();
  p.outputs_failed = g_outputs_failed.load();
  return p;
}

void CountPageWritten() { ++g_pages; }
void CountOutputFailed() { ++g_outputs_failed; }

}  // namespace eoc::platform

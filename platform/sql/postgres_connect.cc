#include "platform/sql/postgres_connect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "eoc/types.h"
#include "platform/sql/url_parts.h"

namespace eoc::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFirstWait = std::chrono::milliseconds(50);
constexpr auto kLongestWait = std::chrono::milliseconds(1000);

// Refusals that end by themselves: a slot frees when another client leaves,
// a server that is starting up or in recovery soon takes connections.
bool RefusedForNow(const std::string& sqlstate) {
  return sqlstate == "53300" || sqlstate == "57P03";
}

bool IsSqlState(std::string_view s) {
  return s.size() == 5 && std::all_of(s.begin(), s.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z');
         });
}

// "LOCATION:  InitProcess, proc.c:360": where in the server's code the
// error was raised, which only the verbose form shows.
bool IsServerCodePlace(std::string_view line) {
  const auto c = line.rfind(".c:");
  if (c == std::string_view::npos || line.find(", ") == std::string_view::npos) return false;
  const std::string_view digits = line.substr(c + 3);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char d) {
    return std::isdigit(static_cast<unsigned char>(d));
  });
}

// The connection's connect_timeout (seconds), 0 for none.
int ConnectTimeout(PGconn* conn) {
  int seconds = 0;
  PQconninfoOption* options = PQconninfo(conn);
  for (PQconninfoOption* o = options; o && o->keyword; ++o) {
    if (std::string_view(o->keyword) == "connect_timeout" && o->val) seconds = std::atoi(o->val);
  }
  PQconninfoFree(options);
  return seconds;
}

// Drives a connection started with PQconnectStartParams to its end.
void Complete(PGconn* conn) {
  const int timeout = ConnectTimeout(conn);
  const auto deadline = Clock::now() + std::chrono::seconds(timeout);
  PostgresPollingStatusType st = PGRES_POLLING_WRITING;
  while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED && PQsocket(conn) >= 0) {
    pollfd p{PQsocket(conn), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    int wait_ms = -1;
    if (timeout > 0) {
      wait_ms = static_cast<int>(std::max<long long>(
          0,
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    }
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return;  // connect_timeout: the caller finds it not connected
    st = PQconnectPoll(conn);
  }
}

// The settings rows are read with: texts with standard backslashes, dates
// in ISO form, floating-point numbers written to read back exactly. What
// the server already has is left alone; what differs is set for the
// session. A pooler keeps DateStyle and standard_conforming_strings per
// client (it sets them again on whichever server connection serves it), so
// setting them changes no server connection for others; the server reports
// both at connect, so checking them costs no round trip. Only a server
// configured to write fewer float digits than its default gets
// extra_float_digits set as well. The same query names the server process
// that answers: behind a pooler it is not the one the connection was told
// of at its start.
bool SettleSession(PGconn* conn, std::string& message, bool& pooled) {
  std::string set;
  const char* conforming = PQparameterStatus(conn, "standard_conforming_strings");
  if (conforming == nullptr || std::string_view(conforming) != "on")
    set += "SET standard_conforming_strings = on;";
  const char* dates = PQparameterStatus(conn, "DateStyle");
  if (dates == nullptr || !std::string_view(dates).starts_with("ISO"))
    set += "SET DateStyle = 'ISO, YMD';";
  PGresult* r =
      PQexec(conn, "SELECT current_setting('extra_float_digits')::int < 1, pg_backend_pid()");
  bool asked = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQnfields(r) == 2;
  if (asked && std::string_view(PQgetvalue(r, 0, 0)) == "t") set += "SET extra_float_digits = 1;";
  if (asked) pooled = std::to_string(PQbackendPID(conn)) != PQgetvalue(r, 0, 1);
  PQclear(r);
  if (asked && !set.empty()) {
    r = PQexec(conn, set.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) asked = false;
    PQclear(r);
  }
  if (!asked) {
    message = std::string(host::TrimRight(PQerrorMessage(conn), "\n "));
    if (message.empty()) message = "el servidor no aceptó los ajustes de la sesión";
  }
  return asked;
}

// One attempt: the connection, or null with `message` and `sqlstate` set.
PGconn* TryConnect(const std::string& url, std::string& message, std::string& sqlstate,
                   bool& pooled) {
  // The URL names server, user and database. The password, if any, comes
  // from PGPASSWORD or the password file, which libpq reads itself. Only
  // parameters a connection pooler passes on go in the startup packet
  // (pgbouncer refuses "options"); the other settings follow in
  // SettleSession.
  const char* const keys[] = {"dbname", "client_encoding", "application_name", nullptr};
  const char* const values[] = {url.c_str(), "UTF8", "eoc", nullptr};
  PGconn* conn = PQconnectStartParams(keys, values, /*expand_dbname=*/1);
  if (conn == nullptr) {
    message = "sin memoria";
    return nullptr;
  }
  // The verbose form carries the server's SQLSTATE, which tells a refusal
  // for the moment from one for good.
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  if (PQstatus(conn) != CONNECTION_BAD) Complete(conn);
  if (PQstatus(conn) == CONNECTION_OK) {
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    if (SettleSession(conn, message, pooled)) return conn;
    PQfinish(conn);
    return nullptr;
  }
  message = ReadConnectFailure(PQerrorMessage(conn), sqlstate);
  if (message.empty()) message = "se agotó el tiempo de conexión (connect_timeout)";
  PQfinish(conn);
  return nullptr;
}

}  // namespace

std::string ReadConnectFailure(std::string_view verbose, std::string& sqlstate) {
  sqlstate.clear();
  std::string text(verbose);
  // "FATAL:  53300: sorry, too many clients already": the code follows the
  // severity.
  for (auto at = text.find(":  "); at != std::string::npos; at = text.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    if (IsSqlState(std::string_view(text).substr(code, 5)) &&
        text.compare(code + 5, 2, ": ") == 0) {
      sqlstate = text.substr(code, 5);
      text.erase(code, 7);
      break;
    }
  }
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (IsServerCodePlace(line)) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return std::string(host::TrimRight(out, "\n "));
}

Status ConnectPostgres(const std::string& url, PGconn*& out, bool& pooled) {
  const auto start = Clock::now();
  auto wait = std::chrono::duration_cast<Clock::duration>(kFirstWait);
  bool waited = false;
  for (;;) {
    std::string message, sqlstate;
    if (PGconn* conn = TryConnect(url, message, sqlstate, pooled)) {
      out = conn;
      return Status::Ok();
    }
    if (!RefusedForNow(sqlstate) || Clock::now() - start + wait > kConnectPatience) {
      // libpq's message may quote the URL or a part of it.
      const std::string after =
          waited ? " (se intentó durante " +
                       std::to_string(
                           std::chrono::duration_cast<std::chrono::seconds>(kConnectPatience)
                               .count()) +
                       " s)"
                 : "";
      return Status::Database("no se pudo conectar con PostgreSQL" + after + ": " +
                              MaskUrlSecrets(message, url));
    }
    std::this_thread::sleep_for(wait);
    waited = true;
    wait = std::min<Clock::duration>(wait * 2, kLongestWait);
  }
}

}  // namespace eoc::platform

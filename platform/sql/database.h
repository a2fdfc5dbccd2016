// The process-wide database choice and the statement trace, as the
// dictionary and the settings see them (set through platform/host.h).
#pragma once

#include <string>
#include <string_view>

#include "eoc/host_api/host.h"

namespace eoc::platform {

struct DatabaseChoice {
  std::string url;  // empty: UseDatabase was never called
  Dialect dialect = Dialect::kSqlite;
  unsigned long generation = 0;  // grows with every UseDatabase
};
DatabaseChoice CurrentDatabase();
// The choice's generation alone, read without the lock: a thread compares it
// with the one its connections were made for before every statement.
unsigned long DatabaseGeneration();

// Writes one statement, as sent, as a whole line of the trace (if any).
void TraceStatement(std::string_view utf8);
// The trace of every read (TraceReadsTo): whether it is on, one whole line
// of it, and a text escaped for it.
bool TracingReads();
void TraceRead(std::string_view line);
std::string EscapeForTrace(std::string_view text);
// The trace of what the servers received (TraceWireTo): whether it is on,
// one whole line of it, and a statement text as one.
bool TracingWire();
void TraceWire(std::string_view line);
void TraceWireStatement(std::string_view utf8);

// Opens a connection; a SQLite file is created only when `create` is true.
Status OpenConnection(std::string_view url, bool create, std::unique_ptr<class Connection>& out);

}  // namespace eoc::platform

// Configuration of the host platform by the host program and the tests:
// which database the threads' tables connect to, which user-interface back
// end answers the module's windows, and where statements are traced.
// Everything here is process-wide and set before a run starts.
#pragma once

#include "eoc/export.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "eoc/status.h"

namespace eoc::platform {

enum class Dialect { kSqlite, kPostgres };

// The database every thread's tables use. `url` is "sqlite:PATH" or a
// PostgreSQL connection URI ("postgresql://user@host:port/db"); a password
// comes from PGPASSWORD or the password file, never from the URL shown in
// messages. Each thread connects on its first use of a table.
// Before any run starts.
EOC_API Status UseDatabase(std::string_view url);
// Any thread.
EOC_API Dialect CurrentDialect();
// The URL with any password removed, for messages.
// Any thread.
EOC_API std::string DatabaseDisplayName();
// Any database URL as it may be shown: a PostgreSQL URL rebuilt from the
// parts libpq reads in it, without the password; otherwise the password of
// the user part ("user:secret@host") removed, a "password=" value masked.
// Any thread.
EOC_API std::string UrlWithoutPassword(std::string_view url);
// A PostgreSQL URL naming another database on the same server:
// postgresql://u@h:p/old?x with "name" gives postgresql://u@h:p/name?x.
// Any thread.
EOC_API std::string UrlWithDatabase(std::string_view server_url, std::string_view database);
// Closes the calling thread's connections and tables (the next use
// reconnects). Threads' own instances are closed when the thread ends.
EOC_API void CloseThreadDatabase();
// From now on (`one` false: no more) every thread works on one connection:
// each result is read whole when its statement runs, so the statements
// nested in its loop, keyed reads and settings go on the same connection,
// and statements sent ahead give way to any other use of it. For processes
// that run side by side on one server, so that together they hold no more
// connections than there are of them.
// Before any run starts.
EOC_API void UseOneConnectionPerThread(bool one = true);
// Connects the calling thread to the chosen database now, as its first use
// of a table would (a server that is full or starting up is waited for a
// few seconds); the failure otherwise.
// Any thread (its own connection).
EOC_API Status ConnectThreadDatabase();

// Every statement sent, exactly as sent, one per line (nullptr: no trace).
// Shared by all threads; lines are written whole. These are the statement
// texts run on tables; keyed reads are prepared once with bound values and
// are not traced.
// Before any run starts.
EOC_API void TraceStatementsTo(std::FILE* file);
// Every read of the database, in the order made, one per line (nullptr: no
// trace): "S<TAB>statement" for a statement as sent, and for a keyed read
// "K<TAB>its prepared text" followed by "<TAB>" and each bound value, "t"
// and the text, "i" and the integer, "d" and the number, or "n" for none.
// Tabs, line ends and backslashes in texts are written \t, \n, \r, \\.
// The benchmarks replay the run's real statement stream from it.
// Before any run starts.
EOC_API void TraceReadsTo(std::FILE* file);
// What the database servers actually received, in the order sent, one per
// line (nullptr: no trace), in the form of TraceReadsTo: reads the run had
// already answered are not there; "P<TAB>N" comes before N statements sent
// together in one batch.
// Before any run starts.
EOC_API void TraceWireTo(std::FILE* file);

// How often the calling thread has waited for the database to answer its
// tables' statements and keyed reads: each statement run on its own, each
// keyed read and each batch of statements sent ahead together counts once.
// Any thread; each reads its own.
EOC_API long ThisThreadRoundTrips();
// How many of the calling thread's statements and keyed reads went to the
// server (the others were answered by the run's earlier answers).
// Any thread; each reads its own.
EOC_API long ThisThreadServerReads();

}  // namespace eoc::platform

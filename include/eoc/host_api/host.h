// Configuration of the host platform by the host program and the tests:
// which database the threads' tables connect to, which user-interface back
// end answers the module's windows, and where statements are traced.
// Everything here is process-wide and set before a run starts.
#pragma once

#include "eoc/export.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/status.h"

namespace eoc::host {
struct ZafGlobals;
}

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

// Observers the host program uses for live progress (any thread).
struct ProgressCounters {
  long pages_written = 0;
  long orders_reported = 0;
  // Reports whose output was lost: page images that could not be written,
  // or pages the printer did not take (each already told by a notice).
  long outputs_failed = 0;
  // Statements refused (by the database, or before they were sent).
  long statements_refused = 0;
  // Reads of a table that failed, as opposed to rows that are not there.
  long reads_failed = 0;
  // Rows the run could not use: a value that finds other rows did not
  // survive its field.
  long rows_unusable = 0;
  // The orders the run's count found (-1 until the count is read), and the
  // orders whose first band has been printed.
  long orders_total = -1;
  long orders_read = 0;  // order rows the selection has read
  long orders_started = 0;
  // Pages of the print job being sent, and how many have gone.
  long pages_to_print = 0;
  long pages_printed = 0;
};
// Any thread.
EOC_API ProgressCounters Progress();
// Any thread.
EOC_API void CountPageWritten();
// Any thread.
EOC_API void CountOutputFailed();
// The device dialog's answer on the calling thread, as
// host::ThisThreadDeviceAnswer gives it back. The run's thread only.
EOC_API void RecordThisThreadDeviceAnswer(const host::ZafGlobals& answer);
// Any thread.
EOC_API void CountStatementRefused();
// How often the calling thread has waited for the database to answer its
// tables' statements and keyed reads: each statement run on its own, each
// keyed read and each batch of statements sent ahead together counts once.
// Any thread; each reads its own.
EOC_API long ThisThreadRoundTrips();
// How many of the calling thread's statements and keyed reads went to the
// server (the others were answered by the run's earlier answers).
// Any thread; each reads its own.
EOC_API long ThisThreadServerReads();
// Any thread.
EOC_API void CountReadFailed();
// Any thread.
EOC_API void CountRowUnusable();
// An order (its group key, Windows-1252) with a page whose image could not
// be written: it stays reported as printed, and the run's summary names it.
// Any thread.
EOC_API void CountPagesLost(std::string_view order_key);
// Those orders, each once, in the order their first page was lost.
// Any thread.
EOC_API std::vector<std::string> OrdersWithPagesLost();
// Why a run that answered "completed" did not do all that was asked, from
// the counters above (each case already told by a notice): a database
// failure when statements, reads or rows failed, otherwise an I/O failure of
// the output; ok when it did.
// Any thread.
EOC_API Status RunShortfall();

// The files this process wrote as outputs (print file, page copies, index,
// statement trace), recorded when each was renamed into place; paths as the
// file system spells them. Any thread.
EOC_API void RecordWrittenFile(const std::string& path, unsigned long dev, unsigned long ino);
// True when this process wrote `path` and it still holds what was written,
// not replaced since by another run.
// Any thread.
EOC_API bool RunWrote(const std::string& path);
// The files this process wrote that still hold what was written, in the
// order they were renamed into place (a name written again at its last).
// Any thread.
EOC_API std::vector<std::string> OutputsWritten();
// What the run's output lacks, as host::OutputLost told it (Windows-1252),
// in order. Any thread.
EOC_API std::vector<std::string> OutputsLost();
// The files this process wrote that now hold another writer's file (a
// concurrent run's), in the order of their names.
// Any thread.
EOC_API std::vector<std::string> ReplacedOutputs();
// Any thread.
EOC_API void CountOrdersSelected(long total);
// Any thread.
EOC_API void CountOrderRead();
// `order_key`: the group key (Windows-1252) of the order whose first band
// was just printed.
// Any thread.
EOC_API void CountOrderStarted(std::string_view order_key);
// Those orders, each once, in the order they started: which of the selected
// orders a run that fell short did print.
// Any thread.
EOC_API std::vector<std::string> OrdersStarted();
void CountPrintJob(long pages);  // a job of `pages` pages starts; 0: it ended
// Any thread.
EOC_API void CountPagePrinted();

}  // namespace eoc::platform

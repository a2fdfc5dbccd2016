// One document per selected order, and the manifest of them all; PDF/A
// print files. A per-order print lists the orders a selection picks with the
// module's own criteria, gives every order a document (orders that no range
// criteria tell apart share one), runs EOC01 once per document in worker
// processes of its own, puts each document in place under a name made of
// its order number and writes DIR/manifest.csv and DIR/manifest.json last.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/export.h"
#include "eoc/host_api/backend.h"
#include "eoc/status.h"

namespace eoc {

// A range criterion as GLO.QCL holds it (Windows-1252): `column` of OCP
// ("NRO_OC" or "OCP.NRO_OC") between `from` and `to`.
struct RangeCriterion {
  std::string column, from, to;
};

// What a run selects, as the globals tell the module.
struct OrderSelection {
  std::string db_url;              // sqlite:PATH or a PostgreSQL URI (UTF-8)
  std::string company, warehouse;  // GLO.CIAUSR, GLO.BODEGA (Windows-1252)
  int mode = 0;                    // GLO.PRCIMP: 0 tramit state 1, 1 state 2 and later
  std::vector<RangeCriterion> ranges;
};

// One selected order as the database holds it (UTF-8).
struct SelectedOrder {
  std::string key;            // OCP.CNSOCP
  std::string number;         // OCP.NRO_OC
  std::string supplier;       // OCP.IDTERCERO
  std::string supplier_name;  // PRO.RAZONSOCIAL
  std::string supplier_nit;   // PRO.NIT
  std::string status;         // OCP.ESTADO
};

// The orders `selection` picks, ordered by number, then key (opens its own
// connection; any thread). A range criterion whose column is not one of
// OCP's is refused before anything is read.
EOC_API Status ListSelectedOrders(const OrderSelection& selection, std::vector<SelectedOrder>& out);

// Print files of the calling thread's runs from now on in PDF/A-1b with
// this subject and author (UTF-8), or, with `enabled` false, plain PDF
// (any thread: each has its own).
EOC_API void UseArchivalPdf(bool enabled, std::string_view subject = {},
                            std::string_view author = {});

// The orders the calling thread's archival print files may hold, as
// ListSelectedOrders gives them: from the next run on, a file's subject
// names those of them the run drew, each once in the order drawn (joined
// as SelectionSubject joins them), instead of the subject UseArchivalPdf
// gave; an order the selection listed but the run did not print is left
// out. An empty list: that subject again (any thread: each has its own).
EOC_API void UseArchivalOrders(const std::vector<SelectedOrder>& orders);

// The subject of a whole run's PDF/A print file: the numbers of the orders
// `selection` picks, joined with ", "; past 50 orders the first and last and
// the count. Empty when they cannot be listed (any thread).
EOC_API std::string SelectionSubject(const OrderSelection& selection);

// The files a single run is going to write: none may be the database
// (with its journals), the module, or another output of the same run, and
// none may name something other than a regular file. Messages name each
// output as the program's options do ("--file", "--trace-sql",
// "--trace-reads"). Also keeps the database and the module from being
// replaced by any output the run makes later (any thread).
struct RunOutputs {
  std::string db_url;                  // UTF-8
  std::string module_file;             // as ModuleFile gives it
  std::string destination;             // "Disco" (a print file), "MetaFile" (page images and index)
  std::string file_base;               // the device answer's file base (Windows-1252)
  std::string trace_file, reads_file;  // TraceStatementsTo, TraceReadsTo; empty: none
  std::string wire_file;               // TraceWireTo; empty: none
};
EOC_API Status CheckRunOutputs(const RunOutputs& outputs);

// What the globals tell a run: the selection (but its database) and the
// page header texts.
struct RunGlobals {
  OrderSelection selection;
  bool new_page = false;              // GLO.SALTORPMTO
  std::string empresa, nit, usuario;  // GLO.EMPRESA, GLO.NIT, GLO.USUARIO (Windows-1252)
};

// GLO from `globals` (GLO.QCL from its range criteria), GLO.QTX emptied,
// GLOBALREQUEST and GLOBALRESPONSE 0, under the globals lock (any thread,
// while no run is going on).
EOC_API void SetRunGlobals(const RunGlobals& globals);

struct PerOrderOptions {
  RunGlobals run;      // run.selection picks the orders, from its database
  std::string folder;  // DIR, made when it alone is missing (UTF-8)
  // The device of every document: "Disco" makes DIR/NUMBER.pdf,
  // "MetaFile" a folder DIR/NUMBER/ with OC.wsy and OC001.wmf...; the file
  // base is the library's own. `print_after_preview` also prints page images.
  platform::UnattendedAnswers answers;
  std::string module_path;  // the path LoadModule was given: no output may replace the module
  int jobs = 0;             // worker processes; 0: one per core, at most 8
  bool pdf_a = false;       // print files in PDF/A-1b, the order numbers as subject
  // Lines said during the run (UTF-8, without a newline): `host` true for
  // the host's own (a wait for another run on DIR, workers that could not
  // connect), false for what the module notifies. Called on the calling
  // thread and in the workers; empty: written to standard error.
  std::function<void(std::string_view text, bool host)> tell;
  // Documents done of the total: 0 once every worker is started (from then
  // on the caller may start threads of its own), then after each document.
  std::function<void(int done, int total)> progress;
};

// One row of the manifest: an order, its document and its outcome.
struct PerOrderRow {
  SelectedOrder order;
  std::string file;         // relative to DIR: "OC-1.pdf", "OC-1/"; empty: none written
  std::string sha256;       // hex; page images: of the index, then each image in index order
  std::string outcome;      // "printed", "not_reported" or "failed"
  std::string reason;       // why not printed (UTF-8)
  std::string shared_with;  // numbers of the other orders of its document, blank-separated
  long pages = 0;
  long long size = 0;  // bytes
};

// One document: the rows of its orders (indexes into `rows`, ascending).
struct PerOrderDocument {
  std::vector<int> rows;
  bool failed = false;
  bool unconnected = false;  // failed because no worker could connect (said once)
  std::string reason;        // why it failed (UTF-8)
};

struct PerOrderResult {
  // Not ok: nothing was printed (the database, the names, the folder, the
  // device or the temporary folder refused, or the run was asked to end
  // before it began); the message says why.
  Status status;
  bool ended = false;             // asked to end (EndRequested) before or during the run
  std::string folder;             // DIR, absolute with its links resolved
  std::vector<PerOrderRow> rows;  // in listing order
  std::vector<PerOrderDocument> documents;
  int jobs = 0;  // worker processes used
  int printed = 0, not_reported = 0, failed = 0;
  Status manifest;            // the manifests written (ok) or why not
  std::string manifest_file;  // DIR/manifest.json when written
};

// Prints every selected order into its own document in `options.folder`
// and writes the manifest. Forks its workers: call it with no database
// connection open on the calling thread and no other thread running, after
// LoadModule and before any run of the process starts.
EOC_API PerOrderResult PrintPerOrder(const PerOrderOptions& options);

}  // namespace eoc

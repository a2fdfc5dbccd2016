// The runs of a per-order print. Each document is one call of EOC01 in a
// worker process of its own: the host globals GLO and ZAF, GLOBALRESPONSE and
// the queues are single instances per process, and every document needs its
// own range criteria, print file and printed-orders queue, so documents made
// at the same time run in separate processes, each a host with one run at a
// time on its main thread. A worker that dies fails only its document.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eoc/host_api/per_order.h"
#include "platform/per_order/plan.h"

namespace eoc::platform {

struct PerOrderSetup {
  const PerOrderOptions* options = nullptr;  // db_url absolute for SQLite
  const std::vector<ListedOrder>* orders = nullptr;
  const std::vector<PlannedDocument>* documents = nullptr;
  std::string dir;        // absolute folder of the documents
  bool metafile = false;  // page images and index, else PDF
};

// What the manifest says of one order's document, read back from the files.
struct DocumentFacts {
  std::string file;    // relative to DIR: "OC-1.pdf", or "OC-1/" for page images
  long long size = 0;  // bytes (page images: the index and every image)
  std::string sha256;  // hex (page images: of the index, then every image in index order)
};

struct DocumentResult {
  bool done = false;
  bool failed = false;
  long pages = 0;             // 0: nothing printed, no document written
  std::vector<int> reported;  // orders of the document that GLO.QTX lists
  std::string reason;         // why it failed (UTF-8)
  bool unconnected = false;   // failed because no worker could connect (told once)
  DocumentFacts facts;        // of the files in place, when written
};

// Runs every document on `jobs` worker processes and returns one result per
// document (in document order). Each worker reads back the files it put in
// place (size and hash), so that the reading is shared out too. `progress` is called on the calling
// thread with 0 once every worker is started (from then on the caller may start threads), then with
// the number of documents done so far after each one. The caller must hold no database connection
// and run no other thread when it calls this.
//
// Each worker works on one database connection and connects before it takes a
// document, so the workers together hold at most `jobs` connections. A worker
// that cannot connect (a server still full after the connect's waits) takes
// none and the others print them all; when none can, every document fails as
// unconnected and the reason is told once (Tell).
// A line said during the run, through the options' `tell` or on standard
// error.
void Tell(const PerOrderOptions& options, const std::string& text, bool host);

std::vector<DocumentResult> RunDocuments(const PerOrderSetup& setup, int jobs,
                                         const std::function<void(int)>& progress);

}  // namespace eoc::platform

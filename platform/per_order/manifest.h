// The manifest of a per-order print: one row per order with its document
// and outcome, as DIR/manifest.json and DIR/manifest.csv, written last.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "eoc/host_api/per_order.h"
#include "eoc/status.h"
#include "platform/per_order/plan.h"
#include "platform/per_order/worker.h"

namespace eoc::platform {

// The facts of a document that was written; fails when its files cannot be read.
Status ReadDocumentFacts(const std::string& dir, const std::string& stem, bool metafile,
                         DocumentFacts& out);

// One row per order, in listing order, from the results of its document.
std::vector<PerOrderRow> ManifestRows(const std::vector<ListedOrder>& orders,
                                      const std::vector<PlannedDocument>& documents,
                                      const std::vector<DocumentResult>& results);

// What the manifest says of the whole run.
struct ManifestHeader {
  std::string dir;
  std::string destination, company, warehouse;  // UTF-8
  bool pdf_a = false;
  std::size_t documents = 0;
};

// Writes manifest.csv, then manifest.json, each in place (unique temporary
// file, then renamed).
Status WriteManifest(const ManifestHeader& header, const std::vector<PerOrderRow>& rows);

}  // namespace eoc::platform

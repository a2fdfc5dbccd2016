// The manifest of a per-order print: one row per order with its document
// and outcome, as DIR/manifest.json and DIR/manifest.csv, written last.
#pragma once

#include <string>
#include <vector>

#include "app/per_order_plan.h"
#include "app/per_order_worker.h"
#include "eoc/status.h"

namespace eoc::app {

// The facts of a document that was written; fails when its files cannot be read.
platform::Status ReadDocumentFacts(const std::string& dir, const std::string& stem, bool metafile,
                                   DocumentFacts& out);

struct ManifestInput {
  std::string dir;
  std::string destination, company, warehouse;  // UTF-8
  bool pdf_a = false;
  const std::vector<ListedOrder>* orders = nullptr;
  const std::vector<PlannedDocument>* documents = nullptr;
  const std::vector<DocumentResult>* results = nullptr;  // per document, with its facts
};

// Writes manifest.json and manifest.csv, each in place (unique temporary
// file, then renamed).
platform::Status WriteManifest(const ManifestInput& in);

}  // namespace eoc::app

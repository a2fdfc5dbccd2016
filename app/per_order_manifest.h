// The manifest of a per-order print: one row per order with its document
// and outcome, as DIR/manifest.json and DIR/manifest.csv, written last.
#pragma once

#include <string>
#include <vector>

#include "app/per_order_plan.h"
#include "app/per_order_worker.h"
#include "eoc/status.h"

namespace eoc::app {

// What the manifest says of one order's document, read back from the files.
struct DocumentFacts {
  std::string file;    // relative to DIR: "OC-1.pdf", or "OC-1/" for page images
  long long size = 0;  // bytes (page images: the index and every image)
  std::string sha256;  // hex (page images: of the index, then every image in index order)
};

// The facts of a document that was written; fails when its files cannot be read.
platform::Status ReadDocumentFacts(const std::string& dir, const std::string& stem, bool metafile,
                                   DocumentFacts& out);

struct ManifestInput {
  std::string dir;
  std::string destination, company, warehouse;  // UTF-8
  bool pdf_a = false;
  const std::vector<ListedOrder>* orders = nullptr;
  const std::vector<PlannedDocument>* documents = nullptr;
  const std::vector<DocumentResult>* results = nullptr;
  const std::vector<DocumentFacts>* facts = nullptr;  // per document
};

// Writes manifest.json and manifest.csv, each in place (unique temporary
// file, then renamed).
platform::Status WriteManifest(const ManifestInput& in);

}  // namespace eoc::app

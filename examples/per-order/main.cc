// A purchasing application's archive step: every order of company 01,
// warehouse 01 in a PDF/A print file of its own, DIR/NUMBER.pdf, with the
// manifest DIR/manifest.json and DIR/manifest.csv; then the manifest's rows.
//
//   eoc demo-db --db sqlite:demo.sqlite
//   archive-orders sqlite:demo.sqlite DIR
#include <cstdio>
#include <string>

#include "eoc/embed.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATABASE_URL DIR\n", argv[0]);
    return 1;
  }
  // The documents are made by worker processes that run the module loaded
  // here.
  if (const eoc::Status s = eoc::LoadModule(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }

  eoc::PerOrderOptions options;
  options.run.selection.db_url = argv[1];
  options.run.selection.company = "01";
  options.run.selection.warehouse = "01";
  options.run.selection.mode = 0;  // the orders in tramit state 1
  options.folder = argv[2];
  options.answers.device.destination = "Disco";  // print files
  options.answers.device.copies = 1;
  options.pdf_a = true;  // PDF/A-1b, the order number as subject
  options.run.empresa = "Compras de ejemplo";
  const eoc::PerOrderResult result = eoc::PrintPerOrder(options);
  if (!result.status.ok()) {
    std::fprintf(stderr, "%s\n", result.status.message().c_str());
    return 1;
  }

  std::printf("documents: %zu in %s (%d processes)\n", result.documents.size(),
              result.folder.c_str(), result.jobs);
  for (const eoc::PerOrderRow& row : result.rows) {
    std::printf("  %-12s %-13s %-16s %ld pages %s\n", row.order.number.c_str(), row.outcome.c_str(),
                row.file.c_str(), row.pages, row.reason.c_str());
  }
  std::printf("printed: %d, not reported: %d, failed: %d\n", result.printed, result.not_reported,
              result.failed);
  if (!result.manifest.ok()) {
    std::fprintf(stderr, "%s\n", result.manifest.message().c_str());
    return 1;
  }
  std::printf("manifest: %s\n", result.manifest_file.c_str());
  return result.failed == 0 && !result.ended ? 0 : 1;
}

// One print file from PDFs made of parts of its pages (pdf_document.h), so
// that the parts can be made at the same time.
#pragma once

#include <string>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/status.h"

namespace eoc::platform {

// A page of the joined file: the part that holds it and its place there.
struct JoinedPage {
  int part = 0;
  int index = 0;
};

// Writes into `out` the PDF whose pages are `pages`, taken from the part
// files (open descriptors of complete PDFs as PdfDocument writes them:
// object 1 the document information, 2 the catalogue, 3 the page tree, a
// cross-reference table). Every other object of each part is kept as it is, renumbered after
// those of the parts before it; the document information is the first
// part's. `unwritable` begins every message.
Status JoinPdfParts(const std::vector<int>& parts, const std::vector<JoinedPage>& pages,
                    AtomicFile& out, const std::string& unwritable);

}  // namespace eoc::platform

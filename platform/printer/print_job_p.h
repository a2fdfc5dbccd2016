// What a printer job and a print file share: the job's title, the print
// file's set-up, the count of the job, and the record of the last job.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/printer/pdf_document.h"
#include "platform/run_tally.h"

namespace eoc::platform {

// The name of every print job and print file: what the pages are.
const QString& JobTitle();

// The copies a job makes: at least one.
inline int CopiesOf(const PrinterSettings& settings) {
  return settings.copies < 1 ? 1 : settings.copies;
}

// The document information of every print file made with `settings`.
PdfDocumentInfo PrintFileInfo(const PrinterSettings& settings);

// Begins `file` at the print file of `settings`; `unwritable` is then the
// start of every message about it.
Status BeginPrintFile(const PrinterSettings& settings, AtomicFile& file, std::string& unwritable);

// Ends the progress counters' print job however the printing leaves.
struct PrintJobCounted {
  PrintJobCounted() = default;
  PrintJobCounted(const PrintJobCounted&) = delete;
  PrintJobCounted& operator=(const PrintJobCounted&) = delete;
  ~PrintJobCounted() { CountPrintJob(0); }
};

// Records the job a sink delivered (platform/output/), for
// LastPrintedJob and LastPrintedJobState.
void NotePrintedJob(const PrintedJob& job, PrintedJobState state = PrintedJobState::kFile,
                    std::string cups_words = {});

}  // namespace eoc::platform

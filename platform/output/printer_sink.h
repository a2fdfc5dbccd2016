// The printer: the pages as one PDF (platform/printer/pdf_document.h) in an
// unnamed temporary file while they come, sent to the CUPS queue as one job
// when delivered and followed to its end (platform/printer/cups_job.h).
// CUPS makes the copies; the file is gone with the sink.
#pragma once

#include <memory>

#include "eoc/host_api/print.h"
#include "platform/output/output_sink.h"

namespace eoc::platform {

// A sink for the queue of `settings` (not to_file).
Status BeginPrinterSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink);

}  // namespace eoc::platform

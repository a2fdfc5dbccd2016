// The print file: the pages as one PDF (platform/printer/pdf_document.h)
// written under a fresh name beside the file's name while they come, and
// renamed over it when delivered.
#pragma once

#include <memory>

#include "eoc/host_api/print.h"
#include "platform/output/output_sink.h"

namespace eoc::platform {

// A sink into the print file of `settings` (to_file); a file that cannot be
// begun fails here, with the message a failed print gives.
Status BeginPrintFileSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink);

}  // namespace eoc::platform

// The destinations of a report's pages besides its page images, as one
// table (destinations.cc): which printer settings choose each and the sink
// that makes its job. Adding a destination is a sink and a row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/print.h"
#include "platform/output/output_sink.h"

namespace eoc::platform {

// The sink the settings choose for pages made while the report is laid out
// (`prints_after_preview`: the preview's answer is known to be print);
// none, with an ok status, when the job is to be made only once printing
// is asked for. A sink that cannot begin fails.
Status SinkWhileLaidOut(const PrinterSettings& settings, bool prints_after_preview,
                        std::unique_ptr<OutputSink>& sink);

// The sink the settings choose for finished pages.
Status SinkFor(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink);

}  // namespace eoc::platform

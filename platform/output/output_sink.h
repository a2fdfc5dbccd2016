// Where a report's finished pages go besides the page images the module
// lists: a print file, a printer. Each destination is a sink made from the
// printer settings (destinations.h); the report hands it each page's
// drawing once, as the page is finished, and delivers the job when the
// pages are to be printed. A sink dropped undelivered leaves nothing: no
// file under the print file's name or beside it, no job.
#pragma once

#include <string>
#include <vector>

#include "eoc/status.h"
#include "platform/metafile/page.h"

namespace eoc::platform {

// Owned by one thread, which alone calls its methods.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // The next page and the orders whose output it holds: the sink takes the
  // drawing, leaving in its place one of an earlier page, whose elements'
  // memory the caller may reuse. A failure is kept and told by Deliver.
  virtual void Add(PageDrawing& page, std::vector<std::string> orders) = 0;
  // The pages are complete: the job goes out (the print file is renamed
  // into place, the job sent), recorded for LastPrintedJob.
  virtual Status Deliver() = 0;
};

}  // namespace eoc::platform

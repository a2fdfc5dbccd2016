// Printing of page images: each image read back into its drawing (printing
// page images is what this is asked to do) and handed to the sink the
// settings choose, the print file or the printer (platform/output/).
#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/print.h"
#include "platform/metafile/page.h"
#include "platform/output/destinations.h"

namespace eoc::platform {

Status PrintPages(const std::vector<std::string>& page_files, const PrinterSettings& settings) {
  if (page_files.empty()) return Status::Ok();
  std::unique_ptr<OutputSink> sink;
  if (Status s = SinkFor(settings, sink); !s.ok()) return s;
  for (const std::string& file : page_files) {
    // A process asked to end prints no more: nothing is sent, and the
    // print file is not made.
    if (EndRequested()) return Status::Cancelled("se pidio terminar la ejecucion");
    PageDrawing page;
    if (Status s = ReadMetafile(file, page); !s.ok()) return s;
    sink->Add(page, {});
    // The progress window's button can end the job (the run's thread: the
    // back end of the run's windows).
    Ui().Pump();
  }
  return sink->Deliver();
}

}  // namespace eoc::platform

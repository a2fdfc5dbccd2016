#include "platform/output/print_file_sink.h"

#include <ctime>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "platform/printer/pdf_document.h"
#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

class PrintFileSink final : public OutputSink {
 public:
  explicit PrintFileSink(const PrinterSettings& settings) : settings_(settings) {}

  Status Begin() {
    if (Status s = BeginPrintFile(settings_, file_, unwritable_); !s.ok()) return s;
    pdf_ = std::make_unique<PdfDocument>(file_.fd(), PrintFileInfo(settings_), unwritable_);
    return Status::Ok();
  }

  void Add(PageDrawing& page, std::vector<std::string> orders) override {
    ++pages_;
    if (failure_.ok()) failure_ = pdf_->TakePage(page, std::move(orders));
  }

  Status Deliver() override {
    const int copies = CopiesOf(settings_);
    const long pages = pages_ * copies;
    CountPrintJob(pages);
    const PrintJobCounted job_ends;
    if (!failure_.ok()) return failure_;
    if (Status s = pdf_->End(copies); !s.ok()) return s;
    pdf_.reset();
    if (Status s = file_.Commit(); !s.ok()) return s;
    for (long i = 0; i < pages; ++i) CountPagePrinted();
    PrintedJob job;
    job.file = settings_.file_name;
    job.pages = static_cast<int>(pages);
    NotePrintedJob(job);
    return Status::Ok();
  }

 private:
  const PrinterSettings settings_;
  // Destroyed in reverse: the document goes before its unfinished file.
  AtomicFile file_;
  std::string unwritable_;
  std::unique_ptr<PdfDocument> pdf_;
  long pages_ = 0;
  Status failure_;
};

}  // namespace

Status BeginPrintFileSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink) {
  auto file = std::make_unique<PrintFileSink>(settings);
  if (Status s = file->Begin(); !s.ok()) return s;
  sink = std::move(file);
  return Status::Ok();
}

}  // namespace eoc::platform

#include "platform/output/printer_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "eoc/host_api/host_path.h"
#include "platform/files/system_error.h"
#include "platform/printer/cups_job.h"
#include "platform/printer/pdf_document.h"
#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

// A file without a name under TMPDIR (else /tmp) where the file system
// allows it, otherwise a fresh name removed at once: no one else can open
// it, and it goes with its descriptor.
int UnnamedFile(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.eoc-job-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

class PrinterSink final : public OutputSink {
 public:
  explicit PrinterSink(const PrinterSettings& settings) : settings_(settings) {}
  ~PrinterSink() override {
    pdf_.reset();
    if (fd_ >= 0) ::close(fd_);
  }

  Status Begin() {
    const std::string folder = TempFolder();
    fd_ = UnnamedFile(folder);
    if (fd_ < 0)
      return SystemError("no se pudo hacer el PDF del trabajo de impresora en " + folder, errno);
    pdf_ = std::make_unique<PdfDocument>(fd_, PrintFileInfo(settings_),
                                         "no se pudo hacer el PDF del trabajo de impresora");
    return Status::Ok();
  }

  void Add(PageDrawing& page, std::vector<std::string> orders) override {
    if (pages_++ == 0) width_ = page.width, height_ = page.height;
    if (failure_.ok()) failure_ = pdf_->TakePage(page, std::move(orders));
  }

  Status Deliver() override {
    const long pages = pages_ * CopiesOf(settings_);
    CountPrintJob(pages);
    const PrintJobCounted job_ends;
    if (!failure_.ok()) return failure_;
    if (Status s = pdf_->End(); !s.ok()) return s;
    pdf_.reset();
    CupsJobOutcome outcome;
    if (Status s =
            SendPdfJob(fd_, JobRequestFor(settings_, width_ / 1000.0, height_ / 1000.0), outcome);
        !s.ok())
      return s;
    for (long i = 0; i < pages; ++i) CountPagePrinted();
    PrintedJob job;
    job.queue = outcome.queue;
    job.job_id = outcome.job_id;
    job.fitted = outcome.fitted;
    job.pages = static_cast<int>(pages);
    NotePrintedJob(job, outcome.state, outcome.cups_words);
    return Status::Ok();
  }

 private:
  const PrinterSettings settings_;
  int fd_ = -1;
  std::unique_ptr<PdfDocument> pdf_;
  long pages_ = 0;
  int width_ = 8500, height_ = 11000;
  Status failure_;
};

}  // namespace

Status BeginPrinterSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink) {
  auto printer = std::make_unique<PrinterSink>(settings);
  if (Status s = printer->Begin(); !s.ok()) return s;
  sink = std::move(printer);
  return Status::Ok();
}

}  // namespace eoc::platform

#include "platform/output/printer_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "eoc/host_api/host_path.h"
#include "platform/files/system_error.h"
#include "platform/output/pdf_job_sink.h"
#include "platform/printer/cups_job.h"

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

class PrinterSink final : public PdfJobSink {
 public:
  explicit PrinterSink(const PrinterSettings& settings) : PdfJobSink(settings) {}
  ~PrinterSink() override {
    DropPdf();
    if (fd_ >= 0) ::close(fd_);
  }

  Status Begin() {
    const std::string folder = TempFolder();
    fd_ = UnnamedFile(folder);
    if (fd_ < 0)
      return SystemError("no se pudo hacer el PDF del trabajo de impresora en " + folder, errno);
    StartPdf(fd_, "no se pudo hacer el PDF del trabajo de impresora");
    return Status::Ok();
  }

 private:
  // CUPS makes the copies.
  int CopiesInPdf() const override { return 1; }
  Status Hand(PrintedJob& job, PrintedJobState& state, std::string& words) override {
    CupsJobOutcome outcome;
    if (Status s =
            SendPdfJob(fd_, JobRequestFor(settings_, width_ / 1000.0, height_ / 1000.0), outcome);
        !s.ok())
      return s;
    job.queue = outcome.queue;
    job.job_id = outcome.job_id;
    job.fitted = outcome.fitted;
    state = outcome.state;
    words = std::move(outcome.cups_words);
    return Status::Ok();
  }

  int fd_ = -1;
};

}  // namespace

Status BeginPrinterSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink) {
  auto printer = std::make_unique<PrinterSink>(settings);
  if (Status s = printer->Begin(); !s.ok()) return s;
  sink = std::move(printer);
  return Status::Ok();
}

}  // namespace eoc::platform

/*
 * Writes the pages as one PDF through an AtomicFile: Begin opens it and starts the document on its
 * descriptor, and Hand commits it once the base class has ended the document.
 */
#include "platform/output/print_file_sink.h"

#include "eoc/host_api/atomic_file.h"
#include "platform/output/pdf_job_sink.h"
#include "platform/printer/print_job_p.h"

namespace eoc::platform {
namespace {

class PrintFileSink final : public PdfJobSink {
 public:
  explicit PrintFileSink(const PrinterSettings& settings) : PdfJobSink(settings) {}
  // Members here are destroyed before the base's, so without this file_ would go while pdf_ still
  // writes to its descriptor.
  ~PrintFileSink() override { DropPdf(); }

  Status Begin() {
    std::string unwritable;
    if (Status s = BeginPrintFile(settings_, file_, unwritable); !s.ok()) return s;
    StartPdf(file_.fd(), unwritable);
    return Status::Ok();
  }

 private:
  int CopiesInPdf() const override { return CopiesOf(settings_); }
  Status Hand(PrintedJob& job, PrintedJobState&, std::string&) override {
    if (Status s = file_.Commit(); !s.ok()) return s;
    job.file = settings_.file_name;
    return Status::Ok();
  }

  // Dropped uncommitted, the file leaves nothing.
  AtomicFile file_;
};

}  // namespace

Status BeginPrintFileSink(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink) {
  auto file = std::make_unique<PrintFileSink>(settings);
  if (Status s = file->Begin(); !s.ok()) return s;
  // Handed over only after Begin succeeds; on failure the caller's sink stays as it was.
  sink = std::move(file);
  return Status::Ok();
}

}  // namespace eoc::platform

/*
 * Builds one PDF from the pages and, on delivery, ends it before the derived sink's Hand passes it
 * on. StartPdf must come first, since Add and Deliver work on the document it makes.
 */
#include "platform/output/pdf_job_sink.h"

#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"

namespace eoc::platform {

void PdfJobSink::StartPdf(int fd, const std::string& unwritable) {
  PdfDocumentInfo info = PrintFileInfo(settings_);
  info.copies = CopiesInPdf();
  pdf_ = std::make_unique<PdfDocument>(fd, std::move(info), unwritable);
}

void PdfJobSink::Add(PageDrawing& page, std::vector<std::string> orders) {
  if (pages_++ == 0) width_ = page.width, height_ = page.height;
  // After a first failure, later pages are counted but not taken, and Deliver returns that
  // failure.
  if (failure_.ok()) failure_ = pdf_->TakePage(page, std::move(orders));
}

Status PdfJobSink::Deliver() {
  const long pages = pages_ * CopiesOf(settings_);
  CountPrintJob(pages);
  const PrintJobCounted job_ends;
  if (!failure_.ok()) return failure_;
  if (Status s = pdf_->End(); !s.ok()) return s;
  pdf_.reset();
  PrintedJob job;
  PrintedJobState state = PrintedJobState::kFile;
  std::string words;
  if (Status s = Hand(job, state, words); !s.ok()) return s;
  // Counted only once Hand succeeds: 3 pages at 2 copies count 6.
  for (long i = 0; i < pages; ++i) CountPagePrinted();
  job.pages = static_cast<int>(pages);
  NotePrintedJob(job, state, std::move(words));
  return Status::Ok();
}

}  // namespace eoc::platform

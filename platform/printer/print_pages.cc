// Printing of page images: into a PDF print file of our own writer, or as
// that PDF sent to a CUPS queue (cups_job.h) and followed to its end.
#include <QSizeF>
#include <string>

#include "eoc/host_api/host.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/render.h"
#include "platform/printer/cups_job.h"
#include "platform/printer/print_job_p.h"

namespace eoc::platform {
namespace {

Status PrintToFile(const std::vector<std::string>& pages, const PrinterSettings& settings) {
  PrintFile file;
  Status s = file.Begin(settings);
  // A PDF holds one copy of each page; more copies are more pages.
  if (s.ok()) s = PlayJob(file.player(), pages, CopiesOf(settings));
  if (s.ok()) s = file.Commit();
  return s;
}

// The job's PDF is made from the page images by the print-file writer into
// an unnamed temporary file, once (CUPS makes the copies), and that file is
// sent to the queue.
Status PrintToDevice(const std::vector<std::string>& pages, const PrinterSettings& settings,
                     CupsJobOutcome& outcome) {
  QSizeF inches;
  if (Status s = PageSizeInches(pages.front(), inches); !s.ok()) return s;
  PrintFile pdf;
  int fd = -1;
  Status s = pdf.BeginPart(settings);
  if (s.ok()) s = PlayJob(pdf.player(), pages, 1);
  if (s.ok()) s = pdf.FinishPart(fd);
  if (s.ok()) s = SendPdfJob(fd, JobRequestFor(settings, inches.width(), inches.height()), outcome);
  return s;
}

}  // namespace

Status PrintPages(const std::vector<std::string>& page_files, const PrinterSettings& settings) {
  if (page_files.empty()) return Status::Ok();
  // The progress shows the job only while it is being made.
  const PrintJobCounted job_ends;
  CupsJobOutcome outcome;
  Status s = settings.to_file ? PrintToFile(page_files, settings)
                              : PrintToDevice(page_files, settings, outcome);
  if (!s.ok()) return s;
  PrintedJob job;
  if (settings.to_file) job.file = settings.file_name;
  job.queue = outcome.queue;
  job.job_id = outcome.job_id;
  job.fitted = outcome.fitted;
  job.pages = static_cast<int>(page_files.size()) * (CopiesOf(settings));
  NotePrintedJob(job, settings.to_file ? PrintedJobState::kFile : outcome.state,
                 outcome.cups_words);
  return s;
}

}  // namespace eoc::platform

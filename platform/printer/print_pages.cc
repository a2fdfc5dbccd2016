// Printing of page images: onto a CUPS queue through Qt print support, one
// job at a time in the calling thread (QPainter on a QPrinter works outside
// the GUI thread), or into a PDF print file of our own writer.
#include <cups/cups.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/print.h"
#include "platform/metafile/page.h"
#include "platform/output/destinations.h"
#include "platform/printer/print_job_p.h"
#include "platform/printer/print_support.h"
#include "platform/runtime/windows1252_qt.h"

namespace eoc::platform {
namespace {

// A job that fails part-way is aborted, so nothing half-printed goes out.
Status PlayPages(QPrinter& printer, const std::vector<std::string>& pages, int copies,
                 const std::string& cannot_start, QString& fitted_sheet) {
  PagePlayer player(printer, cannot_start);
  Status s = PlayJob(player, pages, copies);
  if (!s.ok() && player.started()) {
    printer.abort();
    player.End().IgnoreFailure();  // aborted: the failure that stopped it is told
  }
  fitted_sheet = player.fitted_sheet();
  return s;
}

// The page images read back into drawings for the sink of the print file:
// printing page images is what this is asked to do.
Status PrintToFile(const std::vector<std::string>& pages, const PrinterSettings& settings) {
  std::unique_ptr<OutputSink> sink;
  if (Status s = SinkFor(settings, sink); !s.ok()) return s;
  for (const std::string& file : pages) {
    if (EndRequested()) return Status::Cancelled("se pidio terminar la ejecucion");
    PageDrawing page;
    if (Status s = ReadMetafile(file, page); !s.ok()) return s;
    sink->Add(page, {});
    Ui().Pump();
  }
  return sink->Deliver();
}

// Qt hands the finished job to CUPS without telling whether the queue took
// it, so a queue that refuses jobs is asked before the job is made, and
// CUPS's answer to the submission is read after it (the submission is the
// last CUPS request of this thread when the painter ends).
Status QueueAcceptsJobs(const QString& name) {
  const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
  if (!dest) return Status::Ok();  // Qt found it; let the submission tell
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool refuses = accepting && std::string(accepting) == "false";
  cupsFreeDests(1, dest);
  return refuses ? Status::Refused("no acepta trabajos") : Status::Ok();
}

Status SubmissionAnswer() {
  if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return Status::Ok();
  const char* why = cupsLastErrorString();
  return Status::Refused(std::string("no acepto el trabajo") +
                         (why && *why ? std::string(" (") + why + ")" : ""));
}

// The id of the newest job of this user on `queue`: Qt submits the job
// without handing its id back.
int NewestJobId(const QByteArray& queue) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 1, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < n; ++i) newest = std::max(newest, jobs[i].id);
  cupsFreeJobs(n, jobs);
  return newest;
}

Status PrintToDevice(const std::vector<std::string>& pages, const PrinterSettings& settings,
                     PrintedJob& job) {
  const QString name = settings.device.empty() ? QPrinterInfo::defaultPrinterName()
                                               : FromWindows1252(settings.device);
  if (name.isEmpty()) return Status::NotFound("no hay impresora predeterminada");
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);  // one look-up at CUPS
  if (info.isNull())
    return Status::NotFound("la impresora " + name.toLatin1().toStdString() + " no existe");
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setDocName(JobTitle());
  printer.setCopyCount(CopiesOf(settings));
  // Where the queue cannot repeat a job, the pages are sent that many times.
  const int repeats = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
  Status s = QueueAcceptsJobs(name);
  QString fitted_sheet;
  if (s.ok()) s = PlayPages(printer, pages, repeats, "no acepta el trabajo", fitted_sheet);
  if (s.ok()) s = SubmissionAnswer();
  if (!s.ok()) return s.Prefixed("impresora " + name.toLatin1().toStdString() + ": ");
  job.queue = name.toStdString();
  if (!fitted_sheet.isEmpty()) {
    // Said once per job, not once per page.
    job.fitted = true;
    Ui().Notice(
        "La impresora " + name.toLatin1().toStdString() +
        " no tom\xF3 el papel de las p\xE1ginas: se imprimieron reducidas sin deformarse en " +
        fitted_sheet.toLatin1().toStdString());
  }
  job.job_id = NewestJobId(name.section(QLatin1Char('/'), 0, 0).toLocal8Bit());
  return s;
}

}  // namespace

Status PrintPages(const std::vector<std::string>& page_files, const PrinterSettings& settings) {
  if (page_files.empty()) return Status::Ok();
  // A print file is the PDF writer's alone; printers go through Qt and
  // CUPS, one job at a time.
  std::unique_lock<Mutex> lock(PrintSupportMutex(), std::defer_lock);
  if (!settings.to_file) {
    lock.lock();
    EnsureGuiApplication();
  }
  // The progress shows the job only while it is being sent.
  const PrintJobCounted job_ends;
  if (settings.to_file) return PrintToFile(page_files, settings);
  PrintedJob job;
  Status s = PrintToDevice(page_files, settings, job);
  if (!s.ok()) return s;
  job.pages = static_cast<int>(page_files.size()) * (CopiesOf(settings));
  NotePrintedJob(job);
  return s;
}

}  // namespace eoc::platform

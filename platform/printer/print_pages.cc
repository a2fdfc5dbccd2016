// Printing of page images through Qt print support: onto a CUPS queue, or
// into a PDF print file. Jobs are printed one at a time in the calling
// thread (QPainter on a QPrinter works outside the GUI thread), one job at
// a time.
#include <cups/cups.h>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSizeF>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/files/atomic_file.h"
#include "platform/files/host_path.h"
#include "platform/host.h"
#include "platform/metafile/render.h"
#include "platform/metafile/windows1252.h"
#include "platform/printer/archival_pdf.h"
#include "platform/printer/paper_fit.h"
#include "platform/printer/print_support.h"
#include "platform/ui/backend.h"
#include "platform/printer/print.h"
#include "platform/runtime/end_request.h"

namespace eoc::platform {
namespace {

// Paper of the page: the standard size it is (US Letter for the report),
// turned to landscape when wider than high, so a printer feeds the usual
// sheet the other way round and CUPS is asked for that paper by name.
QPageLayout LayoutFor(const QSizeF& inches) {
  const bool landscape = inches.width() > inches.height();
  const QSizeF portrait = landscape ? inches.transposed() : inches;
  return QPageLayout(QPageSize(portrait, QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Whether the device now feeds the paper asked for.
bool TookLayout(QPagedPaintDevice& device, const QPageLayout& wanted) {
  if (!device.setPageLayout(wanted)) return false;
  const QPageLayout now = device.pageLayout();
  return now.pageSize().isEquivalentTo(wanted.pageSize()) && now.orientation() == wanted.orientation();
}

// The sheet a job's pages were fitted onto, when the device would not take
// their paper; empty when every page went on its own paper.
struct SheetFit {
  QString sheet;  // the paper's name, as the device calls it
};

// `cannot_start` is the message when the printer refuses to begin (an
// unwritable print file, a queue that takes no job).
Status PlayPagesOnce(QPagedPaintDevice& printer, QPainter& painter, const std::vector<std::string>& pages,
                     int copies, const std::string& cannot_start, SheetFit* fit = nullptr) {
  bool first = true;
  CountPrintJob(static_cast<long>(pages.size()) * copies);
  for (int copy = 0; copy < copies; ++copy) {
    for (const std::string& page : pages) {
      // A process asked to end prints no more: the job is aborted and the
      // print file removed, like any job that fails part-way.
      if (EndRequested()) return Status::Error("se pidio terminar la ejecucion");
      QSizeF inches;
      Status s = PageSizeInches(page, inches);
      if (!s.ok()) return s;
      const bool took = TookLayout(printer, LayoutFor(inches));
      if (first) {
        if (!painter.begin(&printer)) return Status::Error(cannot_start);
        first = false;
      } else if (!printer.newPage()) {
        return Status::Error("no se pudo empezar una pagina nueva");
      }
      // On a sheet other than the page's paper, the page keeps its
      // proportions: one scale for both axes, centred.
      const int dpi = printer.logicalDpiX();
      const QSizeF sheet = printer.pageLayout().fullRectPixels(dpi).size();
      const QRectF target = took ? QRectF(QPointF(0, 0), sheet) : FitPageOnSheet(inches * dpi, sheet);
      if (!took && fit && fit->sheet.isEmpty()) fit->sheet = printer.pageLayout().pageSize().name();
      s = RenderPage(painter, page, target);
      if (!s.ok()) return s;
      CountPagePrinted();
    }
  }
  if (!painter.end()) return Status::Error("no se pudo terminar la impresion");
  return Status::Ok();
}

// The name of every print job and print file: what the pages are.
const QString kJobTitle = QStringLiteral("ORDEN DE COMPRA");

// A job that fails part-way is aborted, so nothing half-printed goes out.
Status PlayPages(QPrinter& printer, const std::vector<std::string>& pages, int copies,
                 const std::string& cannot_start, SheetFit& fit) {
  QPainter painter;
  Status s = PlayPagesOnce(printer, painter, pages, copies, cannot_start, &fit);
  if (!s.ok() && painter.isActive()) {
    printer.abort();
    painter.end();
  }
  return s;
}

// The print file is written under a fresh temporary name beside it and
// renamed over its name when the PDF is complete; Qt only writes into the
// descriptor opened here.
Status PrintToFile(const std::vector<std::string>& pages, const PrinterSettings& settings) {
  const std::string path = SystemPath(settings.file_name);
  if (path.empty()) return Status::Error("falta el nombre del archivo de impresion");
  const std::string unwritable = "no se puede escribir el archivo de impresion " + path;
  AtomicFile file;
  if (Status s = file.Begin(path); !s.ok()) return Status::Error(unwritable + ": " + s.message());
  Status s;
  {
    QFile out;
    if (!out.open(file.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
      s = Status::Error(unwritable);
    } else {
      QPdfWriter pdf(&out);
      pdf.setTitle(kJobTitle);
      pdf.setCreator("eoc");
      if (settings.archival.enabled) MakeArchival(pdf, kJobTitle, settings.archival);
      QPainter painter;
      // A PDF holds one copy of each page; more copies are more pages.
      s = PlayPagesOnce(pdf, painter, pages, settings.copies < 1 ? 1 : settings.copies, unwritable);
      if (painter.isActive()) painter.end();
      out.close();
      if (s.ok() && out.error() != QFileDevice::NoError) s = Status::Error(unwritable);
    }
  }
  if (s.ok()) s = file.Commit();
  return s;
}

// Qt hands the finished job to CUPS without telling whether the queue took
// it, so a queue that refuses jobs is asked before the job is made, and
// CUPS's answer to the submission is read after it (the submission is the
// last CUPS request of this thread when the painter ends).
Status QueueAcceptsJobs(const QString& name) {
  const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
  if (!dest) return Status::Ok();  // Qt found it; let the submission tell
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool refuses = accepting && std::string(accepting) == "false";
  cupsFreeDests(1, dest);
  return refuses ? Status::Error("no acepta trabajos") : Status::Ok();
}

Status SubmissionAnswer() {
  if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return Status::Ok();
  const char* why = cupsLastErrorString();
  return Status::Error(std::string("no acepto el trabajo") + (why && *why ? std::string(" (") + why + ")" : ""));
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
  if (name.isEmpty()) return Status::Error("no hay impresora predeterminada");
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);  // one look-up at CUPS
  if (info.isNull())
    return Status::Error("la impresora " + name.toLatin1().toStdString() + " no existe");
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setDocName(kJobTitle);
  printer.setCopyCount(settings.copies < 1 ? 1 : settings.copies);
  // Where the queue cannot repeat a job, the pages are sent that many times.
  const int repeats = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
  Status s = QueueAcceptsJobs(name);
  SheetFit fit;
  if (s.ok()) s = PlayPages(printer, pages, repeats, "no acepta el trabajo", fit);
  if (s.ok()) s = SubmissionAnswer();
  if (!s.ok()) return Status::Error("impresora " + name.toLatin1().toStdString() + ": " + s.message());
  job.queue = name.toStdString();
  if (!fit.sheet.isEmpty()) {
    // Said once per job, not once per page.
    job.fitted = true;
    Ui().Notice("La impresora " + name.toLatin1().toStdString() +
                " no tom\xF3 el papel de las p\xE1ginas: se imprimieron reducidas sin deformarse en " +
                fit.sheet.toLatin1().toStdString());
  }
  job.job_id = NewestJobId(name.section(QLatin1Char('/'), 0, 0).toLocal8Bit());
  return s;
}

std::mutex g_job_mu;
PrintedJob g_last_job;  // guarded by g_job_mu
bool g_has_job = false; // guarded by g_job_mu

}  // namespace

Status PrintPages(const std::vector<std::string>& page_files, const PrinterSettings& settings) {
  if (page_files.empty()) return Status::Ok();
  std::lock_guard<std::mutex> lock(PrintSupportMutex());
  EnsureGuiApplication();
  // The progress shows the job only while it is being sent.
  struct JobEnds {
    ~JobEnds() { CountPrintJob(0); }
  } job_ends;
  PrintedJob job;
  const Status s = settings.to_file ? PrintToFile(page_files, settings)
                                    : PrintToDevice(page_files, settings, job);
  if (!s.ok()) return s;
  if (settings.to_file) job.file = settings.file_name;
  job.pages = static_cast<int>(page_files.size()) * (settings.copies < 1 ? 1 : settings.copies);
  std::lock_guard<std::mutex> job_lock(g_job_mu);
  g_last_job = job;
  g_has_job = true;
  return s;
}

bool LastPrintedJob(PrintedJob& out) {
  std::lock_guard<std::mutex> lock(g_job_mu);
  out = g_last_job;
  return g_has_job;
}

}  // namespace eoc::platform

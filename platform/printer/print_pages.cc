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
#include <cstdio>
#include <mutex>

#include "platform/files/atomic_file.h"
#include "platform/files/host_path.h"
#include "platform/metafile/render.h"
#include "platform/metafile/windows1252.h"
#include "platform/printer/archival_pdf.h"
#include "platform/printer/print_support.h"
#include "platform/printer/print.h"
#include "platform/runtime/end_request.h"

namespace eoc::platform {
namespace {

// Paper of the page: its own size, turned to landscape when wider than high,
// so a printer feeds the usual sheet the other way round.
QPageLayout LayoutFor(const QSizeF& inches) {
  const bool landscape = inches.width() > inches.height();
  const QSizeF portrait = landscape ? inches.transposed() : inches;
  return QPageLayout(QPageSize(portrait, QPageSize::Inch), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

// `cannot_start` is the message when the printer refuses to begin (an
// unwritable print file, a queue that takes no job).
Status PlayPagesOnce(QPagedPaintDevice& printer, QPainter& painter, const std::vector<std::string>& pages,
                     int copies, const std::string& cannot_start) {
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (const std::string& page : pages) {
      // A process asked to end prints no more: the job is aborted and the
      // print file removed, like any job that fails part-way.
      if (EndRequested()) return Status::Error("se pidio terminar la ejecucion");
      QSizeF inches;
      Status s = PageSizeInches(page, inches);
      if (!s.ok()) return s;
      printer.setPageLayout(LayoutFor(inches));
      if (first) {
        if (!painter.begin(&printer)) return Status::Error(cannot_start);
        first = false;
      } else if (!printer.newPage()) {
        return Status::Error("no se pudo empezar una pagina nueva");
      }
      const QRectF target(QPointF(0, 0), printer.pageLayout().fullRectPixels(printer.logicalDpiX()).size());
      s = RenderPage(painter, page, target);
      if (!s.ok()) return s;
    }
  }
  if (!painter.end()) return Status::Error("no se pudo terminar la impresion");
  return Status::Ok();
}

// The name of every print job and print file: what the pages are.
const QString kJobTitle = QStringLiteral("ORDEN DE COMPRA");

// A job that fails part-way is aborted, so nothing half-printed goes out.
Status PlayPages(QPrinter& printer, const std::vector<std::string>& pages, int copies,
                 const std::string& cannot_start) {
  QPainter painter;
  Status s = PlayPagesOnce(printer, painter, pages, copies, cannot_start);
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

Status PrintToDevice(const std::vector<std::string>& pages, const PrinterSettings& settings) {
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
  if (s.ok()) s = PlayPages(printer, pages, repeats, "no acepta el trabajo");
  if (s.ok()) s = SubmissionAnswer();
  if (!s.ok()) return Status::Error("impresora " + name.toLatin1().toStdString() + ": " + s.message());
  return s;
}

}  // namespace

Status PrintPages(const std::vector<std::string>& page_files, const PrinterSettings& settings) {
  if (page_files.empty()) return Status::Ok();
  std::lock_guard<std::mutex> lock(PrintSupportMutex());
  EnsureGuiApplication();
  return settings.to_file ? PrintToFile(page_files, settings) : PrintToDevice(page_files, settings);
}

}  // namespace eoc::platform

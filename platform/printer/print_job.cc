#include <fcntl.h>
#include <unistd.h>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QSizeF>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/render.h"
#include "platform/metafile/page.h"
#include "platform/printer/paper_fit.h"
#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

// Paper of the page: the standard size it is (US Letter for the report),
// turned to landscape when wider than high, so a printer feeds the usual
// sheet the other way round and CUPS is asked for that paper by name.
QPageLayout LayoutFor(const QSizeF& inches) {
  const bool landscape = inches.width() > inches.height();
  const QSizeF portrait = landscape ? inches.transposed() : inches;
  return QPageLayout(QPageSize(portrait, QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

// Whether the device now feeds the paper asked for.
bool TookLayout(QPagedPaintDevice& device, const QPageLayout& wanted) {
  if (!device.setPageLayout(wanted)) return false;
  const QPageLayout now = device.pageLayout();
  return now.pageSize().isEquivalentTo(wanted.pageSize()) &&
         now.orientation() == wanted.orientation();
}

Mutex g_job_mu;
PrintedJob g_last_job EOC_GUARDED_BY(g_job_mu);
bool g_has_job EOC_GUARDED_BY(g_job_mu) = false;

}  // namespace

const QString& JobTitle() {
  static const QString title = QStringLiteral("ORDEN DE COMPRA");
  return title;
}

Status BeginPrintFile(const PrinterSettings& settings, AtomicFile& file, std::string& unwritable) {
  const std::string path = SystemPath(settings.file_name);
  if (path.empty()) return Status::IoError("falta el nombre del archivo de impresion");
  unwritable = "no se puede escribir el archivo de impresion " + path;
  if (Status s = file.Begin(path); !s.ok()) return s.Prefixed(unwritable + ": ");
  return Status::Ok();
}

Status PrintFile::Begin(const PrinterSettings& settings) {
  if (Status s = BeginPrintFile(settings, file_, unwritable_); !s.ok()) return s;
  return Open(file_.fd(), settings);
}

Status PrintFile::BeginPart(const PrinterSettings& settings) {
  unwritable_ = "no se puede escribir el archivo de impresion " + SystemPath(settings.file_name) +
                ": no se pudo crear un archivo temporal";
  const std::string folder = TempFolder();
  // Unnamed from the start where the file system allows it; otherwise a
  // fresh name removed at once. Either way no one else can open it.
  part_.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (part_.fd < 0) {
    std::string name = folder + "/.eoc-part-XXXXXX";
    part_.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (part_.fd >= 0) ::unlink(name.c_str());
  }
  if (part_.fd < 0)
    return Status::IoError(unwritable_ + " en " + folder + " (" + std::strerror(errno) + ")");
  return Open(part_.fd, settings);
}

PrintFile::Part::~Part() {
  if (fd >= 0) ::close(fd);
}

PdfDocumentInfo PrintFileInfo(const PrinterSettings& settings) {
  PdfDocumentInfo info;
  info.title = JobTitle().toStdString();
  info.creator = "eoc";
  info.archival = settings.archival;
  info.created = std::time(nullptr);
  return info;
}

Status PrintFile::Open(int fd, const PrinterSettings& settings) {
  pdf_ = std::make_unique<PdfDocument>(fd, PrintFileInfo(settings), unwritable_);
  return Status::Ok();
}

Status PrintFile::Player::Play(const std::string& page_file) {
  if (!file_.pdf_ || file_.ended_) return Status::IoError(file_.unwritable_);
  PageDrawing page;
  if (Status s = ReadMetafile(page_file, page); !s.ok()) return s;
  return file_.pdf_->AddPage(page);
}

Status PrintFile::Player::End() {
  if (!file_.pdf_ || file_.ended_) return Status::IoError(file_.unwritable_);
  Status s = file_.pdf_->End();
  file_.ended_ = s.ok();
  return s;
}

Status PrintFile::Commit() {
  if (!ended_) return Status::IoError(unwritable_);
  pdf_.reset();
  return file_.Commit();
}

Status PrintFile::FinishPart(int& fd) {
  if (!ended_) return Status::IoError(unwritable_);
  pdf_.reset();
  fd = part_.fd >= 0 ? part_.fd : file_.fd();
  return Status::Ok();
}

Status PagePlayer::Play(const std::string& page_file) {
  QSizeF inches;
  Status s = PageSizeInches(page_file, inches);
  if (!s.ok()) return s;
  const bool took = TookLayout(device_, LayoutFor(inches));
  if (first_) {
    if (!painter_.begin(&device_)) return Status::IoError(cannot_start_);
    first_ = false;
  } else if (!device_.newPage()) {
    return Status::IoError("no se pudo empezar una pagina nueva");
  }
  // On a sheet other than the page's paper, the page keeps its proportions:
  // one scale for both axes, centred.
  const int dpi = device_.logicalDpiX();
  const QSizeF sheet = device_.pageLayout().fullRectPixels(dpi).size();
  const QRectF target = took ? QRectF(QPointF(0, 0), sheet) : FitPageOnSheet(inches * dpi, sheet);
  if (!took && fitted_sheet_.isEmpty()) fitted_sheet_ = device_.pageLayout().pageSize().name();
  return RenderPage(painter_, page_file, target);
}

Status PagePlayer::End() {
  if (!painter_.end()) return Status::IoError("no se pudo terminar la impresion");
  return Status::Ok();
}

Status PlayJob(PageSink& player, const std::vector<std::string>& pages, int copies) {
  CountPrintJob(static_cast<long>(pages.size()) * copies);
  for (int copy = 0; copy < copies; ++copy) {
    for (const std::string& page : pages) {
      // A process asked to end prints no more: the job is aborted and the
      // print file removed, like any job that fails part-way.
      if (EndRequested()) return Status::Cancelled("se pidio terminar la ejecucion");
      if (Status s = player.Play(page); !s.ok()) return s;
      CountPagePrinted();
      // The progress window shows the pages sent, and its button can end
      // the job (the run's thread: the back end of the run's windows).
      Ui().Pump();
    }
  }
  return player.End();
}

void NotePrintedJob(const PrintedJob& job) {
  MutexLock lock(&g_job_mu);
  g_last_job = job;
  g_has_job = true;
}

bool LastPrintedJob(PrintedJob& out) {
  MutexLock lock(&g_job_mu);
  out = g_last_job;
  return g_has_job;
}

}  // namespace eoc::platform

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "platform/metafile/page.h"
#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

std::mutex g_job_mu;
PrintedJob g_last_job;                                  // guarded by g_job_mu
bool g_has_job = false;                                 // guarded by g_job_mu
PrintedJobState g_last_state = PrintedJobState::kFile;  // guarded by g_job_mu
std::string g_last_words;                               // guarded by g_job_mu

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
  // A printer's job has no print file: its PDF is this file alone.
  unwritable_ = settings.to_file
                    ? "no se puede escribir el archivo de impresion " +
                          SystemPath(settings.file_name) + ": no se pudo crear un archivo temporal"
                    : "no se pudo hacer el PDF del trabajo de impresora";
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

Status PrintFile::Open(int fd, const PrinterSettings& settings) {
  PdfDocumentInfo info;
  info.title = JobTitle().toStdString();
  info.creator = "eoc";
  info.archival = settings.archival;
  info.created = std::time(nullptr);
  pdf_ = std::make_unique<PdfDocument>(fd, std::move(info), unwritable_);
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

void NotePrintedJob(const PrintedJob& job, PrintedJobState state, std::string cups_words) {
  std::lock_guard<std::mutex> lock(g_job_mu);
  g_last_job = job;
  g_has_job = true;
  g_last_state = state;
  g_last_words = std::move(cups_words);
}

bool LastPrintedJob(PrintedJob& out) {
  std::lock_guard<std::mutex> lock(g_job_mu);
  out = g_last_job;
  return g_has_job;
}

bool LastPrintedJobState(PrintedJobState& state, std::string& cups_words) {
  std::lock_guard<std::mutex> lock(g_job_mu);
  state = g_last_state;
  cups_words = g_last_words;
  return g_has_job;
}

}  // namespace eoc::platform

// The job's title, the print file's set-up, and the record of the last job.
#include <ctime>

#include "eoc/host_api/host_path.h"
#include "platform/printer/print_job_p.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

// One mutex guards all four values, so that a reader never sees one job's state with another's
// words.
Mutex g_job_mu;
PrintedJob g_last_job EOC_GUARDED_BY(g_job_mu);
bool g_has_job EOC_GUARDED_BY(g_job_mu) = false;
PrintedJobState g_last_state EOC_GUARDED_BY(g_job_mu) = PrintedJobState::kFile;
std::string g_last_words EOC_GUARDED_BY(g_job_mu);

}  // namespace

const QString& JobTitle() {
  static const QString title = QStringLiteral("ORDEN DE COMPRA");
  return title;
}

// With an empty path this returns before `unwritable` is set, so the caller's text stays as it
// was; when Begin fails, `unwritable` is set and already starts the returned message.
Status BeginPrintFile(const PrinterSettings& settings, AtomicFile& file, std::string& unwritable) {
  const std::string path = SystemPath(settings.file_name);
  if (path.empty()) return Status::IoError("falta el nombre del archivo de impresion");
  unwritable = "no se puede escribir el archivo de impresion " + path;
  if (Status s = file.Begin(path); !s.ok()) return s.Prefixed(unwritable + ": ");
  return Status::Ok();
}

PdfDocumentInfo PrintFileInfo(const PrinterSettings& settings) {
  PdfDocumentInfo info;
  info.title = JobTitle().toStdString();
  info.creator = "eoc";
  info.archival = settings.archival;
  // Read at each call, so one document should keep a single result.
  info.created = std::time(nullptr);
  return info;
}

void NotePrintedJob(const PrintedJob& job, PrintedJobState state, std::string cups_words) {
  MutexLock lock(&g_job_mu);
  g_last_job = job;
  g_has_job = true;
  g_last_state = state;
  g_last_words = std::move(cups_words);
}

// `out` is overwritten even when false is returned. This and LastPrintedJobState lock separately,
// so a job noted between the two calls makes their answers belong to different jobs.
bool LastPrintedJob(PrintedJob& out) {
  MutexLock lock(&g_job_mu);
  out = g_last_job;
  return g_has_job;
}

bool LastPrintedJobState(PrintedJobState& state, std::string& cups_words) {
  MutexLock lock(&g_job_mu);
  state = g_last_state;
  cups_words = g_last_words;
  return g_has_job;
}

}  // namespace eoc::platform

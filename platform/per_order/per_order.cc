// A per-order print from start to end: the orders listed and planned, every
// name checked, the folder prepared and held, the documents made by the
// workers and the manifest written last.
#include "eoc/host_api/per_order.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "eoc/globals.h"
#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/page_folders.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/private_runtime_dir.h"
#include "eoc/host_api/windows1252.h"
#include "platform/files/durable.h"
#include "platform/per_order/manifest.h"
#include "platform/per_order/output_names.h"
#include "platform/per_order/plan.h"
#include "platform/per_order/worker.h"
#include "platform/printer/archival_pdf.h"
#include "platform/run_tally.h"

namespace eoc {
namespace {

namespace fs = std::filesystem;
using platform::Status;

constexpr int kMostJobs = 8;

// Worker processes change their working folder, so a SQLite file is named
// by its absolute path.
std::string AbsoluteUrl(const std::string& url) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (!url.starts_with(kSqlite)) return url;
  std::error_code ec;
  const fs::path p = fs::absolute(url.substr(kSqlite.size()), ec);
  return ec ? url : std::string(kSqlite) + p.string();
}

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores < kMostJobs ? cores : kMostJobs);
}

// Whether a folder can be made in `dir` (tried with a fresh one named
// `prefix` and six characters, removed at once); errno says why not.
bool CanMakeFolderIn(const std::string& dir, const std::string& prefix) {
  std::string probe = dir + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(probe.data())) return false;
  ::rmdir(probe.c_str());
  return true;
}

// The folder of the documents, made as the output folder of a single run
// is when missing; it must take new files, as that one must.
Status PrepareFolder(const std::string& dir) {
  if (const Status s = platform::MakeOutputFolder(dir, dir); !s.ok())
    return Status::InvalidInput("--per-order: " + s.message());
  std::error_code looked;
  if (!fs::is_directory(dir, looked)) {
    return Status::InvalidInput("--per-order: no se puede usar la carpeta " + dir +
                                ": no es una carpeta");
  }
  // Checked as an output folder of a single run is, where Windows-1252 can
  // name it.
  bool lossy = false;
  const std::string dir1252 = platform::Utf8To1252(dir, lossy);
  if (!lossy) {
    if (const Status s = platform::CheckOutputFolder(dir1252 + "/" + platform::kPerOrderPageBase);
        !s.ok())
      return Status::InvalidInput("--per-order: " + platform::Utf8From1252(s.message()));
  }
  // Every document is made in a work folder there: one must be possible
  // (also for root on a read-only file system, or where the path is too
  // long for the files in it).
  if (!CanMakeFolderIn(dir, ".eoc-run-")) {
    return Status::InvalidInput("--per-order: no se puede escribir en la carpeta de salida " + dir +
                                ": " + std::strerror(errno));
  }
  return Status::Ok();
}

// The workers make their page folders in TMPDIR: one where no folder can
// be made would fail every document alike, so it is told once, before the
// run.
Status CheckTempFolder() {
  const std::string tmp = platform::TempFolder();
  if (!CanMakeFolderIn(tmp, "eoc-check-")) {
    return Status::InvalidInput("--per-order: no se pueden crear carpetas de trabajo en " + tmp +
                                " (TMPDIR): " + std::strerror(errno));
  }
  return Status::Ok();
}

// The device choice checked as a single run's is (the generic printer of
// "Disco", the printer the pages go to), in one line before any document.
// The check needs a Qt application, which the parent must not hold when it
// forks its workers: a child process of its own makes it. The folder is
// checked already.
Status CheckDevice(const PerOrderOptions& o, const std::string& dir) {
  const auto unchecked = [] {
    return Status::IoError("--per-order: no se pudo comprobar el dispositivo de salida");
  };
  int said_pipe[2];
  if (::pipe2(said_pipe, O_CLOEXEC) != 0) return unchecked();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said_pipe[0]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::DeviceAnswer device = o.answers.device;
    device.file_base = platform::kPerOrderPageBase;
    if (::chdir(dir.c_str()) != 0) ::_exit(1);
    const Status s = platform::CheckDeviceAnswer(device, o.answers.print_after_preview);
    const std::string said = s.ok() ? std::string() : s.message();
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = ::write(said_pipe[1], said.data() + done, said.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(said_pipe[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; pid > 0 && (n = ::read(said_pipe[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  ::close(said_pipe[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return unchecked();
  return said.empty() ? Status::Ok() : Status::InvalidInput(platform::Utf8From1252(said));
}

// An exclusive flock on the folder itself while the run writes into it.
class HeldFolder {
 public:
  explicit HeldFolder(int fd) : fd_(fd) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Waits for another run that holds `dir`, saying so once; a signal that
// asks the run to end ends the wait.
HeldFolder HoldFolder(const PerOrderOptions& o, const std::string& dir) {
  // Its name is resolved: a link there now was put there since; not followed.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return HeldFolder(-1);
  for (bool told = false; ::flock(fd, LOCK_EX | LOCK_NB) != 0;) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || platform::EndRequested()) {
      ::close(fd);
      return HeldFolder(-1);
    }
    if (!told) {
      platform::Tell(o, "otra ejecución escribe en " + dir + "; se espera a que termine", true);
      told = true;
    }
    ::usleep(100 * 1000);
  }
  return HeldFolder(fd);
}

// Work folders of runs into `dir` killed outright (SIGKILL, a crash): only
// a per-order run makes them, while it holds the folder, as this one does
// now. Only a real folder made as mkdtemp makes it (this user's, mode 0700)
// is one: a link of that name, or a folder others may read, is left alone.
void RemoveLeftWorkFolders(const std::string& dir) {
  constexpr std::string_view kLeft[] = {".eoc-run-", ".eoc-old-"};
  constexpr std::size_t kLength = 15;  // the prefix and mkdtemp's six characters
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    bool left = false;
    for (std::string_view prefix : kLeft) left = left || name.starts_with(prefix);
    struct stat st;
    if (!left || name.size() != kLength || ::lstat(e.path().c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
      continue;
    std::error_code removed;
    fs::remove_all(e.path(), removed);
  }
}

// Everything before the first document; `result.folder` resolved on the
// way, `result.status` saying what refused.
bool Prepare(const PerOrderOptions& o, const std::vector<platform::PlannedDocument>& documents,
             PerOrderResult& result) {
  std::error_code ec;
  const fs::path dir_path = fs::absolute(o.folder, ec);
  if (ec) {
    result.status = Status::InvalidInput("carpeta no válida para --per-order: " + o.folder);
    return false;
  }
  std::string dir = dir_path.lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  result.folder = dir;
  // Every name the run writes is checked as a single run's are, before
  // anything is written.
  platform::PerOrderNames names{dir, {}, o.answers.device.destination == "MetaFile"};
  for (const platform::PlannedDocument& d : documents) names.stems.push_back(d.file_stem);
  if (Status s =
          platform::CheckPerOrderNames(o.run.selection.db_url, ModuleFile(o.module_path), names);
      !s.ok()) {
    result.status = s;
    return false;
  }
  if (Status s = CheckTempFolder(); !s.ok()) {
    result.status = s;
    return false;
  }
  if (Status s = PrepareFolder(dir); !s.ok()) {
    result.status = s;
    return false;
  }
  // From here named with its links resolved, once: a link swapped during
  // the run does not send the rest of the documents and the manifest
  // elsewhere.
  if (fs::path resolved = fs::canonical(dir, ec); !ec) result.folder = resolved.string();
  return true;
}

}  // namespace

void SetRunGlobals(const RunGlobals& g) {
  host::GlobalsLock lock;
  host::GLO.CIAUSR = g.selection.company;
  host::GLO.BODEGA = g.selection.warehouse;
  host::GLO.EMPRESA = g.empresa;
  host::GLO.NIT = g.nit;
  host::GLO.USUARIO = g.usuario;
  host::GLO.PRCIMP = static_cast<host::Byte>(g.selection.mode);
  host::GLO.SALTORPMTO = g.new_page ? 1 : 0;
  host::GLO.QCL.Free();
  for (const RangeCriterion& c : g.selection.ranges) {
    host::QclEntry e{};
    e.ACTIVO = 1;
    e.NOMBRE = c.column;
    e.DESDE = c.from;
    e.HASTA = c.to;
    e.COLUMNA = c.column;
    host::GLO.QCL.Add(e);
  }
  host::GLO.QTX.Free();
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
}

Status ListSelectedOrders(const OrderSelection& selection, std::vector<SelectedOrder>& out) {
  std::vector<platform::ListedOrder> listed;
  out.clear();
  if (Status s = platform::ListOrders(selection, listed); !s.ok()) return s;
  out.assign(listed.begin(), listed.end());
  return Status::Ok();
}

void UseArchivalPdf(bool enabled, std::string_view subject, std::string_view author) {
  platform::ThreadPrinter().archival = {enabled, std::string(subject), std::string(author)};
}

void UseArchivalOrders(const std::vector<SelectedOrder>& orders) {
  if (orders.empty()) {
    platform::SetThreadOrderNumbers(nullptr);
    return;
  }
  auto numbers = std::make_shared<platform::OrderNumbers>();
  bool lossy = false;
  for (const SelectedOrder& o : orders) {
    // As the pages carry the key: the run's text.
    numbers->keys.push_back(platform::Utf8To1252(o.key, lossy));
    numbers->numbers.push_back(o.number);
  }
  platform::SetThreadOrderNumbers(std::move(numbers));
}

std::string SelectionSubject(const OrderSelection& selection) {
  std::vector<platform::ListedOrder> orders;
  // A listing that fails leaves the subject empty; the run tells why.
  if (!platform::ListOrders(selection, orders).ok()) return {};
  std::vector<std::string> numbers;
  numbers.reserve(orders.size());
  for (const platform::ListedOrder& o : orders) numbers.push_back(o.number);
  return platform::OrdersSubject(numbers);
}

PerOrderResult PrintPerOrder(const PerOrderOptions& given) {
  PerOrderResult result;
  PerOrderOptions o = given;
  o.run.selection.db_url = AbsoluteUrl(o.run.selection.db_url);
  if (Status s = platform::UseDatabase(o.run.selection.db_url); !s.ok()) {
    result.status = s;
    return result;
  }
  std::vector<platform::ListedOrder> orders;
  if (Status s = platform::ListOrders(o.run.selection, orders); !s.ok()) {
    result.status = s;
    return result;
  }
  const std::vector<platform::PlannedDocument> documents = platform::PlanDocuments(orders);
  if (!Prepare(o, documents, result)) return result;

  platform::PerOrderSetup setup;
  setup.options = &o;
  setup.orders = &orders;
  setup.documents = &documents;
  setup.dir = result.folder;
  setup.metafile = o.answers.device.destination == "MetaFile";
  const platform::PrivateRuntimeDir runtime_dir;
  if (Status s = CheckDevice(o, setup.dir); !s.ok()) {
    result.status = s;
    return result;
  }
  // Runs into one folder take turns, so that the manifest lists the files
  // that are there.
  const HeldFolder held = HoldFolder(o, setup.dir);
  if (!held.ok()) {
    result.ended = platform::EndRequested();
    result.status = Status::IoError("no se pudo reservar la carpeta " + setup.dir);
    return result;
  }
  RemoveLeftWorkFolders(setup.dir);
  // Page folders of workers killed outright, here or in other runs.
  platform::RemoveStalePageFolders();
  // The manifests of an earlier run describe documents this run replaces:
  // they go before the first is replaced, so that a run killed outright
  // leaves none that lies. The names were checked: files or links.
  for (const char* manifest : {platform::kManifestJson, platform::kManifestCsv})
    ::unlink((setup.dir + "/" + manifest).c_str());
  if (orders.empty())
    platform::Tell(o, "Revise: No hay Registros disponibles para Imprimir", false);

  const int total = static_cast<int>(documents.size());
  result.jobs = o.jobs > 0 ? o.jobs : DefaultJobs();
  if (result.jobs > total) result.jobs = total;
  const std::vector<platform::DocumentResult> results =
      platform::RunDocuments(setup, result.jobs, [&](int done) {
        if (o.progress) o.progress(done, total);
      });
  // Every worker has ended: what one killed outright left goes too.
  RemoveLeftWorkFolders(setup.dir);
  platform::RemoveStalePageFolders();

  result.rows = platform::ManifestRows(orders, documents, results);
  const platform::ManifestHeader header{setup.dir,
                                        o.answers.device.destination,
                                        platform::Utf8From1252(o.run.selection.company),
                                        platform::Utf8From1252(o.run.selection.warehouse),
                                        o.pdf_a,
                                        documents.size()};
  // The workers left the syncs of names to here: the documents reach the
  // disk, all at once, before the manifest names them.
  std::vector<std::string> document_folders;  // MetaFile: each document written is a folder
  for (std::size_t d = 0; setup.metafile && d < documents.size(); ++d)
    if (!results[d].failed && results[d].pages > 0)
      document_folders.push_back(setup.dir + "/" + documents[d].file_stem);
  result.manifest = platform::SyncFoldersOnce(setup.dir, document_folders);
  if (result.manifest.ok()) result.manifest = platform::WriteManifest(header, result.rows);
  if (result.manifest.ok()) result.manifest_file = setup.dir + "/" + platform::kManifestJson;

  for (std::size_t d = 0; d < documents.size(); ++d) {
    const platform::DocumentResult& res = results[d];
    PerOrderDocument doc{documents[d].orders, res.failed, res.unconnected, res.reason};
    for (int row : doc.rows) {
      const std::string& outcome = result.rows[static_cast<std::size_t>(row)].outcome;
      ++(res.failed ? result.failed : outcome == "printed" ? result.printed : result.not_reported);
    }
    result.documents.push_back(std::move(doc));
  }
  result.ended = platform::EndRequested();
  return result;
}

}  // namespace eoc

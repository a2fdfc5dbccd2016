#include "app/per_order_command.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/host_setup.h"
#include "app/json_text.h"
#include "app/output_names.h"
#include "app/per_order_manifest.h"
#include "app/per_order_worker.h"
#include "app/progress_line.h"
#include "app/termination.h"
#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/page_folders.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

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
platform::Status PrepareFolder(const std::string& dir) {
  if (const platform::Status s = platform::MakeOutputFolder(dir, dir); !s.ok())
    return platform::Status::InvalidInput("--per-order: " + s.message());
  std::error_code looked;
  if (!fs::is_directory(dir, looked)) {
    return platform::Status::InvalidInput("--per-order: no se puede usar la carpeta " + dir +
                                          ": no es una carpeta");
  }
  // Checked as an output folder of a single run is, where Windows-1252 can
  // name it.
  bool lossy = false;
  const std::string dir1252 = platform::Utf8To1252(dir, lossy);
  if (!lossy) {
    if (const platform::Status s = platform::CheckOutputFolder(dir1252 + "/" + kPerOrderPageBase);
        !s.ok())
      return platform::Status::InvalidInput("--per-order: " + platform::Utf8From1252(s.message()));
  }
  // Every document is made in a work folder there: one must be possible
  // (also for root on a read-only file system, or where the path is too
  // long for the files in it).
  if (!CanMakeFolderIn(dir, ".eoc-run-")) {
    return platform::Status::InvalidInput(
        "--per-order: no se puede escribir en la carpeta de salida " + dir + ": " +
        std::strerror(errno));
  }
  return platform::Status::Ok();
}

// The workers make their page folders in TMPDIR: one where no folder can
// be made would fail every document alike, so it is told once, before the
// run.
platform::Status CheckTempFolder() {
  const std::string tmp = platform::TempFolder();
  if (!CanMakeFolderIn(tmp, "eoc-check-")) {
    return platform::Status::InvalidInput(
        "--per-order: no se pueden crear carpetas de trabajo en " + tmp +
        " (TMPDIR): " + std::strerror(errno));
  }
  return platform::Status::Ok();
}

// The device choice checked as a single run's is (the generic printer of
// "Disco", the printer the pages go to), in one line before any document.
// The check needs a Qt application, which the parent must not hold when it
// forks its workers: a child process of its own makes it. The folder is
// checked already.
platform::Status CheckDevice(const PrintRequest& r, const std::string& dir) {
  const auto unchecked = [] {
    return platform::Status::IoError("--per-order: no se pudo comprobar el dispositivo de salida");
  };
  int said_pipe[2];
  if (::pipe2(said_pipe, O_CLOEXEC) != 0) return unchecked();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said_pipe[0]);
    platform::DeviceAnswer device = r.answers.device;
    device.file_base = kPerOrderPageBase;
    if (::chdir(dir.c_str()) != 0) ::_exit(1);
    const platform::Status s = platform::CheckDeviceAnswer(device, r.answers.print_after_preview);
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
  return said.empty() ? platform::Status::Ok()
                      : platform::Status::InvalidInput(platform::Utf8From1252(said));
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
HeldFolder HoldFolder(const std::string& dir) {
  // Its name is resolved: a link there now was put there since; not followed.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return HeldFolder(-1);
  for (bool told = false; ::flock(fd, LOCK_EX | LOCK_NB) != 0;) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || platform::EndRequested()) {
      ::close(fd);
      return HeldFolder(-1);
    }
    if (!told) {
      std::fprintf(stderr, "eoc: otra ejecución escribe en %s; se espera a que termine\n",
                   dir.c_str());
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

// A text from the database (an order number, a reason that quotes a value)
// on a terminal: its control characters shown as the manifest writes them,
// never sent. (Option values go through Shown, which also cuts them.)
std::string ShownAsInManifest(const std::string& text) {
  std::string out;
  AppendEscaped(out, text, 0);
  return out;
}

// What the run did, for its last lines on standard output.
struct Tally {
  int orders = 0, printed = 0, not_reported = 0, failed = 0, documents = 0, jobs = 0;
};

void WriteTallyText(const Tally& t, const std::string& dir, const std::string& manifest) {
  std::printf("órdenes: %d (impresas %d, no reportadas %d, fallidas %d)\n", t.orders, t.printed,
              t.not_reported, t.failed);
  std::printf("documentos: %d en %s (%d procesos)\n", t.documents, dir.c_str(), t.jobs);
  if (!manifest.empty()) std::printf("manifiesto: %s\n", manifest.c_str());
}

void WriteTallyJson(const Tally& t, const std::string& dir, const std::string& manifest) {
  std::string out = "{\"orders\": " + std::to_string(t.orders) +
                    ", \"orders_printed\": " + std::to_string(t.printed) +
                    ", \"orders_not_reported\": " + std::to_string(t.not_reported) +
                    ", \"orders_failed\": " + std::to_string(t.failed) +
                    ", \"documents\": " + std::to_string(t.documents) +
                    ", \"folder\": " + JsonText(dir) + ", \"jobs\": " + std::to_string(t.jobs);
  if (!manifest.empty()) out += ", \"manifest\": " + JsonText(manifest);
  std::printf("%s}\n", out.c_str());
}

// The run was asked to end by a signal: the process ends by it once the
// command's folders are gone.
int EndedBySignal() {
  std::fprintf(stderr, "eoc: ejecución interrumpida por la señal %s; no se imprimió nada más\n",
               SignalName(platform::EndSignal()));
  return 1;
}

}  // namespace

platform::ArchivalPdf WholeRunArchival(const PrintRequest& r) {
  platform::ArchivalPdf a;
  a.enabled = r.pdf_a;
  a.author = platform::Utf8From1252(r.empresa);
  std::vector<ListedOrder> orders;
  // A listing that fails leaves the subject empty; the run tells why.
  if (!ListSelectedOrders(r, orders).ok()) return a;
  // A long run names its first and last orders and how many there are.
  constexpr std::size_t kNamed = 50;
  if (orders.size() > kNamed) {
    a.subject = orders.front().number + " ... " + orders.back().number + " (" +
                std::to_string(orders.size()) + " órdenes)";
    return a;
  }
  for (const ListedOrder& o : orders) a.subject += (a.subject.empty() ? "" : ", ") + o.number;
  return a;
}

int PerOrderCommand(PrintRequest r) {
  r.db_url = AbsoluteUrl(r.db_url);
  if (auto s = platform::UseDatabase(r.db_url); !s.ok()) return Fail(s.message());
  std::error_code ec;
  const fs::path dir_path = fs::absolute(r.per_order_dir, ec);
  if (ec) return Fail("carpeta no válida para --per-order: " + r.per_order_dir);
  std::vector<ListedOrder> orders;
  if (auto s = ListSelectedOrders(r, orders); !s.ok()) return Fail(s.message());
  const std::vector<PlannedDocument> documents = PlanDocuments(orders);

  PerOrderSetup setup;
  setup.request = &r;
  setup.orders = &orders;
  setup.documents = &documents;
  setup.dir = dir_path.lexically_normal().string();
  while (setup.dir.size() > 1 && setup.dir.back() == '/') setup.dir.pop_back();
  setup.metafile = r.answers.device.destination == "MetaFile";
  // Every name the run writes is checked as a single run's are, before
  // anything is written.
  PerOrderNames names{setup.dir, {}, setup.metafile};
  for (const PlannedDocument& d : documents) names.stems.push_back(d.file_stem);
  if (auto s = CheckPerOrderNames(r, ModuleFile(r.module_path), names); !s.ok())
    return Fail(s.message());
  if (auto s = CheckTempFolder(); !s.ok()) return Fail(s.message());
  if (auto s = PrepareFolder(setup.dir); !s.ok()) return Fail(s.message());
  // From here named with its links resolved, once: a link swapped during
  // the run does not send the rest of the documents and the manifest
  // elsewhere.
  if (fs::path resolved = fs::canonical(setup.dir, ec); !ec) setup.dir = resolved.string();
  // Painting text needs a GUI application in each worker, never a window.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const PrivateRuntimeDir runtime_dir;
  if (auto s = CheckDevice(r, setup.dir); !s.ok()) return Fail(s.message());
  // Runs into one folder take turns, so that the manifest lists the files
  // that are there.
  const HeldFolder held = HoldFolder(setup.dir);
  if (!held.ok()) {
    return platform::EndRequested() ? EndedBySignal()
                                    : Fail("no se pudo reservar la carpeta " + setup.dir);
  }
  RemoveLeftWorkFolders(setup.dir);
  // Page folders of workers killed outright, here or in other runs.
  platform::RemoveStalePageFolders();
  // The manifests of an earlier run describe documents this run replaces:
  // they go before the first is replaced, so that a run killed outright
  // leaves none that lies. The names were checked: files or links.
  for (const char* manifest : {kManifestJson, kManifestCsv})
    ::unlink((setup.dir + "/" + manifest).c_str());
  if (orders.empty()) {
    std::fputs("Revise: No hay Registros disponibles para Imprimir\n", stderr);
  }

  const int total = static_cast<int>(documents.size());
  int jobs = r.jobs > 0 ? r.jobs : DefaultJobs();
  if (jobs > total) jobs = total;

  std::atomic<int> done{0};
  std::unique_ptr<ProgressLine> progress;
  const std::vector<DocumentResult> results = RunDocuments(setup, jobs, [&](int n) {
    done = n;
    if (!progress) {
      progress = std::make_unique<ProgressLine>([&done, total] {
        return "documentos: " + std::to_string(done.load()) + " de " + std::to_string(total);
      });
    }
  });
  progress.reset();
  // Every worker has ended: what one killed outright left goes too.
  RemoveLeftWorkFolders(setup.dir);
  platform::RemoveStalePageFolders();

  ManifestInput in;
  in.dir = setup.dir;
  in.destination = r.answers.device.destination;
  in.company = platform::Utf8From1252(r.company);
  in.warehouse = platform::Utf8From1252(r.warehouse);
  in.pdf_a = r.pdf_a;
  in.orders = &orders;
  in.documents = &documents;
  in.results = &results;
  const platform::Status written = WriteManifest(in);

  Tally tally;
  tally.orders = static_cast<int>(orders.size());
  tally.documents = total;
  tally.jobs = jobs;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const DocumentResult& res = results[d];
    for (int o : documents[d].orders) {
      bool reported = false;
      for (int k : res.reported) reported = reported || k == o;
      if (res.failed) {
        ++tally.failed;
        if (res.unconnected) continue;  // told once for the run
        const std::string& number = orders[static_cast<std::size_t>(o)].number;
        std::fprintf(stderr, "eoc: orden %s: %s\n", ShownAsInManifest(number).c_str(),
                     ShownAsInManifest(res.reason).c_str());
      } else {
        ++(reported ? tally.printed : tally.not_reported);
      }
    }
  }
  const std::string manifest = written.ok() ? setup.dir + "/" + kManifestJson : std::string();
  (r.json ? WriteTallyJson : WriteTallyText)(tally, setup.dir, manifest);
  std::fflush(stdout);
  if (platform::EndRequested()) return EndedBySignal();
  if (!written.ok()) return Fail(written.message());
  if (tally.failed > 0)
    return Fail(std::to_string(tally.failed) + " órdenes fallaron; el manifiesto dice por qué");
  return 0;
}

}  // namespace eoc::app

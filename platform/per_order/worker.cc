#include "platform/per_order/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "eoc/globals.h"
#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/page_folders.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/windows1252.h"
#include "platform/files/durable.h"
#include "platform/per_order/manifest.h"
#include "platform/per_order/output_names.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

// The base of the output files inside a document's scratch folder: the page
// images and index of "MetaFile" keep names relative to it.
constexpr const char* kMetaFileBase = kPerOrderPageBase;
constexpr const char* kPrintFileBase = "OC.pdf";

class NoWindow : public platform::WindowView {
 public:
  void SetTitle(std::string_view) override {}
  void SetControlText(int, std::string_view) override {}
  void SetProgress(int) override {}
};

// The back end of one document's run: the device choice and the preview's
// answer from the options, nothing shown; a stop prompt or a
// message fails the document, and the run goes on to its end so that the
// worker stays for the next document.
class DocumentUi : public platform::UiBackend {
 public:
  DocumentUi(platform::DeviceAnswer device, bool print)
      : device_(std::move(device)), print_(print) {}

  void Message(std::string_view text, std::string_view, int) override {
    if (problem_.empty()) problem_ = text;
  }
  bool StopPrompt(std::string_view text) override {
    if (problem_.empty()) problem_ = text;
    return true;
  }
  void SetClipboard(std::string_view text) override { clipboard_ = text; }
  std::string Clipboard() override { return clipboard_; }
  void Notice(std::string_view text) override { notices_.emplace_back(text); }
  bool ChooseDevice(host::ZafGlobals& zaf) override {
    platform::FillZaf(device_, zaf);
    return true;
  }
  bool Preview(const platform::PageNames&) override { return print_; }
  bool PrintsAfterPreview() override { return print_; }
  std::unique_ptr<platform::WindowView> OpenWindow(const host::WindowDecl&) override {
    return std::make_unique<NoWindow>();
  }

  const std::string& problem() const { return problem_; }  // Windows-1252
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  const platform::DeviceAnswer device_;
  const bool print_;
  std::string problem_, clipboard_;
  std::vector<std::string> notices_;
};

std::string Utf8(std::string_view text) { return platform::Utf8From1252(text); }

// The notices of a document's run, as the tail of its failure reason.
std::string NoticesOf(const DocumentUi& ui) {
  std::string why;
  for (const std::string& n : ui.notices()) why += (why.empty() ? ": " : "; ") + Utf8(n);
  return why;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  constexpr std::size_t kLimit = 1000;
  if (text.size() > kLimit) text.resize(kLimit);
  return text;
}

DocumentResult Failed(std::string reason) {
  DocumentResult r;
  r.done = true;
  r.failed = true;
  r.reason = std::move(reason);
  return r;
}

// The syncs of a worker's documents are the parent's, once, before its
// manifest; but a document that replaces an earlier one reaches the disk
// before the rename, so that a crash never loses both: the print file's
// data, or everything in the folder of page images.
platform::Status DurableBeforeReplacing(const PerOrderSetup& s, const std::string& scratch,
                                        const std::string& final_path) {
  struct stat st;
  if (::lstat(final_path.c_str(), &st) != 0) return platform::Status::Ok();
  return s.metafile ? platform::SyncFoldersOnce(scratch, {})
                    : platform::SyncFileNow(scratch + "/" + kPrintFileBase);
}

// Puts the finished output of `scratch` in place as `final_path`: the print
// file, or the folder of page images and index (an older folder of that name
// is replaced whole).
platform::Status MoveIntoPlace(const PerOrderSetup& s, const std::string& scratch,
                               const std::string& final_path) {
  platform::Status unmoved =
      platform::Status::IoError("no se pudo poner el documento en " + final_path);
  std::error_code ec;
  if (!s.metafile) {
    // Checked before the run; checked again here, as what is at the name
    // now is what the rename replaces.
    if (platform::Status c = platform::CheckOutputName(final_path); !c.ok()) return c;
    if (platform::Status d = DurableBeforeReplacing(s, scratch, final_path); !d.ok()) return d;
    const bool moved =
        std::rename((scratch + "/" + kPrintFileBase).c_str(), final_path.c_str()) == 0;
    return moved ? platform::SyncFolder(s.dir) : unmoved;
  }
  // Checked before the run; checked again here, as files put in the
  // folder since are not the run's to remove.
  if (platform::Status c = CheckDocumentFolder(final_path, "el documento no se puso en su lugar");
      !c.ok())
    return c;
  if (platform::Status d = DurableBeforeReplacing(s, scratch, final_path); !d.ok()) return d;
  if (fs::is_directory(final_path, ec)) {
    std::string aside = s.dir + "/.eoc-old-XXXXXX";
    if (!::mkdtemp(aside.data())) return unmoved;
    if (std::rename(final_path.c_str(), (aside + "/old").c_str()) != 0) return unmoved;
    fs::remove_all(aside, ec);
  }
  // Each file in the folder reached the disk as it was committed there.
  return std::rename(scratch.c_str(), final_path.c_str()) == 0 ? platform::SyncFolder(s.dir)
                                                               : unmoved;
}

// A document's scratch folder. For print files it is the worker's own,
// made for its first document and emptied after each (only the print file
// is taken out of it); for page images a fresh one each time, as the
// folder leaves as the document itself.
class Scratch {
 public:
  explicit Scratch(bool fresh_each) : fresh_each_(fresh_each) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }

  // The folder for the next document, in `dir`; empty when none can be made.
  const std::string& Begin(const std::string& dir) {
    if (path_.empty()) {
      path_ = dir + "/.eoc-run-XXXXXX";
      if (!::mkdtemp(path_.data())) path_.clear();
    }
    return path_;
  }
  // After the document.
  void End() {
    std::error_code ec;
    if (fresh_each_) {
      fs::remove_all(path_, ec);
      path_.clear();
      return;
    }
    for (const auto& e : fs::directory_iterator(path_, ec)) fs::remove_all(e.path(), ec);
  }

 private:
  const bool fresh_each_;
  std::string path_;
};

DocumentResult RunDocument(const PerOrderSetup& s, int index, std::set<std::string>& told,
                           Scratch& kept) {
  const PlannedDocument& d = (*s.documents)[static_cast<std::size_t>(index)];
  if (!d.problem.empty()) return Failed(d.problem);
  const std::string scratch = kept.Begin(s.dir);
  if (scratch.empty()) return Failed("no se pudo crear una carpeta de trabajo en " + s.dir);
  if (::chdir(scratch.c_str()) != 0) {
    kept.End();
    return Failed("no se pudo entrar en la carpeta de trabajo " + scratch);
  }

  const PerOrderOptions& run = *s.options;
  // The options' range criteria, then the document's own.
  RunGlobals globals = run.run;
  globals.selection.ranges.insert(globals.selection.ranges.end(), d.criteria.begin(),
                                  d.criteria.end());
  SetRunGlobals(globals);
  platform::DeviceAnswer device = run.answers.device;
  device.file_base = s.metafile ? kMetaFileBase : kPrintFileBase;
  // "Disco" writes its document when the pages are printed; page images are
  // written before the preview, and printed only when asked for.
  auto owned = std::make_unique<DocumentUi>(device, !s.metafile || run.answers.print_after_preview);
  const DocumentUi& ui = *owned;
  platform::InstallUi(std::move(owned));
  const std::string numbers = DocumentNumbers(d, *s.orders);
  platform::ThreadPrinter().archival = {run.pdf_a, numbers, Utf8(run.run.empresa)};
  // The subject names the document's orders that the run draws.
  std::vector<SelectedOrder> in_document;
  for (int o : d.orders) in_document.push_back((*s.orders)[static_cast<std::size_t>(o)]);
  UseArchivalOrders(in_document);

  // This thread's own run, whatever runs on other threads do meanwhile.
  const RunResult outcome = Run();
  const bool back = ::chdir(s.dir.c_str()) == 0;

  for (const std::string& n : ui.notices()) {
    if (told.insert(n).second) Tell(run, Utf8(n), false);
  }
  DocumentResult r;
  r.done = true;
  r.pages = outcome.pages;
  const int response = outcome.response;
  std::set<std::string> reported;
  for (std::string_view key : outcome.orders_reported) reported.insert(Utf8(key));
  for (int o : d.orders) {
    if (reported.count((*s.orders)[static_cast<std::size_t>(o)].key)) r.reported.push_back(o);
  }

  const std::string final_path = s.dir + "/" + d.file_stem + (s.metafile ? "" : ".pdf");
  const std::string output =
      scratch + "/" + (s.metafile ? std::string(kMetaFileBase) + ".wsy" : kPrintFileBase);
  std::error_code ec;
  if (!ui.problem().empty()) {
    r = Failed(Utf8(ui.problem()));
  } else if (!outcome.status.ok()) {
    r = Failed(outcome.status.message());
  } else if (response != 1) {
    r = Failed("la ejecución terminó con la respuesta " + std::to_string(response));
  } else if (outcome.shortfall.outputs_failed > 0) {
    r = Failed("no se pudo escribir el documento" + NoticesOf(ui));
  } else if (outcome.shortfall.reads_failed > 0 || outcome.shortfall.rows_unusable > 0) {
    // A read that failed or a row that could not be used leaves the document short.
    r = Failed("no se pudieron leer todos los datos de la orden" + NoticesOf(ui));
  } else if (!back) {
    r = Failed("no se pudo volver a la carpeta " + s.dir);
  } else if (r.pages == 0 && !fs::exists(output, ec)) {
    // Nothing to print (an order without lines): no document, not a failure.
  } else if (!fs::exists(output, ec)) {
    r = Failed("la ejecución no escribió el documento");
  } else if (const platform::Status moved = MoveIntoPlace(s, scratch, final_path); !moved.ok()) {
    r = Failed(moved.message());
  }
  kept.End();
  // What the manifest says of the document, read back from the files in place.
  if (!r.failed && r.pages > 0) {
    if (const platform::Status read = ReadDocumentFacts(s.dir, d.file_stem, s.metafile, r.facts);
        !read.ok()) {
      r = Failed(read.message());
    }
  }
  return r;
}

bool ReadJob(int fd, std::int32_t& job) {
  for (;;) {
    const ssize_t n = ::recv(fd, &job, sizeof job, 0);
    if (n == static_cast<ssize_t>(sizeof job)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

platform::Status WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return platform::Status::IoError("no se pudo responder al proceso principal");
    done += static_cast<std::size_t>(n);
  }
  return platform::Status::Ok();
}

// A worker: connects, then takes document numbers from `jobs` until it is
// closed, and answers each with a line "S <doc>" when it starts and one line
// "D <doc> <failed> <pages> <reported,...> <file> <size> <sha256> <reason>"
// (tab-separated) when done. A worker that cannot connect answers
// "N <reason>" and takes no document.
int WorkerMain(const PerOrderSetup& s, int jobs, int results) {
  // One connection serves the whole worker, its reads, keyed reads and
  // settings alike.
  platform::UseOneConnectionPerThread();
  if (const platform::Status c = platform::ConnectThreadDatabase(); !c.ok()) {
    return WriteAll(results, "N\t" + OneLine(c.message()) + "\n").ok() ? 0 : 1;
  }
  static int qt_argc = 1;
  static char qt_name[] = "eoc";
  static char* qt_argv[] = {qt_name, nullptr};
  QApplication app(qt_argc, qt_argv);
  // One document after the other: the print files' threads, the default
  // printer's name (asked once) and a page folder serve every document of
  // this worker.
  const platform::KeptPrintFileThreads kept_threads;
  const platform::RememberedDefaultPrinter default_printer;
  const platform::KeptPageFolders kept_folders;
  // The parent makes every document durable at once before its manifest
  // names them: a sync of each document's data and names made a per-order
  // run of 2,134 documents on 8 workers take 1.4 to 2 times as long.
  const platform::SyncsLeftToCaller syncs_left;
  std::set<std::string> told;
  Scratch scratch(s.metafile);
  std::int32_t job = 0;
  // A worker asked to end (its run ended through its release) takes no
  // more documents.
  // A worker whose answers no longer reach the parent stops and fails:
  // the parent then reports its document as lost with the worker.
  platform::Status answered;
  while (answered.ok() && !platform::EndRequested() && ReadJob(jobs, job)) {
    answered = WriteAll(results, "S\t" + std::to_string(job) + "\n");
    if (!answered.ok()) break;
    const DocumentResult r = RunDocument(s, job, told, scratch);
    std::string reported;
    for (int o : r.reported) {
      if (!reported.empty()) reported += ',';
      reported += std::to_string(o);
    }
    answered = WriteAll(results, "D\t" + std::to_string(job) + "\t" + (r.failed ? "1" : "0") +
                                     "\t" + std::to_string(r.pages) + "\t" + reported + "\t" +
                                     r.facts.file + "\t" + std::to_string(r.facts.size) + "\t" +
                                     r.facts.sha256 + "\t" + OneLine(r.reason) + "\n");
  }
  platform::InstallUi(nullptr);
  platform::CloseThreadDatabase();
  return answered.ok() ? 0 : 1;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto tab = line.find('\t', from);
    parts.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
    if (tab == std::string::npos) return parts;
    from = tab + 1;
  }
}

struct Worker {
  pid_t pid = -1;
  int fd = -1;         // its result pipe; -1 once it ended
  std::string buffer;  // an incomplete line
  int current = -1;    // the document it started and has not answered
};

std::string EndOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "el proceso que la imprimía se perdió";
  if (WIFSIGNALED(status)) {
    return "el proceso que la imprimía terminó por la señal " + std::to_string(WTERMSIG(status));
  }
  return "el proceso que la imprimía terminó con el estado " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

void Tell(const PerOrderOptions& options, const std::string& text, bool host) {
  if (options.tell) {
    options.tell(text, host);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::vector<DocumentResult> RunDocuments(const PerOrderSetup& s, int jobs,
                                         const std::function<void(int)>& progress) {
  const int count = static_cast<int>(s.documents->size());
  std::vector<DocumentResult> results(static_cast<std::size_t>(count));
  if (count == 0) return results;
  // One message per document number: every worker receives whole numbers,
  // and a queue whose workers are gone refuses a send instead of signalling.
  int job_pipe[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, job_pipe) != 0) {
    for (DocumentResult& r : results) r = Failed("no se pudo crear la cola de trabajos");
    return results;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<Worker> workers;
  for (int w = 0; w < jobs; ++w) {
    int result_pipe[2];
    if (::pipe2(result_pipe, O_CLOEXEC) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only the parent tells a worker to end: a signal to the whole
      // process group (a terminal's Ctrl-C) would reach it twice, and a
      // second one ends a process at once, without its release.
      ::setpgid(0, 0);
      ::close(job_pipe[1]);
      ::close(result_pipe[0]);
      for (const Worker& other : workers) ::close(other.fd);
      // Painting text needs a GUI application in each worker, never a
      // window; the caller's own environment stays as it is.
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::exit(WorkerMain(s, job_pipe[0], result_pipe[1]));
    }
    ::close(result_pipe[1]);
    if (pid < 0) {
      ::close(result_pipe[0]);
      break;
    }
    workers.push_back({pid, result_pipe[0], {}, -1});
  }
  ::close(job_pipe[0]);
  int to_send = 0;
  int done = 0;
  if (workers.empty()) {
    ::close(job_pipe[1]);
    to_send = count;
  }
  auto send_jobs = [&] {
    while (to_send < count) {
      const std::int32_t job = to_send;
      if (::send(job_pipe[1], &job, sizeof job, MSG_DONTWAIT | MSG_NOSIGNAL) != sizeof job) return;
      ++to_send;
    }
    ::close(job_pipe[1]);
  };
  int unconnected = 0;  // workers that could not connect
  std::string refusal;  // why the first of them could not
  auto take_line = [&](Worker& w, const std::string& line) {
    const std::vector<std::string> f = Split(line);
    if (f.size() >= 2 && f[0] == "S") w.current = std::atoi(f[1].c_str());
    if (f.size() >= 2 && f[0] == "N" && unconnected++ == 0) refusal = f[1];
    if (f.size() < 9 || f[0] != "D") return;
    const int doc = std::atoi(f[1].c_str());
    if (doc < 0 || doc >= count) return;
    DocumentResult& r = results[static_cast<std::size_t>(doc)];
    r.done = true;
    r.failed = f[2] == "1";
    r.pages = std::atol(f[3].c_str());
    for (std::size_t from = 0; from < f[4].size();) {
      const auto comma = f[4].find(',', from);
      r.reported.push_back(
          std::atoi(f[4].substr(from, comma == std::string::npos ? comma : comma - from).c_str()));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    r.facts.file = f[5];
    r.facts.size = std::atoll(f[6].c_str());
    r.facts.sha256 = f[7];
    r.reason = f[8];
    w.current = -1;
    progress(++done);
  };

  progress(0);  // every worker is started
  const int started = static_cast<int>(workers.size());
  int running = started;
  bool ending = false;
  while (running > 0) {
    // Asked to end: the workers are told by the same signal and get no more
    // documents; what they had ends through its release.
    if (const int signal_number = platform::EndSignal(); signal_number != 0 && !ending) {
      ending = true;
      for (const Worker& w : workers) ::kill(w.pid, signal_number);
      if (to_send < count) ::close(job_pipe[1]);
      to_send = count;
    }
    std::vector<pollfd> fds;
    fds.reserve(workers.size());
    for (const Worker& w : workers) fds.push_back({w.fd, POLLIN, 0});
    if (to_send < count) fds.push_back({job_pipe[1], POLLOUT, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (to_send < count && fds.back().revents) send_jobs();
    for (std::size_t i = 0; i < workers.size(); ++i) {
      Worker& w = workers[i];
      if (w.fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(w.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        w.buffer.append(buf, static_cast<std::size_t>(n));
        for (auto nl = w.buffer.find('\n'); nl != std::string::npos; nl = w.buffer.find('\n')) {
          take_line(w, w.buffer.substr(0, nl));
          w.buffer.erase(0, nl + 1);
        }
        continue;
      }
      // The worker ended: a document it had started fails with the reason.
      ::close(w.fd);
      w.fd = -1;
      fds[i].fd = -1;
      --running;
      const std::string end = EndOf(w.pid);
      if (w.current >= 0 && !results[static_cast<std::size_t>(w.current)].done) {
        results[static_cast<std::size_t>(w.current)] = Failed(end);
        progress(++done);
      }
    }
    // Poll no longer asks about ended workers.
    std::erase_if(workers, [](const Worker& w) { return w.fd < 0; });
  }
  if (to_send < count) ::close(job_pipe[1]);
  const bool none_connected = unconnected > 0 && unconnected == started;
  if (none_connected) {
    Tell(*s.options, "ningún proceso pudo conectarse con la base de datos: " + refusal, true);
  } else if (unconnected > 0) {
    Tell(*s.options,
         std::to_string(unconnected) + " de " + std::to_string(started) +
             " procesos no pudieron conectarse con la base de datos; los demás imprimieron: " +
             refusal,
         true);
  }
  for (DocumentResult& r : results) {
    if (r.done) continue;
    if (none_connected) {
      r = Failed("no se imprimió: no se pudo conectar con la base de datos: " + refusal);
      r.unconnected = true;
    } else {
      r = Failed("no se imprimió: no quedó ningún proceso para imprimirla");
    }
  }
  return results;
}

}  // namespace eoc::platform

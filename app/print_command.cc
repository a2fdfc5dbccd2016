// eoc print: the globals from the options, the database, the user
// interface, one call of EOC01, and the outcome on standard output.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/commands.h"
#include "app/host_setup.h"
#include "app/output_names.h"
#include "app/per_order_command.h"
#include "app/print_request.h"
#include "app/process_limits.h"
#include "app/progress_line.h"
#include "app/routed_ui.h"
#include "app/run_report.h"
#include "app/termination.h"
#include "eoc/globals.h"
#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/connection.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/page_folders.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/qt_backend.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

using host::GLO;

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The company's name and tax identifier from its row, for the page header
// when the options do not give them. A missing row leaves them empty; a
// read that fails is an error, not a missing row.
platform::Status CompanyTexts(PrintRequest& r) {
  if (r.has_empresa && r.has_nit) return platform::Status::Ok();
  std::unique_ptr<platform::Connection> db;
  if (auto s = platform::Connection::Open(r.db_url, db); !s.ok()) return s;
  std::unique_ptr<platform::Statement> st;
  if (auto s = db->Prepare("SELECT NOMBRE, NIT FROM EPR WHERE COMPANIA = ?", st); !s.ok()) return s;
  st->BindText(1, r.company_utf8);
  if (!st->Step()) return st->status();
  bool lossy = false;
  if (!r.has_empresa) r.empresa = platform::Utf8To1252(st->ColumnText(0), lossy);
  if (!r.has_nit) r.nit = platform::Utf8To1252(st->ColumnText(1), lossy);
  return platform::Status::Ok();
}

// The back end for the chosen interface: unattended answers everything
// from the options; Qt shows windows, with the questions the options
// settle (or, offscreen, every question) answered from them.
std::unique_ptr<platform::UiBackend> MakeUi(const PrintRequest& r, UiChoice ui,
                                            RunObservations* seen, ProgressNow progress) {
  if (ui == UiChoice::kUnattended) {
    const Routing every{.device = true, .preview = true, .stop = true, .messages = true};
    return MakeRoutedUi(platform::MakeUnattendedUi(r.answers), r.answers, every, seen);
  }
  Routing routing;
  routing.device = ui == UiChoice::kOffscreen || r.answers.device.cancel;
  routing.preview = ui == UiChoice::kOffscreen || r.preview != PreviewChoice::kShow;
  routing.stop = ui == UiChoice::kOffscreen;
  routing.messages = ui == UiChoice::kOffscreen;
  return MakeRoutedUi(platform::MakeQtUi(), r.answers, routing, seen, std::move(progress));
}

// The run's progress as `watch` follows it, with the seconds since `began`.
RunProgress ProgressSince(const RunWatch& watch, std::chrono::steady_clock::time_point began,
                          double& elapsed) {
  const eoc::RunProgress c = watch.Now();
  elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return {c.orders_read, c.orders_total, c.pages_written, c.pages_to_print, c.pages_printed};
}

class TraceFile {
 public:
  // `send_to` is the platform's switch for this trace (statements, or every
  // read with its values).
  explicit TraceFile(void (*send_to)(std::FILE*)) : send_to_(send_to) {}
  platform::Status Open(const std::string& path) {
    if (path.empty()) return platform::Status::Ok();
    path_ = path;
    platform::AtomicFile file;
    platform::Status s = file.Begin(path);
    if (s.ok()) {
      const int fd = file.ReleaseFd();
      struct stat st;
      if (::fstat(fd, &st) == 0) written_ = {st.st_dev, st.st_ino};
      stream_ = ::fdopen(fd, "w");
      if (!stream_) ::close(fd);
      s = stream_ ? file.Commit() : platform::Status::IoError(path);
    }
    if (!s.ok()) {
      if (stream_) std::fclose(stream_);
      stream_ = nullptr;
      // The platform's message names the file.
      const std::string names[] = {path};
      return platform::Status::IoError("no se pudo crear el archivo de trazas " +
                                       ShownIn(s.message(), names));
    }
    send_to_(stream_);
    return platform::Status::Ok();
  }
  platform::Status Close() {
    if (!stream_) return platform::Status::Ok();
    send_to_(nullptr);
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // The trace took its name when opened; what it holds reaches the disk
    // before the command counts it written (EINVAL: nothing to sync there).
    const bool synced = written && (::fdatasync(::fileno(stream_)) == 0 || errno == EINVAL);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed)
      return platform::Status::IoError("no se pudo escribir el archivo de trazas " + Shown(path_));
    if (!synced)
      return platform::Status::IoError("el archivo de trazas " + Shown(path_) +
                                       " no se pudo llevar al disco");
    return platform::Status::Ok();
  }
  // True when the name now holds another writer's file (a concurrent run's);
  // a file removed since is not another's.
  bool Replaced() const {
    struct stat st;
    if (path_.empty() || ::lstat(path_.c_str(), &st) != 0) return false;
    return std::pair(st.st_dev, st.st_ino) != written_;
  }
  const std::string& path() const { return path_; }
  // Reached open only when the command ends before its run: the trace is
  // then not the command's result, and the command reports its own failure.
  ~TraceFile() { Close().IgnoreFailure(); }

 private:
  void (*send_to_)(std::FILE*);
  std::string path_;
  std::FILE* stream_ = nullptr;
  std::pair<dev_t, ino_t> written_{};  // the file made, while the name holds it
};

// Qt ends the process when the platform of its windows cannot start (no
// display, a display nobody serves). For --ui qt the windows' platform is
// tried first and offscreen after it, with Qt's own complaints kept off the
// terminal, so the program can say so in one line.
void AllowWindowsToFail() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  setenv("QT_QPA_PLATFORM", wayland && *wayland ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// A window waiting for the user when the run is asked to end is closed
// (as if cancelled), so the run reaches its next step and ends there.
void CloseWindowsWhenEnding(QSocketNotifier& ending) {
  QObject::connect(&ending, &QSocketNotifier::activated, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
}

// After a run that was asked to end: the reason on standard error; the
// process then ends by the signal that asked (its parent sees it), or with 1
// when the stop prompt's answer ended it.
int EndedRun(UiChoice ui) {
  if (const int signal_number = platform::EndSignal(); signal_number != 0) {
    // The process ends by the signal once the command's own folders are
    // gone (main).
    std::fprintf(stderr,
                 "eoc: ejecuci\u00f3n interrumpida por la se\u00f1al %s; no se imprimi\u00f3 "
                 "nada m\u00e1s\n",
                 SignalName(signal_number));
    return 1;
  }
  const std::string answer =
      ui == UiChoice::kQt ? "el usuario eligi\u00f3 terminar" : "respuesta --on-error end";
  const std::string prompt = platform::Utf8From1252(platform::StopPromptEnding());
  // Answered: a caller that runs the command again starts without it.
  platform::ClearEndRequest();
  return Fail("la ejecuci\u00f3n termin\u00f3 en una instrucci\u00f3n SQL rechazada (" + answer +
              "): " + prompt);
}

std::string DisplayName() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) return std::string("DISPLAY=") + x;
  if (w && *w) return std::string("WAYLAND_DISPLAY=") + w;
  return "ninguna";
}

}  // namespace

int PrintCommand(std::span<const std::string> args) {
  ParsedOptions options;
  PrintRequest r;
  if (auto s = ParseOptions(PrintOptionSpecs(), args, options); !s.ok()) {
    return UsageError("print", s.message());
  }
  if (auto s = ReadPrintRequest(options, r); !s.ok()) return UsageError("print", s.message());
  // Messages made elsewhere echo the names given as they were given.
  const std::vector<std::string> given = GivenNames(options);
  auto told = [&given](const std::string& message) { return ShownIn(message, given); };
  if (auto s = CheckOpenFileLimit(); !s.ok()) return Fail(s.message());
  for (const std::string& notice : r.notices) {
    std::fprintf(stderr, "eoc: %s\n", Printable(notice).c_str());
  }

  const std::string module = ModuleFile(r.module_path);
  if (auto s = CheckOutputNames(r, module); !s.ok()) return Fail(told(s.message()));
  if (auto s = LoadModule(r.module_path); !s.ok()) return Fail(told(s.message()));
  if (auto s = platform::UseDatabase(r.db_url); !s.ok()) {
    return Fail("base de datos " + Shown(platform::UrlWithoutPassword(r.db_url)) + ": " +
                told(s.message()));
  }
  if (auto s = CompanyTexts(r); !s.ok()) {
    return Fail("no se pudo leer la empresa en la tabla EPR: " + told(s.message()));
  }
  if (!r.per_order_dir.empty()) return PerOrderCommand(r);

  UiChoice ui = r.ui;
  if (ui == UiChoice::kAuto) {
    ui = HasDisplay() ? UiChoice::kQt : UiChoice::kUnattended;
    if (ui == UiChoice::kUnattended) {
      std::fputs("eoc: sin pantalla; se usa la interfaz desatendida (--ui unattended)\n", stderr);
    }
  }
  if (ui == UiChoice::kQt && !HasDisplay()) {
    return Fail(
        "--ui qt necesita una pantalla y no hay ninguna (DISPLAY y WAYLAND_DISPLAY "
        "vac\u00edas); use --ui offscreen o --ui unattended");
  }
  // Painting text needs a GUI application even when nothing is shown.
  if (ui != UiChoice::kQt)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  else
    AllowWindowsToFail();
  const PrivateRuntimeDir runtime_dir;
  static int qt_argc = 1;
  static char qt_name[] = "eoc";
  static char* qt_argv[] = {qt_name, nullptr};
  QApplication app(qt_argc, qt_argv);
  qInstallMessageHandler(nullptr);
  if (ui == UiChoice::kQt && QGuiApplication::platformName() == QLatin1String("offscreen") &&
      std::string(std::getenv("QT_QPA_PLATFORM")).find("offscreen") != 0) {
    return Fail("--ui qt: no se pudo abrir la pantalla (" + DisplayName() +
                "); use --ui offscreen o --ui unattended");
  }

  QSocketNotifier ending(platform::EndRequestWakeFd(), QSocketNotifier::Read);
  CloseWindowsWhenEnding(ending);

  // A device choice the options make is checked now, not after the whole
  // layout: the dialog checks its own.
  if (ui != UiChoice::kQt && !r.answers.device.cancel) {
    const platform::Status s =
        platform::CheckDeviceAnswer(r.answers.device, r.answers.print_after_preview);
    if (!s.ok()) return Fail(told(platform::Utf8From1252(s.message())));
  }
  RunObservations seen;
  // The run's clock starts when EOC01 is called (below).
  auto began = std::make_shared<std::chrono::steady_clock::time_point>();
  // The progress window and the progress line follow the run, from their threads.
  auto watch = std::make_shared<RunWatch>();
  platform::InstallUi(MakeUi(r, ui, &seen, [began, watch] {
    double elapsed = 0;
    const RunProgress p = ProgressSince(*watch, *began, elapsed);
    return RunProgressInParts(p, elapsed);
  }));
  FillGlobals(r);
  platform::SetPrintJobWait(r.job_wait);
  if (r.pdf_a) UseWholeRunArchival(r);
  // The device dialog starts from the options.
  if (ui == UiChoice::kQt) {
    host::GlobalsLock lock;
    platform::FillZaf(r.answers.device, host::ZAF);
  }

  TraceFile trace(platform::TraceStatementsTo), reads(platform::TraceReadsTo),
      wire(platform::TraceWireTo);
  if (auto s = trace.Open(r.trace_file); !s.ok()) return Fail(s.message());
  if (auto s = reads.Open(r.reads_file); !s.ok()) return Fail(s.message());
  if (auto s = wire.Open(r.wire_file); !s.ok()) return Fail(s.message());

  // Page images of runs killed outright (SIGKILL, a crash) are not left
  // for ever.
  platform::RemoveStalePageFolders();
  RunFacts facts;
  {
    *began = std::chrono::steady_clock::now();
    ProgressLine progress([began, watch] {
      double elapsed = 0;
      const RunProgress p = ProgressSince(*watch, *began, elapsed);
      return RunProgressText(p, elapsed);
    });
    facts.run = Run(*watch);
  }
  platform::Status traced = trace.Close();
  if (platform::Status s = reads.Close(); traced.ok()) traced = s;
  if (platform::Status s = wire.Close(); traced.ok()) traced = s;
  if (!facts.run.status.ok()) return Fail(facts.run.status.message());
  const int response = facts.run.response;
  facts.preview_asked = seen.preview_print.has_value();
  facts.preview_print = seen.preview_print.value_or(false);
  facts.print_skipped_by_option = r.preview == PreviewChoice::kSkip;
  facts.refusal = platform::Utf8From1252(seen.refusal);
  facts.unasked = seen.unasked;
  for (const std::string& text : seen.unasked_first)
    facts.unasked_first.push_back(platform::Utf8From1252(text));
  if (platform::EndRequested() && platform::EndSignal() == 0 && platform::EndedByUser()) {
    // Cancelled in the progress window: the run left through its exit point,
    // so what it made is released; the summary says how far it came.
    facts.cancelled = true;
    (r.json ? WriteSummaryJson : WriteSummaryText)(stdout, RunSummary(facts));
    std::fflush(stdout);
    platform::InstallUi(nullptr);
    platform::CloseThreadDatabase();
    platform::ClearEndRequest();
    std::fputs(
        "eoc: ejecuci\u00f3n cancelada por el usuario en la ventana de progreso; no se "
        "imprimi\u00f3 nada m\u00e1s\n",
        stderr);
    return 2;
  }
  if (platform::EndRequested()) {
    platform::InstallUi(nullptr);
    platform::CloseThreadDatabase();
    return EndedRun(ui);
  }
  // A run that fell short may have left selected orders out: which, is
  // looked up again in the database.
  const platform::Status shortfall = facts.run.FellShort();
  if (response == 1 && !shortfall.ok()) {
    if (const platform::Status s = FindMissingOrders(r, facts.run, facts.missing); !s.ok()) {
      std::fprintf(stderr, "eoc: no se pudo saber qu\u00e9 \u00f3rdenes seleccionadas faltan: %s\n",
                   Printable(told(s.message())).c_str());
    }
  }
  const std::vector<SummaryLine> summary = RunSummary(facts);
  (r.json ? WriteSummaryJson : WriteSummaryText)(stdout, summary);
  std::fflush(stdout);
  platform::InstallUi(nullptr);
  platform::CloseThreadDatabase();
  // The selection was refused: nothing was printed, though the run ended.
  if (!seen.refusal.empty()) return Fail("no se imprimió nada: " + told(facts.refusal));
  if (!traced.ok()) return Fail(traced.message());
  // A concurrent run wrote the same names after this one: what is there now
  // is not this run's output.
  std::vector<std::string> lost = facts.run.files_replaced;
  for (const TraceFile* t : {&trace, &reads}) {
    if (t->Replaced()) lost.push_back(t->path());
  }
  std::sort(lost.begin(), lost.end());
  if (!lost.empty()) {
    return Fail(std::to_string(lost.size()) +
                " archivo(s) de esta ejecución fueron reemplazados por otra (" +
                Shown(lost.front()) + (lost.size() > 1 ? ", ..." : "") + ")");
  }
  // The run finished, but not all it was asked to do was done (the notices
  // above say what): not a success.
  if (response == 1) {
    if (shortfall.ok()) return 0;
    std::string why = shortfall.message();
    if (facts.missing.count > 0) {
      why += "; " + std::to_string(facts.missing.count) + " de las " +
             std::to_string(facts.missing.selected) +
             " \u00f3rdenes seleccionadas no se imprimieron";
    }
    return Fail(why);
  }
  if (response == 2) {
    std::fputs("eoc: cancelado en la elección del dispositivo (respuesta 2)\n", stderr);
    return 2;
  }
  return Fail("la ejecución terminó sin respuesta (GLOBALRESPONSE " + std::to_string(response) +
              ")");
}

}  // namespace eoc::app

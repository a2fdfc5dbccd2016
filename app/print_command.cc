// eoc print: the globals from the options, the database, the user
// interface, one call of EOC01, and the outcome on standard output.
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/commands.h"
#include "app/module_loader.h"
#include "app/print_request.h"
#include "app/progress_line.h"
#include "app/routed_ui.h"
#include "app/run_report.h"
#include "eoc01/host/globals.h"
#include "platform/dictionary/cp1252.h"
#include "platform/host.h"
#include "platform/sql/connection.h"
#include "platform/ui/device_answer.h"
#include "platform/ui/qt_backend.h"

namespace eoc::app {
namespace {

using host::GLO;

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The company's name and tax identifier from its row, for the page header
// when the options do not give them. A missing row leaves them empty.
void CompanyTexts(PrintRequest& r) {
  if (r.has_empresa && r.has_nit) return;
  std::unique_ptr<platform::Connection> db;
  if (!platform::Connection::Open(r.db_url, db).ok()) return;
  std::unique_ptr<platform::Statement> st;
  if (!db->Prepare("SELECT NOMBRE, NIT FROM EPR WHERE COMPANIA = ?", st).ok()) return;
  st->BindText(1, r.company_utf8);
  if (!st->Step()) return;
  bool lossy = false;
  if (!r.has_empresa) r.empresa = platform::Utf8To1252(st->ColumnText(0), lossy);
  if (!r.has_nit) r.nit = platform::Utf8To1252(st->ColumnText(1), lossy);
}

void FillGlobals(const PrintRequest& r) {
  GLO.CIAUSR = r.company;
  GLO.BODEGA = r.warehouse;
  GLO.EMPRESA = r.empresa;
  GLO.NIT = r.nit;
  GLO.USUARIO = r.usuario;
  GLO.PRCIMP = static_cast<host::Byte>(r.mode);
  GLO.SALTORPMTO = r.new_page ? 1 : 0;
  GLO.QCL.Free();
  for (const RangeCriterion& c : r.ranges) {
    host::QclEntry e{};
    e.ACTIVO = 1;
    e.NOMBRE = c.column;
    e.DESDE = c.from;
    e.HASTA = c.to;
    e.COLUMNA = c.column;
    GLO.QCL.Add(e);
  }
  GLO.QTX.Free();
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
}

// The back end for the chosen interface: unattended answers everything
// from the options; Qt shows windows, with the questions the options
// settle (or, offscreen, every question) answered from them.
std::unique_ptr<platform::UiBackend> MakeUi(const PrintRequest& r, UiChoice ui,
                                            RunObservations* seen) {
  if (ui == UiChoice::kUnattended) {
    return MakeRoutedUi(platform::MakeUnattendedUi(r.answers), r.answers, Routing{}, seen);
  }
  Routing routing;
  routing.device = ui == UiChoice::kOffscreen || r.answers.device.cancel;
  routing.preview = ui == UiChoice::kOffscreen || r.preview != PreviewChoice::kShow;
  routing.stop = ui == UiChoice::kOffscreen;
  routing.messages = ui == UiChoice::kOffscreen;
  return MakeRoutedUi(platform::MakeQtUi(), r.answers, routing, seen);
}

// Qt wants a private runtime directory and warns on standard error when
// none is named; give it the one it would choose, without the warning.
void QuietRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) return;
  const std::string path = "/tmp/runtime-" + std::to_string(getuid());
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  if (!ec) setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

}  // namespace

int PrintCommand(std::span<const std::string> args) {
  ParsedOptions options;
  PrintRequest r;
  if (auto s = ParseOptions(PrintOptionSpecs(), args, options); !s.ok()) {
    return UsageError("print", s.message());
  }
  if (auto s = ReadPrintRequest(options, r); !s.ok()) return UsageError("print", s.message());

  ProcedureEntry EOC01 = nullptr;
  if (auto s = LoadModule(r.module_path, EOC01); !s.ok()) return Fail(s.message());
  if (auto s = platform::UseDatabase(r.db_url); !s.ok()) {
    return Fail("base de datos " + platform::UrlWithoutPassword(r.db_url) + ": " + s.message());
  }
  CompanyTexts(r);

  UiChoice ui = r.ui;
  if (ui == UiChoice::kAuto) {
    ui = HasDisplay() ? UiChoice::kQt : UiChoice::kUnattended;
    if (ui == UiChoice::kUnattended) {
      std::fputs("eoc: sin pantalla; se usa la interfaz desatendida (--ui unattended)\n", stderr);
    }
  }
  // Painting text needs a GUI application even when nothing is shown.
  if (ui != UiChoice::kQt) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QuietRuntimeDir();
  static int qt_argc = 1;
  static char qt_name[] = "eoc";
  static char* qt_argv[] = {qt_name, nullptr};
  QApplication app(qt_argc, qt_argv);

  // A device choice the options make is checked now, not after the whole
  // layout: the dialog checks its own.
  if (ui != UiChoice::kQt && !r.answers.device.cancel) {
    const platform::Status s =
        platform::CheckDeviceAnswer(r.answers.device, r.answers.print_after_preview);
    if (!s.ok()) return Fail(platform::Utf8From1252(s.message()));
  }
  RunObservations seen;
  platform::InstallUi(MakeUi(r, ui, &seen));
  FillGlobals(r);
  // The device dialog starts from the options.
  if (ui == UiChoice::kQt) platform::FillZaf(r.answers.device, host::ZAF);

  std::FILE* trace = nullptr;
  if (!r.trace_file.empty()) {
    trace = std::fopen(r.trace_file.c_str(), "w");
    if (!trace) return Fail("no se pudo crear el archivo de trazas " + r.trace_file);
    platform::TraceStatementsTo(trace);
  }

  RunFacts facts;
  facts.started = std::filesystem::file_time_type::clock::now();
  {
    const auto began = std::chrono::steady_clock::now();
    ProgressLine progress([began] {
      const platform::ProgressCounters c = platform::Progress();
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
      return RunProgressText({c.orders_read, c.orders_total, c.pages_written,
                              c.pages_to_print, c.pages_printed},
                             elapsed.count());
    });
    EOC01();
  }
  platform::TraceStatementsTo(nullptr);
  if (trace) std::fclose(trace);

  const int response = host::GLOBALRESPONSE;
  facts.preview_asked = seen.preview_print.has_value();
  facts.preview_print = seen.preview_print.value_or(false);
  facts.print_skipped_by_option = r.preview == PreviewChoice::kSkip;
  facts.refusal = platform::Utf8From1252(seen.refusal);
  const std::vector<SummaryLine> summary = RunSummary(facts);
  (r.json ? WriteSummaryJson : WriteSummaryText)(stdout, summary);
  std::fflush(stdout);
  platform::InstallUi(nullptr);
  platform::CloseThreadDatabase();
  // The selection was refused: nothing was printed, though the run ended.
  if (!seen.refusal.empty()) return Fail("no se imprimió nada: " + facts.refusal);
  // The run finished, but a report it made was lost (the notices above say
  // why): not a success.
  if (response == 1 && platform::Progress().outputs_failed > 0) {
    return Fail("la ejecución terminó, pero no se pudo escribir o imprimir su reporte");
  }
  if (response == 1) return 0;
  if (response == 2) {
    std::fputs("eoc: cancelado en la elección del dispositivo (respuesta 2)\n", stderr);
    return 2;
  }
  return Fail("la ejecución terminó sin respuesta (GLOBALRESPONSE " + std::to_string(response) +
              ")");
}

}  // namespace eoc::app

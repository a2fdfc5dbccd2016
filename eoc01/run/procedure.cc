// The spine of a run: storage at entry, tables, device choice, printing,
// output, and the one way out through EndRun and the exit point.
#include "eoc01/run/procedure.h"

#include "eoc01/host/globals.h"
#include "eoc01/host/services.h"
#include "eoc01/run/bound_values.h"
#include "eoc01/run/line_file.h"
#include "eoc01/run/run.h"

namespace eoc01 {

Run::Run()
    : tables(host::ThreadTables()),
      OCP(tables.OCP.rec),
      OCPI(tables.OCPI.rec),
      OCPC(tables.OCPC.rec),
      PRO(tables.PRO.rec),
      UNC(tables.UNC.rec),
      ART(tables.ART.rec),
      IPF(tables.IPF.rec),
      ANX(tables.ANX.rec),
      RQU(tables.RQU.rec),
      RQUI(tables.RQUI.rec),
      CTZ(tables.CTZ.rec),
      CTZI(tables.CTZI.rec),
      EPR(tables.EPR.rec),
      CIU(tables.CIU.rec),
      FUN(tables.FUN.rec),
      BDG(tables.BDG.rec),
      WDUM(tables.WDUM.rec) {
  // The four statement buffers exist empty from here (sql). Then the
  // working values, the report and the progress window with their bound
  // values, the page list, the preview object, the print-after-preview
  // flag and the run counters.
  LOC.Reset();
  tables_open_ = 0;
  run_response_ = 0;
  bound_values_ = ReportBoundValues(*this);
  report = host::PrepareReport(kPurchaseOrderReport, bound_values_);
  PROGRESS.THERMOMETER = 0;
  thermometer_bound_ = {kProgressBoundName, host::ValueKind::kByte, &PROGRESS.THERMOMETER, 1};
  window = host::PrepareWindow(kProgressWindow, std::span(&thermometer_bound_, 1));
  PrintPreviewQueue = std::make_unique<host::PageList>();
  preview = host::NewPrintPreview();
  print_after_preview = 1;
  counters = std::make_unique<RunCounters>();
}

Run::~Run() { ReleaseAtExitPoint(); }

void Run::OpenTables() {
  tables.RQU.relate().Open(0);
  tables.CTZ.relate().Open(0);
  tables.OCP.relate().Open(0);
  tables.ART.relate().Open(0);
  tables.IPF.relate().Open(0);
  tables.OCPI.access().UseFile(2);
  tables.OCPC.access().UseFile(2);
  tables.CTZC.access().UseFile(2);
  tables.CTZI.access().UseFile(2);
  tables.RQUI.access().UseFile(2);
  tables.EPR.access().UseFile(2);
  tables.CIU.access().UseFile(2);
  tables.UNC.access().UseFile(2);
  tables.ANX.access().UseFile(2);
  tables.PRO.access().UseFile(2);
  tables.WDUM.access().UseFile(2);
  tables_open_ = 1;
}

void Run::OpenWindowAndReport() {
  window->Open();
  window_open_ = true;
  host::SetTarget(window.get());
  PROGRESS.THERMOMETER = 0;
  host::SetProperty(0, host::kPropText, "Generando Ordenes de Compra");
  host::SetProperty(2, host::kPropText, "");
  report->Open();
  if (host::ZAF.SLCFONT != 0) {
    ChangeReport([] {
      const int last = host::LastControl();
      for (int control = 1; control <= last; ++control) {
        host::SetFont(control, host::ZAF.TYPEFACE.view(), host::ZAF.FONTSIZE, host::ZAF.FONTCOLOR,
                      host::ZAF.FONTSTYLE);
      }
    });
  }
  if (host::ZAF.LANDSCAPE != 0) {
    ChangeReport([] { host::SetProperty(0, host::kPropLandscape, "1"); });
  }
}

void EndIfAsked() {
  if (host::EndRequested()) throw EndAsked{};
}

void Run::EOC01() {
  try {
    Steps();
  } catch (const EndAsked&) {
    // Asked to end (a signal, or "end" at a stop prompt): nothing more is
    // printed, and the run is released at its exit point.
  }
  EndRun();
}

void Run::Steps() {
  OpenTables();
  host::ZAF.PROCESO = "EOC00";
  host::GLO.FECHA = host::Today();
  host::GLO.HORA = host::Clock();
  host::O_GETDEV();
  if (host::ZAF.PROCESO.empty()) EndRun();
  EndIfAsked();
  run_response_ = 2;
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
  SetUpPrinter();
  OpenWindowAndReport();
  AttachPageList();
  PrepareHeader();
  run_response_ = 1;
  FinishOutput();
}

void Run::EndRun() {
  if (tables_open_ != 0) {
    tables.RQU.relate().Close(0);
    tables.CTZ.relate().Close(0);
    tables.OCP.relate().Close(0);
    tables.ART.relate().Close(0);
    tables.IPF.relate().Close(0);
  }
  host::GLOBALRESPONSE = static_cast<host::Byte>(run_response_ != 0 ? run_response_ : 2);
  throw ExitPoint{};
}

void Run::ReleaseAtExitPoint() {
  if (released_) return;
  released_ = true;
  counters.reset();
  preview.reset();
  PrintPreviewQueue.reset();
  // Control operations must not address the window once it is gone.
  host::SetTarget(nullptr);
  if (window_open_) window->Close();
  window_open_ = false;
  window.reset();
  report.reset();
  sql.conditions.Release();
  sql.select_list.Release();
  sql.statement.Release();
  sql.ordering.Release();
  sql.ahead.Release();
}

}  // namespace eoc01

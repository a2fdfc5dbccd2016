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
    : tables_(host::ThreadTables()),
      OCP(tables_.OCP.rec),
      OCPI(tables_.OCPI.rec),
      OCPC(tables_.OCPC.rec),
      PRO(tables_.PRO.rec),
      UNC(tables_.UNC.rec),
      ART(tables_.ART.rec),
      IPF(tables_.IPF.rec),
      ANX(tables_.ANX.rec),
      RQU(tables_.RQU.rec),
      RQUI(tables_.RQUI.rec),
      CTZ(tables_.CTZ.rec),
      CTZI(tables_.CTZI.rec),
      EPR(tables_.EPR.rec),
      CIU(tables_.CIU.rec),
      FUN(tables_.FUN.rec),
      BDG(tables_.BDG.rec),
      WDUM(tables_.WDUM.rec) {
  // The four statement buffers exist empty from here (sql_). Then the
  // working values, the report and the progress window with their bound
  // values, the page list, the preview object, the print-after-preview
  // flag and the run counters.
  LOC.Reset();
  tables_open_ = 0;
  run_response_ = 0;
  bound_values_ = ReportBoundValues(*this);
  report_ = host::PrepareReport(kPurchaseOrderReport, bound_values_);
  PROGRESS.THERMOMETER = 0;
  thermometer_bound_ = {kProgressBoundName, host::BoundType::kByte, &PROGRESS.THERMOMETER, 1};
  window_ = host::PrepareWindow(kProgressWindow, std::span(&thermometer_bound_, 1));
  PrintPreviewQueue = std::make_unique<host::PageList>();
  preview_ = host::NewPrintPreview();
  print_after_preview_ = 1;
  counters_ = std::make_unique<RunCounters>();
}

Run::~Run() { ReleaseAtExitPoint(); }

void Run::OpenTables() {
  tables_.RQU.relate().Open(0);
  tables_.CTZ.relate().Open(0);
  tables_.OCP.relate().Open(0);
  tables_.ART.relate().Open(0);
  tables_.IPF.relate().Open(0);
  tables_.OCPI.access().UseFile(2);
  tables_.OCPC.access().UseFile(2);
  tables_.CTZC.access().UseFile(2);
  tables_.CTZI.access().UseFile(2);
  tables_.RQUI.access().UseFile(2);
  tables_.EPR.access().UseFile(2);
  tables_.CIU.access().UseFile(2);
  tables_.UNC.access().UseFile(2);
  tables_.ANX.access().UseFile(2);
  tables_.PRO.access().UseFile(2);
  tables_.WDUM.access().UseFile(2);
  tables_open_ = 1;
}

void Run::OpenWindowAndReport() {
  window_->Open();
  window_open_ = true;
  host::SetTarget(window_.get());
  PROGRESS.THERMOMETER = 0;
  host::SetProperty(0, host::kPropText, "Generando Ordenes de Compra");
  host::SetProperty(2, host::kPropText, "");
  report_->Open();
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

void Run::EOC01() {
  OpenTables();
  host::ZAF.PROCESO = "EOC00";
  host::GLO.FECHA = host::Today();
  host::GLO.HORA = host::Clock();
  host::O_GETDEV();
  if (host::ZAF.PROCESO.empty()) EndRun();
  run_response_ = 2;
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
  SetUpPrinter();
  OpenWindowAndReport();
  AttachPageList();
  PrepareHeader();
  run_response_ = 1;
  FinishOutput();
  EndRun();
}

void Run::EndRun() {
  if (tables_open_ != 0) {
    tables_.RQU.relate().Close(0);
    tables_.CTZ.relate().Close(0);
    tables_.OCP.relate().Close(0);
    tables_.ART.relate().Close(0);
    tables_.IPF.relate().Close(0);
  }
  host::GLOBALRESPONSE = static_cast<host::Byte>(run_response_ != 0 ? run_response_ : 2);
  throw ExitPoint{};
}

void Run::ReleaseAtExitPoint() {
  if (released_) return;
  released_ = true;
  counters_.reset();
  preview_.reset();
  PrintPreviewQueue.reset();
  // Control operations must not address the window once it is gone.
  host::SetTarget(nullptr);
  if (window_open_) window_->Close();
  window_open_ = false;
  window_.reset();
  report_.reset();
  sql_.conditions.Release();
  sql_.select_list.Release();
  sql_.statement.Release();
  sql_.ordering.Release();
}

}  // namespace eoc01

#include "eoc01/state/run_state.h"

#include "eoc01/state/bound_values.h"
#include "eoc01/state/host_globals.h"

namespace eoc01 {

RunState::RunState()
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
  // The statement buffers exist empty from here (sql). Then the working
  // values, the report and the progress window with their bound values, the
  // page list, the preview object, the print-after-preview flag and the run
  // counters.
  LOC.Reset();
  CopyHostGlobals(globals);
  tables_open = 0;
  run_response = 0;
  bound_values = ReportBoundValues(*this);
  report = host::PrepareReport(kPurchaseOrderReport, bound_values);
  PROGRESS.THERMOMETER = 0;
  thermometer_bound = {kProgressBoundName, host::ValueKind::kByte, &PROGRESS.THERMOMETER, 1};
  window = host::PrepareWindow(kProgressWindow, std::span(&thermometer_bound, 1));
  PrintPreviewQueue = std::make_unique<host::PageList>();
  preview = host::NewPrintPreview();
  print_after_preview = 1;
  counters = std::make_unique<RunCounters>();
}

RunState::~RunState() { Release(); }

void RunState::Release() {
  if (released) return;
  released = true;
  counters.reset();
  preview.reset();
  PrintPreviewQueue.reset();
  // Control operations must not address the window once it is gone.
  host::SetTarget(nullptr);
  if (window_open) window->Close();
  window_open = false;
  window.reset();
  report.reset();
  sql.conditions.Release();
  sql.select_list.Release();
  sql.statement.Release();
  sql.ordering.Release();
  sql.ahead.Release();
}

}  // namespace eoc01

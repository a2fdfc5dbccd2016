// The spine of a run: tables, device choice, the selection, the order loop,
// output, and the one way out through EndRun and the exit point.
#include "eoc01/run/procedure.h"

#include <exception>
#include <string>

#include "eoc/output.h"
#include "eoc/services.h"
#include "eoc01/document/lookups.h"
#include "eoc01/document/print_order.h"
#include "eoc01/output/output.h"
#include "eoc01/selection/order_selection.h"
#include "eoc01/state/host_globals.h"
#include "eoc01/statements/end_asked.h"
#include "eoc01/statements/read_plan.h"
#include "eoc01/statements/rows.h"

namespace eoc01 {
namespace {

// The run from opening the tables to the output; leaves by EndRun or, when
// the host asks the run to end, by EndAsked.
void Steps(RunState& run) {
  OpenTables(run);
  StampRunStart();
  host::O_GETDEV();
  CopyAfterDeviceDialog(run.globals);
  if (run.globals.ZAF.PROCESO.empty()) EndRun(run);
  EndIfAsked();
  run.run_response = 2;
  ClearRequestAndResponse();
  SetUpPrinter(run);
  OpenWindowAndReport(run);
  AttachPageList(run);
  PrintOrders(run);
  run.run_response = 1;
  FinishOutput(run);
}

}  // namespace

void PrintOrders(RunState& run) {
  PrepareHeader(run);
  if (!SelectOrders(run)) return;
  EachRow(run.tables.OCP, [&] {
    LookUpBuyerAndWarehouse(run);
    PrintOrder(run);
  });
}

void OpenTables(RunState& run) {
  host::Tables& tables = run.tables;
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
  run.tables_open = 1;
  PlanRunReads(run.statements());
}

void OpenWindowAndReport(RunState& run) {
  run.window->Open();
  run.window_open = true;
  host::SetTarget(run.window.get());
  run.PROGRESS.THERMOMETER = 0;
  host::SetProperty(0, host::kPropText, "Generando Ordenes de Compra");
  host::SetProperty(2, host::kPropText, "");
  run.report->Open();
  const host::ZafGlobals& ZAF = run.globals.ZAF;
  if (ZAF.SLCFONT != 0) {
    run.ChangeReport([&] {
      const int last = host::LastControl();
      for (int control = 1; control <= last; ++control) {
        host::SetFont(control, ZAF.TYPEFACE.view(), ZAF.FONTSIZE, ZAF.FONTCOLOR, ZAF.FONTSTYLE);
      }
    });
  }
  if (ZAF.LANDSCAPE != 0) {
    run.ChangeReport([] { host::SetProperty(0, host::kPropLandscape, "1"); });
  }
}

void RunProcedure(RunState& run) {
  try {
    Steps(run);
  } catch (const EndAsked&) {
    // Asked to end (a signal, or "end" at a stop prompt): nothing more is
    // printed, and the run is released at its exit point.
  } catch (const ExitPoint&) {
    throw;
  } catch (const std::exception& e) {
    TellUnexpectedFailure(e.what());
    run.run_response = 2;
  } catch (...) {
    TellUnexpectedFailure("unknown exception");
    run.run_response = 2;
  }
  EndRun(run);
}

void TellUnexpectedFailure(const char* reason) noexcept {
  try {
    std::string text =
        "La impresi\xF3n de \xF3rdenes de compra termin\xF3 por un error inesperado: ";
    text.append(reason);
    host::Notice(text);
  } catch (...) {
    // Not even the notice could be made; the response still tells the host.
  }
}

void EndRun(RunState& run) {
  if (run.tables_open != 0) {
    host::Tables& tables = run.tables;
    tables.RQU.relate().Close(0);
    tables.CTZ.relate().Close(0);
    tables.OCP.relate().Close(0);
    tables.ART.relate().Close(0);
    tables.IPF.relate().Close(0);
    EndReadPlan();
  }
  host::SetRunResponse(static_cast<host::Byte>(run.run_response != 0 ? run.run_response : 2));
  throw ExitPoint{};
}

}  // namespace eoc01

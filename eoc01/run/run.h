// One order print run: the storage of one call of EOC01 and the operations
// that work on it.
//
// Every operation takes no argument and returns nothing; operations pass
// results to one another only through the working values (LOC), the run
// counters, the host globals and the record buffers of the calling thread's
// tables (OCP, OCPI, ...). The run object lives from the entry of EOC01 to
// its exit point and belongs to the calling thread alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "eoc01/host/layout.h"
#include "eoc01/host/output.h"
#include "eoc01/host/report.h"
#include "eoc01/host/tables.h"
#include "eoc01/host/types.h"
#include "eoc01/layout/report_layout.h"
#include "eoc01/selection/statement.h"

namespace eoc01 {

namespace host = eoc::host;

// The working values of a run: zero, empty or blank at its start.
struct Loc {
  double PCIOTOTAL = 0;
  double TOTAL = 0;
  double IVAACUM = 0;
  double IVA = 0;
  double DESCUENTOS = 0;
  double DESCUENTOSTOTAL = 0;
  double TOTALIVA = 0;
  double TOTALAPAGAR = 0;
  host::Text<17> NRO_CTZ{};
  host::Text<17> NRO_RQU{};
  host::Text<256> ANX2{};
  host::Text<21> NITPRO{};
  host::Text<61> RAZONSOCIALPRO{};
  host::Text<161> DIRECCIONPRO{};
  host::Text<36> TELEFONOSPRO{};
  host::Text<61> RAZONSOCIALDES{};
  host::Text<161> DIRECCIONDES{};
  host::Text<36> TELEFONOSDES{};
  host::Text<4> UND{};
  host::Text<2> REDONDEO{};
  host::Text<60> NOMCOMPRADOR{};
  host::Fixed<45> DSCIPT{};
  host::Fixed<255> LOGO{};

  Loc() {
    DSCIPT.Clear();
    LOGO.Clear();
  }
  // The values every run starts from.
  void Reset() { *this = Loc(); }
};

// The run counters, kept together in one small record from the heap:
// LOC:LINEAS (lines of the current order), LOC:REGISTROS (the order count)
// and the position of the range criterion being read.
struct RunCounters {
  std::int32_t LINEAS = 0;
  std::int32_t REGISTROS = 0;
  std::int32_t criteria_position = 0;
};

// The progress window's one bound value.
struct ProgressValues {
  host::Byte THERMOMETER = 0;
};

class Run {
 public:
  // Creates the run storage (statement buffers, working values, report and
  // progress window prepared with their bound values, page list, preview
  // object, print-after-preview flag, run counters), in that order.
  Run();
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // From the exit point being set to the last EndRun: tables, device
  // choice, printing, output. Leaves only by EndRun.
  void EOC01();
  // Closes the opened relation managers, sets GLOBALRESPONSE and leaves for
  // the exit point; never returns.
  [[noreturn]] void EndRun();
  // The release of the exit point, in its fixed order; runs once however
  // often it is called.
  void ReleaseAtExitPoint();

  // Output (run/output.cc).
  void SetUpPrinter();
  void AttachPageList();
  void FinishOutput();
  void ExportPages();
  void ShowPreview();

  // Order selection (selection/order_selection.cc).
  void PrepareHeader();
  void SelectOrders();
  void AddRangeCriteria();

  // Order document (document/print_order.cc, document/lookups.cc).
  void PrintOrder();
  void PrintImputations();
  void LookUpSupplier();
  void LookUpDeliveryParty();
  void LookUpUnit();
  void LookUpArticle();
  void LookUpTaxRate();
  void LookUpAnnex();
  void LookUpRequisitionLines();
  void LookUpRequisition();
  void LookUpQuotation();
  void LookUpQuotationLines();
  void LookUpQuotationRequisitionLines();

  // Steps of EOC01: the tables opened and prepared for use; the progress
  // window and the report opened with the chosen font and orientation.
  void OpenTables();
  void OpenWindowAndReport();
  // The run from opening the tables to the output; leaves by EndRun or,
  // when the host asks the run to end, by EndAsked.
  void Steps();

  // The report and window bound values, in the layouts' order.
  const std::array<host::BoundValue, kBoundValueCount>& bound_values() const {
    return bound_values_;
  }
  int run_response() const { return run_response_; }
  int page_copies() const { return page_copies_; }

  // The run storage. It is open to the run's operations, which live in the
  // run, selection and document files, and to tests that drive them.

  // The calling thread's tables and their record buffers.
  host::Tables& tables;
  host::OcpRecord& OCP;
  host::OcpiRecord& OCPI;
  host::OcpcRecord& OCPC;
  host::ProRecord& PRO;
  host::UncRecord& UNC;
  host::ArtRecord& ART;
  host::IpfRecord& IPF;
  host::AnxRecord& ANX;
  host::RquRecord& RQU;
  host::RquiRecord& RQUI;
  host::CtzRecord& CTZ;
  host::CtziRecord& CTZI;
  host::EprRecord& EPR;
  host::CiuRecord& CIU;
  host::FunRecord& FUN;
  host::BdgRecord& BDG;
  host::WdumRecord& WDUM;

  // The statement buffers (selection/statement.cc), made first.
  SqlBuffers sql;

  Loc LOC;
  ProgressValues PROGRESS;

  std::unique_ptr<RunCounters> counters;
  host::Byte print_after_preview = 1;
  std::unique_ptr<host::PageList> PrintPreviewQueue;
  std::unique_ptr<host::PRINTPREVIEWCLASS> preview;
  std::unique_ptr<host::Report> report;
  std::unique_ptr<host::Window> window;

 private:
  // Runs `change` with the report as the target of control operations, then
  // gives the target back to the progress window.
  template <class Change>
  void ChangeReport(Change change) {
    host::SetTarget(report.get());
    change();
    host::SetTarget(window.get());
  }
  std::array<host::BoundValue, kBoundValueCount> bound_values_{};
  host::BoundValue thermometer_bound_{};
  int tables_open_ = 0;
  int run_response_ = 0;
  int page_copies_ = 0;  // k of the page export
  bool window_open_ = false;
  bool released_ = false;
  // Set when a range criterion names no column of the orders: nothing is
  // counted or selected.
  bool criteria_refused_ = false;
};

}  // namespace eoc01

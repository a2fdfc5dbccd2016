// The storage of one run of EOC01: the calling thread's tables and their
// record buffers, the statement buffers, the working values (LOC), the run
// counters, the run's copy of the host globals it reads, the report, the
// progress window, the preview and page list, and the run's flags.
//
// The steps of a run are free functions over this state in the folders they
// belong to (selection, document, output, run); they pass results to one
// another only through it. The state lives from the entry of EOC01 to its
// exit point and belongs to the calling thread alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "eoc/globals.h"
#include "eoc/layout.h"
#include "eoc/output.h"
#include "eoc/report.h"
#include "eoc/tables.h"
#include "eoc/types.h"
#include "eoc01/layout/report_layout.h"
#include "eoc01/statements/sql_buffer.h"
#include "eoc01/statements/statements.h"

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

// The host globals a run reads, copied from GLO and ZAF when the run
// starts and again once the device dialog filled ZAF: the report shows
// these copies, so a page never shows another run's values.
struct RunGlobals {
  host::Text<22> CIAUSR{};
  host::Text<21> BODEGA{};
  host::Text<101> EMPRESA{};
  host::Text<17> NIT{};
  host::Text<31> USUARIO{};
  host::Date FECHA{};
  host::Time HORA{};
  host::Byte PRCIMP = 0;
  host::Byte SALTORPMTO = 0;
  host::ZafGlobals ZAF{};
};

struct RunState {
  // Creates the run storage (statement buffers, working values, report and
  // progress window prepared with their bound values, page list, preview
  // object, print-after-preview flag, run counters), in that order, with
  // the host globals as they are now.
  RunState();
  // The release at the exit point.
  ~RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The release of the exit point, in its fixed order; runs once however
  // often it is called.
  void Release();

  // What the run's statements are made from.
  StatementContext statements() {
    return {tables, sql, globals.CIAUSR.view(), globals.BODEGA.view()};
  }

  // Runs `change` with the report as the target of control operations, then
  // gives the target back to the progress window.
  template <class Change>
  void ChangeReport(Change change) {
    host::SetTarget(report.get());
    change();
    host::SetTarget(window.get());
  }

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

  // The statement buffers, made first.
  SqlBuffers sql;

  Loc LOC;
  ProgressValues PROGRESS;
  RunGlobals globals;

  std::unique_ptr<RunCounters> counters;
  host::Byte print_after_preview = 1;
  std::unique_ptr<host::PageList> PrintPreviewQueue;
  std::unique_ptr<host::PRINTPREVIEWCLASS> preview;
  std::unique_ptr<host::Report> report;
  std::unique_ptr<host::Window> window;

  // The report and window bound values, in the layouts' order.
  std::array<host::BoundValue, kBoundValueCount> bound_values{};
  host::BoundValue thermometer_bound{};

  // Statements of the order's document that an earlier step has already
  // announced (sent ahead), so that their own step does not announce them
  // again: the next line's lookups, and the line's annex and origin
  // lookups.
  struct Announced {
    bool line_lookups = false;
    bool origin_lookups = false;
  } announced;

  int tables_open = 0;
  int run_response = 0;
  int page_copies = 0;  // k of the page export
  bool window_open = false;
  bool released = false;
};

}  // namespace eoc01

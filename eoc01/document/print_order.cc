#include "eoc01/document/print_order.h"

#include "eoc/globals.h"
#include "eoc/services.h"
#include "eoc01/document/lookups.h"
#include "eoc01/statements/rows.h"
#include "eoc01/statements/text_number.h"

namespace eoc01 {
namespace {

void PrintImputations(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kImputationLines), [&] {
    GetByKey(run.tables.IPF, "IPF:IPFLLAVE", [&] {
      run.IPF.COMPANIA = run.globals.CIAUSR.view();
      run.IPF.IMPUTACION = run.OCPC.IMPUTACION.view();
    });
    run.LOC.DSCIPT = run.IPF.DESCRIPCION.view();
    run.report->PrintBand(kImputationBand);
  });
}

}  // namespace

void PrintOrder(RunState& run) {
  Loc& LOC = run.LOC;
  const host::OcpRecord& OCP = run.OCP;
  const host::OcpiRecord& OCPI = run.OCPI;
  const host::IpfRecord& IPF = run.IPF;
  LOC.TOTAL = 0;
  LOC.DESCUENTOS = 0;
  LOC.DESCUENTOSTOTAL = 0;
  LOC.TOTALAPAGAR = 0;
  LOC.TOTALIVA = 0;
  LOC.IVAACUM = 0;
  run.counters->LINEAS = 0;
  LOC.NITPRO.Clear();
  LOC.RAZONSOCIALPRO.Clear();
  LOC.DIRECCIONPRO.Clear();
  LOC.TELEFONOSPRO.Clear();
  LOC.RAZONSOCIALDES.Clear();
  LOC.DIRECCIONDES.Clear();
  LOC.TELEFONOSDES.Clear();
  LOC.ANX2.Clear();
  // Every order starts without a requisition: its header shows the number
  // and the required date that its own lines find, never an earlier order's.
  LOC.NRO_RQU.Clear();
  run.tables.RQU.ClearRecord();

  EachRow(SendStatement(run.statements(), Query::kOrderLines), [&] {
    // Statements whose values are known before the first of them runs are
    // announced together: the database may answer them in one round trip.
    SendAhead(run.statements(),
              {Query::kSupplier, Query::kDeliveryParty, Query::kUnit, Query::kArticle});
    LookUpSupplier(run);
    LookUpDeliveryParty(run);
    // A line whose unit is not found shows no unit, not the previous line's.
    LOC.UND.Clear();
    LookUpUnit(run);
    // A line whose article or rate is not found is taxed and shown at rate 0,
    // never at a rate left by an earlier read of IPF.
    run.tables.IPF.ClearRecord();
    LookUpArticle(run);
    const bool from_requisition = host::SameText(OCP.ORIGEN.view(), "1");
    const bool from_quotation = OCP.ORIGEN.empty();
    if (from_requisition) SendAhead(run.statements(), {Query::kAnnex, Query::kRequisitionLines});
    if (from_quotation) SendAhead(run.statements(), {Query::kAnnex, Query::kQuotation});
    LookUpAnnex(run);
    if (from_requisition) LookUpRequisitionLines(run);
    if (from_quotation) LookUpQuotation(run);

    ++run.counters->LINEAS;
    LOC.PCIOTOTAL = OCPI.PCIO_UNT * OCPI.Q_OC;
    LOC.TOTAL = LOC.TOTAL + LOC.PCIOTOTAL;
    if (IPF.TASA > 0) {
      LOC.IVA = (IPF.TASA / 100) * (OCPI.PCIO_UNT * OCPI.Q_OC);
    } else {
      LOC.IVA = 0;
    }
    // The percent belongs to the order: without one, every line's discount
    // stays at the 0 the order started with.
    if (OCP.PORC_DSCTO > 0) LOC.DESCUENTOS = (OCP.PORC_DSCTO / 100) * LOC.PCIOTOTAL;
    run.report->PrintBand(kLineBand);
    LOC.IVAACUM = LOC.IVAACUM + LOC.IVA;
    LOC.DESCUENTOSTOTAL = LOC.DESCUENTOSTOTAL + LOC.DESCUENTOS;
    LOC.TOTALIVA = LOC.IVAACUM;
    LOC.TOTALAPAGAR = (LOC.IVAACUM + LOC.TOTAL) - LOC.DESCUENTOSTOTAL;
  });

  if (!(run.counters->LINEAS > 0)) return;
  LOC.NRO_CTZ.Clear();
  // Each total is rounded from its own value, so the rounded parts need not
  // add up to the rounded total.
  if (TextAsNumber(LOC.REDONDEO.view()) == 1) {
    LOC.TOTALIVA = host::RoundDecimal(LOC.TOTALIVA, 1);
    LOC.TOTALAPAGAR = host::RoundDecimal(LOC.TOTALAPAGAR, 1);
    LOC.DESCUENTOSTOTAL = host::RoundDecimal(LOC.DESCUENTOSTOTAL, 1);
    LOC.TOTAL = host::RoundDecimal(LOC.TOTAL, 1);
  }
  run.report->PrintBand(kTotalsBand);
  PrintImputations(run);

  if (host::CompareText(OCP.ESTADO.view(), "1") > 0) return;
  host::QtxEntry printed;
  printed.CNSOCP = OCP.CNSOCP.trimmed();
  host::ReportOrder(printed);
}

}  // namespace eoc01

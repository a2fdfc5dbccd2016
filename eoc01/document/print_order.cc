// One purchase order into the open report: a line band per order line with
// the line's lookups and values, the totals band, an imputation band per
// cost-imputation line, and the order reported in GLO.QTX.
#include "eoc01/document/statements.h"
#include "eoc01/host/globals.h"
#include "eoc01/host/services.h"
#include "eoc01/run/run.h"

namespace eoc01 {
void Run::PrintOrder() {
  LOC.TOTAL = 0;
  LOC.DESCUENTOS = 0;
  LOC.DESCUENTOSTOTAL = 0;
  LOC.TOTALAPAGAR = 0;
  LOC.TOTALIVA = 0;
  LOC.IVAACUM = 0;
  counters->LINEAS = 0;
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
  tables.RQU.ClearRecord();

  EachRow(SendStatement(*this, Query::kOrderLines), [&] {
    // Statements whose values are known before the first of them runs are
    // announced together: the database may answer them in one round trip.
    SendAhead(*this, {Query::kSupplier, Query::kDeliveryParty, Query::kUnit, Query::kArticle});
    LookUpSupplier();
    LookUpDeliveryParty();
    // A line whose unit is not found shows no unit, not the previous line's.
    LOC.UND.Clear();
    LookUpUnit();
    // A line whose article or rate is not found is taxed and shown at rate 0,
    // never at a rate left by an earlier read of IPF.
    tables.IPF.ClearRecord();
    LookUpArticle();
    const bool from_requisition = host::SameText(OCP.ORIGEN.view(), "1");
    const bool from_quotation = host::SameText(OCP.ORIGEN.view(), "");
    if (from_requisition) SendAhead(*this, {Query::kAnnex, Query::kRequisitionLines});
    if (from_quotation) SendAhead(*this, {Query::kAnnex, Query::kQuotation});
    LookUpAnnex();
    if (from_requisition) LookUpRequisitionLines();
    if (from_quotation) LookUpQuotation();

    ++counters->LINEAS;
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
    report->PrintBand(kLineBand);
    LOC.IVAACUM = LOC.IVAACUM + LOC.IVA;
    LOC.DESCUENTOSTOTAL = LOC.DESCUENTOSTOTAL + LOC.DESCUENTOS;
    LOC.TOTALIVA = LOC.IVAACUM;
    LOC.TOTALAPAGAR = (LOC.IVAACUM + LOC.TOTAL) - LOC.DESCUENTOSTOTAL;
  });

  if (!(counters->LINEAS > 0)) return;
  LOC.NRO_CTZ.Clear();
  // Each total is rounded from its own value, so the rounded parts need not
  // add up to the rounded total.
  if (TextAsNumber(LOC.REDONDEO.view()) == 1) {
    LOC.TOTALIVA = host::RoundDecimal(LOC.TOTALIVA, 1);
    LOC.TOTALAPAGAR = host::RoundDecimal(LOC.TOTALAPAGAR, 1);
    LOC.DESCUENTOSTOTAL = host::RoundDecimal(LOC.DESCUENTOSTOTAL, 1);
    LOC.TOTAL = host::RoundDecimal(LOC.TOTAL, 1);
  }
  report->PrintBand(kTotalsBand);
  PrintImputations();

  if (host::CompareText(OCP.ESTADO.view(), "1") > 0) return;
  host::QtxEntry printed;
  printed.CNSOCP = OCP.CNSOCP.trimmed();
  host::GLO.QTX.Add(printed);
}

void Run::PrintImputations() {
  EachRow(SendStatement(*this, Query::kImputationLines), [&] {
    GetByKey(tables.IPF, "IPF:IPFLLAVE", [&] {
      IPF.COMPANIA = host::GLO.CIAUSR.view();
      IPF.IMPUTACION = OCPC.IMPUTACION.view();
    });
    LOC.DSCIPT = IPF.DESCRIPCION.view();
    report->PrintBand(kImputationBand);
  });
}

}  // namespace eoc01

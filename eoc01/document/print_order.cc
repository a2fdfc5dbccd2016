#include "eoc01/document/print_order.h"

#include <span>
#include <utility>

#include "eoc/globals.h"
#include "eoc/services.h"
#include "eoc01/document/lookups.h"
#include "eoc01/statements/rows.h"
#include "eoc01/statements/text_number.h"

namespace eoc01 {
namespace {

// What a line looks up, in the order it does, when nothing has been read
// yet; what it looks up after its tax rates, by the order's origin; and
// what the order reads after its last line.
constexpr Query kLineLookups[] = {Query::kSupplier, Query::kDeliveryParty, Query::kUnit,
                                  Query::kArticle};
constexpr Query kRequisitionOrigin[] = {Query::kAnnex, Query::kRequisitionLines};
constexpr Query kQuotationOrigin[] = {Query::kAnnex, Query::kQuotation};
constexpr Query kNoOrigin[] = {Query::kAnnex};
constexpr Query kAfterLastLine[] = {Query::kImputationLines};

// Once a line's requisitions are announced, what the order sends next: the
// next line's lookups, made from that line's row when it is read already,
// or after the last line its imputation lines.
void AnnounceAfterLine(RunState& run) {
  host::Table& lines = run.tables.OCPI;
  if (lines.RowsAhead() > 0) {
    run.announced.line_lookups = SendAheadFromNextRow(run.statements(), lines, kLineLookups);
  } else if (lines.ResultReadWhole()) {
    SendAhead(run.statements(), kAfterLastLine);
  }
}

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

  run.announced = {};

  // Statements whose values are known before the first of them runs are
  // announced together: the database may answer them in one round trip.
  // A line's tax rates are known once its article is read, the
  // requisitions of its origin once their lines are read, and the next
  // line's lookups once its row is.
  EachRow(SendStatement(run.statements(), Query::kOrderLines), [&] {
    if (!std::exchange(run.announced.line_lookups, false)) {
      SendAhead(run.statements(), kLineLookups);
    }
    LookUpSupplier(run);
    LookUpDeliveryParty(run);
    // A line whose unit is not found shows no unit, not the previous line's.
    LOC.UND.Clear();
    LookUpUnit(run);
    // A line whose article or rate is not found is taxed and shown at rate 0,
    // never at a rate left by an earlier read of IPF.
    run.tables.IPF.ClearRecord();
    const bool from_requisition = host::SameText(OCP.ORIGEN.view(), "1");
    const bool from_quotation = OCP.ORIGEN.empty();
    const std::span<const Query> origin =
        from_requisition ? std::span<const Query>(kRequisitionOrigin)
        : from_quotation ? std::span<const Query>(kQuotationOrigin)
                         : std::span<const Query>(kNoOrigin);
    LookUpArticle(run, origin);
    if (!std::exchange(run.announced.origin_lookups, false) &&
        (from_requisition || from_quotation)) {
      SendAhead(run.statements(), origin);
    }
    LookUpAnnex(run);
    if (from_requisition) LookUpRequisitionLines(run, AnnounceAfterLine);
    if (from_quotation) LookUpQuotation(run, AnnounceAfterLine);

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

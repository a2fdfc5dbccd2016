#include "eoc01/document/lookups.h"

#include <utility>

#include "eoc01/statements/rows.h"

namespace eoc01 {

void LookUpBuyerAndWarehouse(RunState& run) {
  GetByKey(run.tables.FUN, "FUN:FUNLLAVE", [&] { run.FUN.CODIGO = run.OCP.COMPRADOR.view(); });
  const std::string_view first = run.FUN.NOMBRE1.trimmed();
  const std::string_view second = run.FUN.NOMBRE2.trimmed();
  char name[sizeof run.FUN.NOMBRE1 + 1 + sizeof run.FUN.NOMBRE2];
  std::size_t n = 0;
  for (char c : first) name[n++] = c;
  name[n++] = ' ';
  for (char c : second) name[n++] = c;
  run.LOC.NOMCOMPRADOR = std::string_view(name, n);
  // Only the warehouse code is filled; the rest of the key stays blank.
  GetByKey(run.tables.BDG, "BDG:BDGLLAVE", [&] { run.BDG.BODEGA = run.OCP.BODEGA.view(); });
}

void LookUpSupplier(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kSupplier), [&] {
    run.LOC.RAZONSOCIALPRO = run.PRO.RAZONSOCIAL.view();
    run.LOC.NITPRO = run.PRO.NIT.view();
    run.LOC.DIRECCIONPRO = run.PRO.DIRECCION.view();
    run.LOC.TELEFONOSPRO = run.PRO.TELEFONOS.view();
  });
}

// The delivery party's tax identifier is not kept.
void LookUpDeliveryParty(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kDeliveryParty), [&] {
    run.LOC.RAZONSOCIALDES = run.PRO.RAZONSOCIAL.view();
    run.LOC.DIRECCIONDES = run.PRO.DIRECCION.view();
    run.LOC.TELEFONOSDES = run.PRO.TELEFONOS.view();
  });
}

void LookUpUnit(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kUnit),
          [&] { run.LOC.UND = run.UNC.UNIDAD.view(); });
}

void LookUpArticle(RunState& run, std::span<const Query> then) {
  host::Table& articles = SendStatement(run.statements(), Query::kArticle);
  bool first = true;
  EachRow(articles, [&] {
    if (std::exchange(first, false) &&
        SendAheadForEachRow(run.statements(), articles, Query::kTaxRate)) {
      run.announced.origin_lookups = SendAhead(run.statements(), then);
    }
    LookUpTaxRate(run);
  });
}

// The rate stays in the IPF buffer: the line's totals and its band read
// IPF.TASA from there.
void LookUpTaxRate(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kTaxRate), [] {});
}

void LookUpAnnex(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kAnnex),
          [&] { run.LOC.ANX2 = run.ANX.TEXTO.view(); });
}

namespace {

// The requisition of each row of `lines`. At the first row the requisitions
// of all its rows are announced, and then, when they cover the rest of the
// result, what follows them (`after`).
template <class After>
void LookUpEachRequisition(RunState& run, host::Table& lines, After after) {
  bool first = true;
  EachRow(lines, [&] {
    if (std::exchange(first, false) &&
        SendAheadForEachRow(run.statements(), lines, Query::kRequisition)) {
      after();
    }
    LookUpRequisition(run);
  });
}

}  // namespace

// Requisition chain: the number of the line's requisition, empty when that
// requisition has no line.
void LookUpRequisitionLines(RunState& run, void (*then)(RunState& run)) {
  run.LOC.NRO_RQU.Clear();
  LookUpEachRequisition(run, SendStatement(run.statements(), Query::kRequisitionLines),
                        [&] { then(run); });
}

void LookUpRequisition(RunState& run) {
  EachRow(SendStatement(run.statements(), Query::kRequisition),
          [&] { run.LOC.NRO_RQU = run.RQU.NRO_RQU.view(); });
}

// Quotation chain: the quotation's number, then through its lines the
// requisition reached last.
void LookUpQuotation(RunState& run, void (*then)(RunState& run)) {
  host::Table& quotations = SendStatement(run.statements(), Query::kQuotation);
  EachRow(quotations, [&] {
    run.LOC.NRO_CTZ = run.CTZ.NRO_CTZ.view();
    LookUpQuotationLines(run, {quotations, then});
  });
}

void LookUpQuotationLines(RunState& run, QuotationChain chain) {
  host::Table& lines = SendStatement(run.statements(), Query::kQuotationLines);
  EachRow(lines, [&] { LookUpQuotationRequisitionLines(run, lines, chain); });
}

namespace {

constexpr Query kNextQuotationLine[] = {Query::kQuotationRequisitionLines};
constexpr Query kNextQuotation[] = {Query::kQuotationLines};

// Once a quotation line's requisitions are announced, what the chain sends
// next: the next quotation line's requisition lines, the next quotation's
// lines, or what follows the chain.
void AnnounceAfterQuotationLine(RunState& run, host::Table& lines, QuotationChain chain) {
  if (lines.RowsAhead() > 0) {
    SendAheadFromNextRow(run.statements(), lines, kNextQuotationLine);
    return;
  }
  if (!lines.ResultReadWhole()) return;
  if (chain.quotations.RowsAhead() > 0) {
    SendAheadFromNextRow(run.statements(), chain.quotations, kNextQuotation);
  } else if (chain.quotations.ResultReadWhole()) {
    chain.then(run);
  }
}

}  // namespace

void LookUpQuotationRequisitionLines(RunState& run, host::Table& quotation_lines,
                                     QuotationChain chain) {
  LookUpEachRequisition(run, SendStatement(run.statements(), Query::kQuotationRequisitionLines),
                        [&] { AnnounceAfterQuotationLine(run, quotation_lines, chain); });
}

}  // namespace eoc01

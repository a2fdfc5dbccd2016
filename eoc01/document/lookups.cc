// The lookups of an order line. Each runs its statement and, for every row
// read, copies fields into the working values or runs the next lookup of
// its chain; with several rows the last one read wins, with none every
// destination keeps what it held.
#include "eoc01/document/statements.h"
#include "eoc01/run/run.h"

namespace eoc01 {

void Run::LookUpSupplier() {
  EachRow(SendStatement(*this, Query::kSupplier), [&] {
    LOC.RAZONSOCIALPRO = PRO.RAZONSOCIAL.view();
    LOC.NITPRO = PRO.NIT.view();
    LOC.DIRECCIONPRO = PRO.DIRECCION.view();
    LOC.TELEFONOSPRO = PRO.TELEFONOS.view();
  });
}

// The delivery party's tax identifier is not kept.
void Run::LookUpDeliveryParty() {
  EachRow(SendStatement(*this, Query::kDeliveryParty), [&] {
    LOC.RAZONSOCIALDES = PRO.RAZONSOCIAL.view();
    LOC.DIRECCIONDES = PRO.DIRECCION.view();
    LOC.TELEFONOSDES = PRO.TELEFONOS.view();
  });
}

void Run::LookUpUnit() {
  EachRow(SendStatement(*this, Query::kUnit), [&] { LOC.UND = UNC.UNIDAD.view(); });
}

void Run::LookUpArticle() {
  EachRow(SendStatement(*this, Query::kArticle), [&] { LookUpTaxRate(); });
}

// The rate stays in the IPF buffer: the line's totals and its band read
// IPF.TASA from there.
void Run::LookUpTaxRate() {
  EachRow(SendStatement(*this, Query::kTaxRate), [] {});
}

void Run::LookUpAnnex() {
  EachRow(SendStatement(*this, Query::kAnnex), [&] { LOC.ANX2 = ANX.TEXTO.view(); });
}

// Requisition chain: the number of the line's requisition, empty when that
// requisition has no line.
void Run::LookUpRequisitionLines() {
  LOC.NRO_RQU.Clear();
  EachRow(SendStatement(*this, Query::kRequisitionLines), [&] { LookUpRequisition(); });
}

void Run::LookUpRequisition() {
  EachRow(SendStatement(*this, Query::kRequisition), [&] { LOC.NRO_RQU = RQU.NRO_RQU.view(); });
}

// Quotation chain: the quotation's number, then through its lines the
// requisition reached last.
void Run::LookUpQuotation() {
  EachRow(SendStatement(*this, Query::kQuotation), [&] {
    LOC.NRO_CTZ = CTZ.NRO_CTZ.view();
    LookUpQuotationLines();
  });
}

void Run::LookUpQuotationLines() {
  EachRow(SendStatement(*this, Query::kQuotationLines), [&] { LookUpQuotationRequisitionLines(); });
}

void Run::LookUpQuotationRequisitionLines() {
  EachRow(SendStatement(*this, Query::kQuotationRequisitionLines), [&] { LookUpRequisition(); });
}

}  // namespace eoc01

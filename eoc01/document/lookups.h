// The lookups of an order and of its lines. Each runs its statement and,
// for every row read, copies fields into the working values or runs the
// next lookup of its chain; with several rows the last one read wins, with
// none every destination keeps what it held.
#pragma once

#include "eoc01/state/run_state.h"

namespace eoc01 {

// The order's buyer (LOC:NOMCOMPRADOR, the buyer's two names) and its
// warehouse row, before the order's document is printed.
void LookUpBuyerAndWarehouse(RunState& run);

void LookUpSupplier(RunState& run);
void LookUpDeliveryParty(RunState& run);
void LookUpUnit(RunState& run);
void LookUpArticle(RunState& run);
void LookUpTaxRate(RunState& run);
void LookUpAnnex(RunState& run);
void LookUpRequisitionLines(RunState& run);
void LookUpRequisition(RunState& run);
void LookUpQuotation(RunState& run);
void LookUpQuotationLines(RunState& run);
void LookUpQuotationRequisitionLines(RunState& run);

}  // namespace eoc01

// The lookups of an order and of its lines. Each runs its statement and,
// for every row read, copies fields into the working values or runs the
// next lookup of its chain; with several rows the last one read wins, with
// none every destination keeps what it held.
#pragma once

#include <span>

#include "eoc01/state/run_state.h"

namespace eoc01 {

// The order's buyer (LOC:NOMCOMPRADOR, the buyer's two names) and its
// warehouse row, before the order's document is printed.
void LookUpBuyerAndWarehouse(RunState& run);

void LookUpSupplier(RunState& run);
void LookUpDeliveryParty(RunState& run);
void LookUpUnit(RunState& run);
// At its first row the tax rates of all its rows are announced, then
// `then`, what the line looks up after them.
void LookUpArticle(RunState& run, std::span<const Query> then);
void LookUpTaxRate(RunState& run);
void LookUpAnnex(RunState& run);
// At its first row the requisitions of all its rows are announced, then
// `then` announces what follows the chain.
void LookUpRequisitionLines(RunState& run, void (*then)(RunState& run));
void LookUpRequisition(RunState& run);

// The quotation chain's outer loop and what follows the chain, for the
// steps inside it to announce what comes after them.
struct QuotationChain {
  host::Table& quotations;
  void (*then)(RunState& run);
};
void LookUpQuotation(RunState& run, void (*then)(RunState& run));
void LookUpQuotationLines(RunState& run, QuotationChain chain);
void LookUpQuotationRequisitionLines(RunState& run, host::Table& quotation_lines,
                                     QuotationChain chain);

}  // namespace eoc01

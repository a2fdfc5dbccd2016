// One purchase order into the open report: a line band per order line with
// the line's lookups and values, the totals band, an imputation band per
// cost-imputation line, and the order reported in GLO.QTX.
#pragma once

#include "eoc01/state/run_state.h"

namespace eoc01 {

// Prints the order held in the OCP buffer.
void PrintOrder(RunState& run);

}  // namespace eoc01

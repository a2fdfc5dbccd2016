// The settings and header data of a run and the selection of its orders:
// the orders of the user's company and warehouse in the tramit state asked
// for and within the range criteria.
#pragma once

#include "eoc01/state/run_state.h"

namespace eoc01 {

// The rounding and logo settings, the new page per order, and the company's
// and its city's rows for the page header.
void PrepareHeader(RunState& run);

// Empties GLO.QTX, counts the orders and, when there are any, sends the
// statement that reads them on OCP and returns true: the caller's row loop
// reads them. With none the user is told, and with a range criterion on no
// column of the orders nothing is counted; both return false.
bool SelectOrders(RunState& run);

}  // namespace eoc01

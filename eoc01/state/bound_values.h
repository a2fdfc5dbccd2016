// The values the purchase-order report shows, in the order of its layout:
// the order group's key and one per value control and text box.
#pragma once

#include <array>

#include "eoc01/state/run_state.h"

namespace eoc01 {

std::array<host::BoundValue, kBoundValueCount> ReportBoundValues(const RunState& run);

}  // namespace eoc01

// The run's summary keeps its lists packed like the run's result: some
// 15,000 orders reported and page copies written at 100,000 orders.
#pragma once

#include "eoc/host_api/run_result.h"

namespace eoc::app {

using TextList = eoc::TextList;

}  // namespace eoc::app

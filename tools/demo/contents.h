// What a demo database holds, told after it is made: its orders by company
// and warehouse, with those a run without --mode prints (tramit state 1 and
// lines: an order without lines prints nothing).
#pragma once

#include <string>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/status.h"

namespace eoc::demo {

struct OrderGroup {
  std::string company, warehouse;
  long orders = 0;
  long state_one = 0;  // in tramit state 1, which a run without --mode selects
  long printable = 0;  // of those, the orders with lines: what that run prints
};

// In order of company and warehouse.
platform::Status ReadOrderGroups(platform::Connection& db, std::vector<OrderGroup>& out);

}  // namespace eoc::demo

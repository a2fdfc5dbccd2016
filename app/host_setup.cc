/*
 * Sets the run's globals from the values GlobalsOf takes from the request.
 */
#include "app/host_setup.h"

#include "app/per_order_command.h"
#include "eoc/host_api/per_order.h"

namespace eoc::app {

void FillGlobals(const PrintRequest& r) { SetRunGlobals(GlobalsOf(r)); }

}  // namespace eoc::app

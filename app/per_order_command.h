// eoc print --per-order DIR: one document per selected order, made by
// worker processes, and the manifest of them all.
#pragma once

#include "app/print_request.h"
#include "eoc/host_api/print.h"

namespace eoc::app {

// Lists, plans, prints every document and writes the manifest. Exit status:
// 0 when every document was made, 1 when any failed (each listed with its
// reason) or nothing could be started.
int PerOrderCommand(PrintRequest r);

// The archival form of a whole run's print file: the numbers of the orders
// it selects as subject (past 50 orders, the first and last and the count),
// the company as author.
platform::ArchivalPdf WholeRunArchival(const PrintRequest& r);

}  // namespace eoc::app

// eoc print --per-order DIR: one document per selected order, made by
// the host library's PrintPerOrder, and the program's lines about it.
#pragma once

#include "app/print_request.h"

namespace eoc::app {

// Lists, plans, prints every document and writes the manifest. Exit status:
// 0 when every document was made, 1 when any failed (each listed with its
// reason) or nothing could be started.
int PerOrderCommand(const PrintRequest& r);

// The orders the request selects.
OrderSelection SelectionOf(const PrintRequest& r);
// What the globals tell a run of the request.
RunGlobals GlobalsOf(const PrintRequest& r);

// The archival form of a whole run's print file on the calling thread: the
// numbers of the selected orders the run draws as subject (past 50 orders,
// the first and last and the count), the company as author.
void UseWholeRunArchival(const PrintRequest& r);

}  // namespace eoc::app

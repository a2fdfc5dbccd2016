// The orders a per-order print selects, listed with the module's own
// criteria (company, warehouse, printing mode, range criteria), and the
// documents made of them: each document is one run of EOC01 whose range
// criteria select just its orders.
#pragma once

#include <string>
#include <vector>

#include "eoc/host_api/per_order.h"
#include "eoc/status.h"

namespace eoc::platform {

// One selected order with what the plan needs of it.
struct ListedOrder : SelectedOrder {
  // The columns that may tell orders apart, in kDistinguishingColumns
  // order; `usable` is false where the value cannot be a range bound.
  std::vector<std::string> values;
  std::vector<bool> usable;
};

// One run: the orders it prints (indexes into the listing, ascending) and
// the range criteria (Windows-1252) that select exactly them.
struct PlannedDocument {
  std::vector<int> orders;
  std::vector<RangeCriterion> criteria;
  std::string file_stem;  // file-system-safe, unique among the documents and the
                          // manifests, also ignoring case
  std::string problem;    // not empty: no criteria select this order; not run
};

// The selected orders in a stable order (number, then key). A range
// criterion whose column is not one of the orders' columns is refused here,
// before anything is listed.
Status ListOrders(const OrderSelection& selection, std::vector<ListedOrder>& out);

// The documents: every order in exactly one, orders that no criteria can
// tell apart together, in listing order.
std::vector<PlannedDocument> PlanDocuments(const std::vector<ListedOrder>& orders);

// The names a per-order folder holds beside the documents, which no
// document takes, and the base of the page copies and index in a
// document's folder.
inline constexpr const char* kManifestJson = "manifest.json";
inline constexpr const char* kManifestCsv = "manifest.csv";
inline constexpr const char* kPerOrderPageBase = "OC";

// A file name made of an order number: letters, digits, '-', '_' and '.'
// kept, anything else '_', never empty, hidden, beginning with '-' or longer
// than 80 bytes.
std::string FileSafeName(const std::string& number);

// The order numbers of a document, joined with ", ".
std::string DocumentNumbers(const PlannedDocument& d, const std::vector<ListedOrder>& orders);

}  // namespace eoc::platform

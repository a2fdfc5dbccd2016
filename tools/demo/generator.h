// The demo and scale data generator: realistic purchasing data for the
// purchase-order print, at any number of orders, the same rows for the same
// seed. Used by `eoc demo-db`, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <functional>

#include "eoc/host_api/connection.h"
#include "eoc/status.h"

namespace eoc::demo {

// The company and warehouse whose orders the demo is made to print: every
// awkward case sits among their orders in tramit state 1.
inline constexpr const char* kDemoCompany = "01";
inline constexpr const char* kDemoWarehouse = "01";

struct DemoOptions {
  long orders = 200;
  std::uint64_t seed = 1;
  // Descriptive texts (names, addresses, phones, terms, observations,
  // descriptions) filled with more words to their columns' full width.
  bool full_texts = false;
  // Called after every few hundred orders and at the end, with the orders
  // written so far (for a progress line).
  std::function<void(long orders_written)> progress;
};

struct DemoSummary {
  long orders = 0;
  long rows = 0;  // rows written into all tables
};

// Fills a database that holds the schema (and no demo data yet). Streams:
// memory does not grow with the number of orders.
platform::Status FillDemoDatabase(platform::Connection& db, const DemoOptions& options,
                                  DemoSummary* summary = nullptr);

}  // namespace eoc::demo

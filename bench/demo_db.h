// Demo databases for the benchmarks, filled by the demo generator (the one
// behind `eoc demo-db`), so the data are what users see.
#pragma once

#include <string>

#include "eoc/status.h"

namespace eoc::bench {

// A SQLite demo file with `orders` orders under `data_dir`, made on first use
// and reused afterwards (the generator is deterministic for a seed).
platform::Status SqliteDemo(const std::string& data_dir, long orders, std::string& url);

// A fresh PostgreSQL database "eocbench_<orders>" on the server that
// `server_url` reaches, filled with `orders` orders.
platform::Status PostgresDemo(const std::string& server_url, long orders, std::string& url);

// Drops a database made by PostgresDemo.
void DropPostgresDemo(const std::string& server_url, long orders);

}  // namespace eoc::bench

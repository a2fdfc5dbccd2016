// Opening the two drivers (used by Connection::Open).
#pragma once

#include <memory>
#include <string>

#include "eoc/host_api/connection.h"

namespace eoc::platform {

Status OpenSqlite(const std::string& path, bool create, std::unique_ptr<Connection>& out);
Status OpenPostgres(const std::string& url, std::unique_ptr<Connection>& out);

}  // namespace eoc::platform

// Choosing the driver from the URL.
#include "eoc/host_api/connection.h"

#include "platform/sql/database.h"
#include "platform/sql/drivers.h"

namespace eoc::platform {
namespace {
constexpr std::string_view kSqlitePrefix = "sqlite:";
}  // namespace

Status OpenConnection(std::string_view url, bool create, std::unique_ptr<Connection>& out) {
  if (url.starts_with(kSqlitePrefix)) {
    const std::string path(url.substr(kSqlitePrefix.size()));
    if (path.empty())
      return Status::InvalidInput("falta la ruta del archivo SQLite en \"sqlite:\"");
    return OpenSqlite(path, create, out);
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return OpenPostgres(std::string(url), out);
  }
  return Status::InvalidInput(
      "base de datos no reconocida (se espera sqlite:RUTA o postgresql://...)");
}

Status Connection::Open(std::string_view url, std::unique_ptr<Connection>& out) {
  return OpenConnection(url, /*create=*/true, out);
}

}  // namespace eoc::platform

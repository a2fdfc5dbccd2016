#include "app/host_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "eoc01/host/globals.h"

namespace eoc::app {

using host::GLO;

void FillGlobals(const PrintRequest& r) {
  GLO.CIAUSR = r.company;
  GLO.BODEGA = r.warehouse;
  GLO.EMPRESA = r.empresa;
  GLO.NIT = r.nit;
  GLO.USUARIO = r.usuario;
  GLO.PRCIMP = static_cast<host::Byte>(r.mode);
  GLO.SALTORPMTO = r.new_page ? 1 : 0;
  GLO.QCL.Free();
  for (const RangeCriterion& c : r.ranges) {
    host::QclEntry e{};
    e.ACTIVO = 1;
    e.NOMBRE = c.column;
    e.DESDE = c.from;
    e.HASTA = c.to;
    e.COLUMNA = c.column;
    GLO.QCL.Add(e);
  }
  GLO.QTX.Free();
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
}

void QuietRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) return;
  const std::string path = "/tmp/runtime-" + std::to_string(getuid());
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  if (!ec) setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

}  // namespace eoc::app

/*
 * Copies a print request into the process-wide GLO under its lock, and names a temporary runtime
 * directory for Qt that lasts as long as one object.
 */
#include "app/host_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "eoc/globals.h"
#include "eoc/host_api/host_path.h"

namespace eoc::app {

using host::GLO;

void FillGlobals(const PrintRequest& r) {
  // Held until the function returns, so code taking the same lock does not meet a half-filled GLO.
  host::GlobalsLock lock;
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

PrivateRuntimeDir::PrivateRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // An empty value counts as unset. With a directory already named, path_ stays empty and the
  // destructor touches nothing.
  if (dir && *dir) return;
  std::string pattern = platform::TempFolder() + "/eoc-runtime-XXXXXX";
  // mkdtemp writes the final name over the X's in pattern itself.
  if (!::mkdtemp(pattern.data())) return;  // Qt then warns and makes its own
  path_ = pattern;
  setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
  if (path_.empty()) return;
  unsetenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace eoc::app

#include "app/host_setup.h"

#include <string>

#include "eoc/globals.h"

namespace eoc::app {

using host::GLO;

void FillGlobals(const PrintRequest& r) {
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

}  // namespace eoc::app

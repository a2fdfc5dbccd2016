#include "eoc01/state/bound_values.h"

#include "eoc/table_decl.h"

namespace eoc01 {
namespace {

using host::BoundValue;
using host::ValueKind;

// The address, type and size of a value, its type from the same table as
// the record fields'; its name comes from the layout's list.
template <class T>
BoundValue Bind(const T& v) {
  return {nullptr, host::ValueKindOf<T>::kind, &v, static_cast<int>(sizeof v)};
}
// A working value of the run (LOC) is a plain double.
BoundValue Bind(const double& v) { return {nullptr, ValueKind::kFloat, &v, 8}; }

}  // namespace

std::array<BoundValue, kBoundValueCount> ReportBoundValues(const RunState& r) {
  const RunGlobals& GLO = r.globals;
  const Loc& LOC = r.LOC;
  // In the order of kBoundValueNames, which names them.
  std::array<BoundValue, kBoundValueCount> values = {{
      Bind(GLO.EMPRESA),
      Bind(r.EPR.DIRECCION),
      Bind(GLO.FECHA),
      Bind(GLO.NIT),
      Bind(r.EPR.MUNICIPIO),
      Bind(GLO.USUARIO),
      Bind(r.CIU.NOMBRE),
      Bind(r.EPR.TELEFONO),
      Bind(GLO.HORA),
      Bind(r.OCP.CNSOCP),
      Bind(r.OCP.NRO_OC),
      Bind(LOC.NITPRO),
      Bind(LOC.RAZONSOCIALPRO),
      Bind(r.OCP.IDTERCERO),
      Bind(r.RQU.F_REQUERIDA),
      Bind(r.OCP.DESPACHAR),
      Bind(LOC.NRO_CTZ),
      Bind(r.OCP.F_EMISION),
      Bind(LOC.RAZONSOCIALDES),
      Bind(LOC.DIRECCIONDES),
      Bind(LOC.TELEFONOSDES),
      Bind(LOC.TELEFONOSPRO),
      Bind(LOC.DIRECCIONPRO),
      Bind(LOC.NOMCOMPRADOR),
      Bind(r.BDG.DESCRIPCION),
      Bind(r.OCP.COMPRADOR),
      Bind(r.OCP.BODEGA),
      Bind(LOC.NRO_RQU),
      Bind(LOC.PCIOTOTAL),
      Bind(r.OCPI.MONEDA),
      Bind(LOC.UND),
      Bind(r.OCPI.CCOSTO),
      Bind(r.OCPI.UNDCIAL),
      Bind(r.OCPI.ITEM_OC),
      Bind(r.OCPI.ARTICULO),
      Bind(r.OCPI.Q_OC),
      Bind(r.OCP.QT_RECIBIDA),
      Bind(r.IPF.TASA),
      Bind(r.OCP.PORC_DSCTO),
      Bind(r.OCPI.DESCRIPCION),
      Bind(r.OCPI.PCIO_UNT),
      Bind(LOC.TOTAL),
      Bind(LOC.DESCUENTOSTOTAL),
      Bind(LOC.DESCUENTOS),
      Bind(LOC.TOTALIVA),
      Bind(LOC.TOTALAPAGAR),
      Bind(r.OCPC.ITEM_OCPC),
      Bind(r.OCPC.IMPUTACION),
      Bind(r.OCPC.COSTO),
      Bind(LOC.DSCIPT),
      Bind(r.OCP.OBSERVACIONES),
      Bind(LOC.ANX2),
      Bind(r.OCP.ANX2),
  }};
  for (int i = 0; i < kBoundValueCount; ++i)
    values[static_cast<std::size_t>(i)].name = kBoundValueNames[i];
  return values;
}

}  // namespace eoc01

/*
 * Builds the table that ties the names used by the report to the variables behind them, giving for
 * each its kind, address and size. The Bind overloads choose the kind from the variable's type, so
 * ReportBoundValues only has to pair names with variables. No value is copied: the entries point
 * into the Run and into host::GLO, so a reader sees what those hold at the moment it looks, and
 * the Run must outlive the table.
 */
#include "eoc01/run/bound_values.h"

#include "eoc01/host/globals.h"

namespace eoc01 {
namespace {

using host::ValueKind;
using host::BoundValue;

// The length is deduced from the variable's type, so a field declared with another length needs no
// change here.
template <std::size_t N>
BoundValue Bind(const char* name, const host::Text<N>& v) {
  return {name, ValueKind::kText, v.v, static_cast<int>(N)};
}
// Passes the same things as the Text overload; only the kind tells a reader which of the two
// layouts it has.
template <std::size_t N>
BoundValue Bind(const char* name, const host::Fixed<N>& v) {
  return {name, ValueKind::kFixed, v.v, static_cast<int>(N)};
}
// The entry keeps the address of v, so the argument must be a lasting double variable. A value
// converted to double for the call would be a temporary, and its address would dangle once the
// statement ends.
BoundValue Bind(const char* name, const double& v) { return {name, ValueKind::kFloat, &v, 8}; }
BoundValue Bind(const char* name, const host::F64& v) { return {name, ValueKind::kFloat, v.b, 8}; }
BoundValue Bind(const char* name, const host::Date& v) { return {name, ValueKind::kDate, v.b, 4}; }
BoundValue Bind(const char* name, const host::Time& v) { return {name, ValueKind::kTime, v.b, 4}; }

}  // namespace

std::array<BoundValue, kBoundValueCount> ReportBoundValues(const Run& r) {
  const host::GloGlobals& GLO = host::GLO;
  const Loc& LOC = r.LOC;
  // The number of entries has to agree with kBoundValueCount: one too many does not compile, while
  // one too few compiles and leaves a default entry at the end.
  return {{
      Bind("GLO:EMPRESA", GLO.EMPRESA),
      Bind("EPR:DIRECCION", r.EPR.DIRECCION),
      Bind("GLO:FECHA", GLO.FECHA),
      Bind("GLO:NIT", GLO.NIT),
      Bind("EPR:MUNICIPIO", r.EPR.MUNICIPIO),
      Bind("GLO:USUARIO", GLO.USUARIO),
      Bind("CIU:NOMBRE", r.CIU.NOMBRE),
      Bind("EPR:TELEFONO", r.EPR.TELEFONO),
      Bind("GLO:HORA", GLO.HORA),
      Bind("OCP:CNSOCP", r.OCP.CNSOCP),
      Bind("OCP:NRO_OC", r.OCP.NRO_OC),
      Bind("LOC:NITPRO", LOC.NITPRO),
      Bind("LOC:RAZONSOCIALPRO", LOC.RAZONSOCIALPRO),
      Bind("OCP:IDTERCERO", r.OCP.IDTERCERO),
      Bind("RQU:F_REQUERIDA", r.RQU.F_REQUERIDA),
      Bind("OCP:DESPACHAR", r.OCP.DESPACHAR),
      Bind("LOC:NRO_CTZ", LOC.NRO_CTZ),
      Bind("OCP:F_EMISION", r.OCP.F_EMISION),
      Bind("LOC:RAZONSOCIALDES", LOC.RAZONSOCIALDES),
      Bind("LOC:DIRECCIONDES", LOC.DIRECCIONDES),
      Bind("LOC:TELEFONOSDES", LOC.TELEFONOSDES),
      Bind("LOC:TELEFONOSPRO", LOC.TELEFONOSPRO),
      Bind("LOC:DIRECCIONPRO", LOC.DIRECCIONPRO),
      Bind("LOC:NOMCOMPRADOR", LOC.NOMCOMPRADOR),
      Bind("BDG:DESCRIPCION", r.BDG.DESCRIPCION),
      Bind("OCP:COMPRADOR", r.OCP.COMPRADOR),
      Bind("OCP:BODEGA", r.OCP.BODEGA),
      Bind("LOC:NRO_RQU", LOC.NRO_RQU),
      Bind("LOC:PCIOTOTAL", LOC.PCIOTOTAL),
      Bind("OCPI:MONEDA", r.OCPI.MONEDA),
      Bind("LOC:UND", LOC.UND),
      Bind("OCPI:CCOSTO", r.OCPI.CCOSTO),
      Bind("OCPI:UNDCIAL", r.OCPI.UNDCIAL),
      Bind("OCPI:ITEM_OC", r.OCPI.ITEM_OC),
      Bind("OCPI:ARTICULO", r.OCPI.ARTICULO),
      Bind("OCPI:Q_OC", r.OCPI.Q_OC),
      Bind("OCP:QT_RECIBIDA", r.OCP.QT_RECIBIDA),
      Bind("IPF:TASA", r.IPF.TASA),
      Bind("OCP:PORC_DSCTO", r.OCP.PORC_DSCTO),
      Bind("OCPI:DESCRIPCION", r.OCPI.DESCRIPCION),
      Bind("OCPI:PCIO_UNT", r.OCPI.PCIO_UNT),
      Bind("LOC:TOTAL", LOC.TOTAL),
      Bind("LOC:DESCUENTOSTOTAL", LOC.DESCUENTOSTOTAL),
      Bind("LOC:DESCUENTOS", LOC.DESCUENTOS),
      Bind("LOC:TOTALIVA", LOC.TOTALIVA),
      Bind("LOC:TOTALAPAGAR", LOC.TOTALAPAGAR),
      Bind("OCPC:ITEM_OCPC", r.OCPC.ITEM_OCPC),
      Bind("OCPC:IMPUTACION", r.OCPC.IMPUTACION),
      Bind("OCPC:COSTO", r.OCPC.COSTO),
      Bind("LOC:DSCIPT", LOC.DSCIPT),
      Bind("OCP:OBSERVACIONES", r.OCP.OBSERVACIONES),
      Bind("LOC:ANX2", LOC.ANX2),
      Bind("OCP:ANX2", r.OCP.ANX2),
  }};
}

}  // namespace eoc01

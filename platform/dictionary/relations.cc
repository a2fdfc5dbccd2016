/*
 * Answers from a fixed list, searched by table and column, which tables' rows a column's value
 * finds.
 */
#include "platform/dictionary/relations.h"

namespace eoc::platform {
namespace {

// Each column and the tables whose rows its value finds.
struct Relation {
  std::string_view table;
  std::string_view column;
  std::string_view finds;
};

// clang-format off
constexpr Relation kRelations[] = {
    {"OCP", "CNSOCP", "OCPI, OCPC"},
    {"OCP", "BODEGA", "BDG"},
    {"OCP", "IDTERCERO", "PRO"},
    {"OCP", "DESPACHAR", "PRO"},
    {"OCP", "COMPRADOR", "FUN"},
    {"OCP", "ANX2", "ANX"},
    {"OCPI", "ARTICULO", "ART"},
    {"OCPI", "UNDCIAL", "UNC"},
    {"OCPI", "CNSORIGEN", "RQUI, CTZ"},
    {"OCPC", "IMPUTACION", "IPF"},
    {"ART", "IMPUTACION", "IPF"},
    {"RQUI", "CNSRQU", "RQU"},
    {"CTZ", "CNSCTZ", "CTZI"},
    {"CTZI", "CNSRQU", "RQUI"},
    {"EPR", "MUNICIPIO", "CIU"},
};
// clang-format on

}  // namespace

std::string_view RowsFoundBy(const host::TableDecl& table, std::size_t field) {
  // An index past the last field gets the empty answer before it is used.
  if (field >= table.fields.size()) return {};
  for (const Relation& r : kRelations) {
    // The column name alone is not enough: CNSRQU finds RQU from RQUI, but RQUI from CTZI.
    if (r.table == table.label && r.column == table.fields[field].name) return r.finds;
  }
  return {};
}

}  // namespace eoc::platform

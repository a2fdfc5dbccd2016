// The settings and header data of a run and the selection of its orders:
// count the orders of the user's company and warehouse in the tramit state
// asked for and within the range criteria, then print each in turn.
#include <cstdio>
#include <string>

#include "eoc01/host/globals.h"
#include "eoc01/host/output.h"
#include "eoc01/host/services.h"
#include "eoc01/run/run.h"
#include "eoc01/selection/range_column.h"

namespace eoc01 {
void Run::PrepareHeader() {
  LOC.REDONDEO =
      host::LEERVSV("ZORAT:REDONDEO", 1, "Redondear los valores de la Orden de Compra (1|0)",
                    "Alfanumerica", "1");
  LOC.LOGO = host::LEERVSV("RPT:Logo", 1, "Logo de la Empresa para Reportes", "Alfanumerica", "");
  if (host::FileExists(LOC.LOGO.trimmed())) {
    ChangeReport([&] { host::SetProperty(kLogoControl, host::kPropText, LOC.LOGO.trimmed()); });
  }
  if (host::GLO.SALTORPMTO != 0) {
    ChangeReport([] { host::SetProperty(kOrderFooterBand, host::kPropPageBreakAfter, "1"); });
  }
  FetchByKey(tables.EPR, "EPR:EPRLLAVE", [&] { EPR.COMPANIA = host::GLO.CIAUSR.view(); });
  FetchByKey(tables.CIU, "CIU:CIULLAVE", [&] { CIU.CODIGO = EPR.MUNICIPIO.view(); });
  SelectOrders();
}

void Run::SelectOrders() {
  host::GLO.QTX.Free();
  counters->REGISTROS = 0;
  sql.select_list.Clear();
  sql.select_list.Append(" SELECT COUNT(*) ");

  SqlBuffer& where = sql.conditions;
  where.Clear();
  where.Append(" FROM OCP  WHERE  OCP.COMPANIA =  ");
  where.AppendLiteral(host::GLO.CIAUSR.view());
  where.Append(" AND ");
  where.Append(" OCP.BODEGA   =  ");
  where.AppendLiteral(host::GLO.BODEGA.view());
  where.TrimRight();
  if (host::GLO.PRCIMP == 1) {
    where.Append(" AND OCP.TRAMITE  >=  ");
    where.AppendLiteral("2");
  } else {
    where.Append(" AND OCP.TRAMITE  =  ");
    where.AppendLiteral("1");
  }
  criteria_refused_ = false;
  AddRangeCriteria();
  if (criteria_refused_) return;

  sql.ordering.Clear();
  sql.ordering.Append(" ORDER BY OCP.COMPANIA ");

  sql.statement.Clear();
  sql.statement.AppendTrimmed(sql.select_list);
  sql.statement.AppendTrimmed(sql.conditions);
  sql.Send(tables.WDUM, " WDUM ");
  EachRow(tables.WDUM, [&] { counters->REGISTROS = TextAsInt32(WDUM.VALOR.view()); });
  if (!(counters->REGISTROS > 0)) {
    host::Message("No hay Registros disponibles para Imprimir", "Revise", host::kIconAsterisk);
    return;
  }

  sql.select_list.Clear();
  sql.select_list.Append(" SELECT * ");
  sql.statement.Clear();
  sql.statement.AppendTrimmed(sql.select_list);
  sql.statement.AppendTrimmed(sql.conditions);
  sql.statement.AppendTrimmed(sql.ordering);
  sql.Send(tables.OCP);
  EachRow(tables.OCP, [&] {
    GetByKey(tables.FUN, "FUN:FUNLLAVE", [&] { FUN.CODIGO = OCP.COMPRADOR.view(); });
    const std::string_view first = FUN.NOMBRE1.trimmed();
    const std::string_view second = FUN.NOMBRE2.trimmed();
    char name[sizeof FUN.NOMBRE1 + 1 + sizeof FUN.NOMBRE2];
    std::size_t n = 0;
    for (char c : first) name[n++] = c;
    name[n++] = ' ';
    for (char c : second) name[n++] = c;
    LOC.NOMCOMPRADOR = std::string_view(name, n);
    // Only the warehouse code is filled; the rest of the key stays blank.
    GetByKey(tables.BDG, "BDG:BDGLLAVE", [&] { BDG.BODEGA = OCP.BODEGA.view(); });
    PrintOrder();
  });
}

// Each active criterion adds two inclusive conditions on its column, the
// upper bound first. A criterion whose column is not one of the orders'
// columns stops the selection before anything is counted: the user is told
// which criterion and why, and nothing is printed.
void Run::AddRangeCriteria() {
  const int entries = host::GLO.QCL.Records();
  host::QclEntry entry;
  for (counters->criteria_position = 1; counters->criteria_position <= entries;
       ++counters->criteria_position) {
    if (!host::GLO.QCL.Get(counters->criteria_position, entry)) continue;
    if (!(entry.ACTIVO > 0)) continue;
    char column[RangeColumn::kMaxLength + 1];
    RangeColumn checked = CheckRangeColumn(entry.COLUMNA.trimmed(), column);
    if (!checked.ok) {
      char position[16];
      std::snprintf(position, sizeof position, "%d", static_cast<int>(counters->criteria_position));
      std::string text = "El criterio de rango ";
      text.append(position);
      text.append(" (\"");
      text.append(entry.COLUMNA.trimmed());
      text.append("\") no se aplica: ");
      text.append(checked.problem);
      text.append(". No se imprime ninguna orden.");
      host::Message(text, "Revise", host::kIconAsterisk);
      criteria_refused_ = true;
      return;
    }
    SqlBuffer& where = sql.conditions;
    where.TrimRight();
    where.Append(" AND ");
    where.Append(checked.name);
    where.Append(" <= ");
    where.AppendLiteral(entry.HASTA.trimmed());
    where.Append(" AND ");
    where.Append(checked.name);
    where.Append(" >= ");
    where.AppendLiteral(entry.DESDE.trimmed());
  }
}

}  // namespace eoc01

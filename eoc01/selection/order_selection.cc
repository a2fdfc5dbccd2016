/*
 * Prepares the page header's data, then builds the order selection in the run's shared SQL buffers
 * and sends it first as a count into WDUM and then as the row statement on OCP. The conditions are
 * written once, AddRangeCriteria appends to them, and both statements reuse them, so the count and
 * the rows have the same filter. PrepareHeader changes controls of the report, which must
 * therefore be open by then. The rows are not read here: after true the caller loops over OCP,
 * after false it must not.
 */
#include "eoc01/selection/order_selection.h"

#include <cstdio>
#include <string>
#include <vector>

#include "eoc/globals.h"
#include "eoc/output.h"
#include "eoc/services.h"
#include "eoc01/selection/range_column.h"
#include "eoc01/statements/rows.h"
#include "eoc01/statements/text_number.h"

namespace eoc01 {
namespace {

bool AddRangeCriteria(RunState& run);

}  // namespace

void PrepareHeader(RunState& run) {
  Loc& LOC = run.LOC;
  LOC.REDONDEO =
      host::LEERVSV("ZORAT:REDONDEO", 1, "Redondear los valores de la Orden de Compra (1|0)",
                    "Alfanumerica", "1");
  LOC.LOGO = host::LEERVSV("RPT:Logo", 1, "Logo de la Empresa para Reportes", "Alfanumerica", "");
  // LOGO is a fixed field padded with blanks, so the path is trimmed before it is looked up or
  // handed to the control.
  if (host::FileExists(LOC.LOGO.trimmed())) {
    run.ChangeReport([&] { host::SetProperty(kLogoControl, host::kPropText, LOC.LOGO.trimmed()); });
  }
  if (run.globals.SALTORPMTO != 0) {
    run.ChangeReport([] { host::SetProperty(kOrderFooterBand, host::kPropPageBreakAfter, "1"); });
  }
  FetchByKey(run.tables.EPR, "EPR:EPRLLAVE", [&] { run.EPR.COMPANIA = run.globals.CIAUSR.view(); });
  // Depends on the fetch above: the city's key is the MUNICIPIO of the company row just read.
  FetchByKey(run.tables.CIU, "CIU:CIULLAVE", [&] { run.CIU.CODIGO = run.EPR.MUNICIPIO.view(); });
}

bool SelectOrders(RunState& run) {
  SqlBuffers& sql = run.sql;
  // Comes before every early return, so a run that selects nothing does not leave an earlier run's
  // orders in the list.
  host::ClearReportedOrders();
  run.counters->REGISTROS = 0;
  sql.select_list.Clear();
  sql.select_list.Append(" SELECT COUNT(*) ");

  SqlBuffer& where = sql.conditions;
  where.Clear();
  where.Append(" FROM OCP  WHERE  OCP.COMPANIA =  ");
  where.AppendLiteral(run.globals.CIAUSR.view());
  where.Append(" AND ");
  where.Append(" OCP.BODEGA   =  ");
  where.AppendLiteral(run.globals.BODEGA.view());
  where.TrimRight();
  // Only 1 asks for state 2 and beyond; any other value, 2 included, selects state 1.
  if (run.globals.PRCIMP == 1) {
    where.Append(" AND OCP.TRAMITE  >=  ");
    where.AppendLiteral("2");
  } else {
    where.Append(" AND OCP.TRAMITE  =  ");
    where.AppendLiteral("1");
  }
  if (!AddRangeCriteria(run)) return false;

  sql.ordering.Clear();
  sql.ordering.Append(" ORDER BY OCP.COMPANIA ");

  sql.statement.Clear();
  sql.statement.AppendTrimmed(sql.select_list);
  sql.statement.AppendTrimmed(sql.conditions);
  sql.Send(run.tables.WDUM, " WDUM ");
  // REGISTROS was set to 0 above, so a count statement that yields no row ends in the same message
  // as a count of zero.
  EachRow(run.tables.WDUM, [&] { run.counters->REGISTROS = TextAsInt32(run.WDUM.VALOR.view()); });
  if (!(run.counters->REGISTROS > 0)) {
    host::Message("No hay Registros disponibles para Imprimir", "Revise", host::kIconAsterisk);
    return false;
  }

  sql.select_list.Clear();
  sql.select_list.Append(" SELECT * ");
  sql.statement.Clear();
  sql.statement.AppendTrimmed(sql.select_list);
  sql.statement.AppendTrimmed(sql.conditions);
  sql.statement.AppendTrimmed(sql.ordering);
  sql.Send(run.tables.OCP);
  return true;
}

namespace {

// Each active criterion adds two inclusive conditions on its column, the
// upper bound first. A criterion whose column is not one of the orders'
// columns stops the selection before anything is counted: the user is told
// which criterion and why, nothing is printed, and the answer is false.
bool AddRangeCriteria(RunState& run) {
  RunCounters& counters = *run.counters;
  // The criteria as the host left them; no lock is held while the user reads
  // a message.
  std::vector<host::QclEntry> criteria;
  {
    host::GlobalsLock lock;
    criteria = host::GLO.QCL.Snapshot();
  }
  const int entries = static_cast<int>(criteria.size());
  // Counts from 1, because the position is shown to the user as it stands; the index below takes
  // the 1 off.
  for (counters.criteria_position = 1; counters.criteria_position <= entries;
       ++counters.criteria_position) {
    const host::QclEntry& entry =
        criteria[static_cast<std::size_t>(counters.criteria_position - 1)];
    if (!(entry.ACTIVO > 0)) continue;
    char column[RangeColumn::kMaxLength + 1];
    RangeColumn checked = CheckRangeColumn(entry.COLUMNA.trimmed(), column);
    // The column name enters the statement as bare text, not as a literal, so it has to be
    // recognised before anything is appended.
    if (!checked.ok) {
      char position[16];
      std::snprintf(position, sizeof position, "%d", static_cast<int>(counters.criteria_position));
      std::string text = "El criterio de rango ";
      text.append(position);
      text.append(" (\"");
      text.append(entry.COLUMNA.trimmed());
      text.append("\") no se aplica: ");
      text.append(checked.problem);
      text.append(". No se imprime ninguna orden.");
      host::Message(text, "Revise", host::kIconAsterisk);
      return false;
    }
    // The bounds 100 to 150 on NRO_OC add " AND OCP.NRO_OC <= '150' AND OCP.NRO_OC >= '100'".
    // Bounds lose their trailing blanks, unlike the company and warehouse codes.
    SqlBuffer& where = run.sql.conditions;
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
  return true;
}

}  // namespace
}  // namespace eoc01

/*
 * Turns a Query value into SQL text and sends it, or announces it ahead of its turn. A constant
 * table gives each query its target table, its pieces and the functions that fetch its values.
 * Those functions read the run's record buffers at the moment of assembly, so the row a statement
 * depends on must be in its buffer first: the order before its lines, a quotation before its
 * lines. Sending and announcing share the assembly step but write to separate buffers of the run.
 */
#include "eoc01/statements/statements.h"

namespace eoc01 {
namespace {

using host::Tables;
using Context = StatementContext;

// Value sources: the field or run value as it holds the value (up to its
// zero).
std::string_view OrderKey(const Context& c) { return c.tables.OCP.rec.CNSOCP.view(); }
std::string_view Supplier(const Context& c) { return c.tables.OCP.rec.IDTERCERO.view(); }
std::string_view DeliveryParty(const Context& c) { return c.tables.OCP.rec.DESPACHAR.view(); }
std::string_view Company(const Context& c) { return c.company; }
std::string_view Warehouse(const Context& c) { return c.warehouse; }
std::string_view LineUnit(const Context& c) { return c.tables.OCPI.rec.UNDCIAL.view(); }
std::string_view LineArticle(const Context& c) { return c.tables.OCPI.rec.ARTICULO.view(); }
std::string_view ArticleImputation(const Context& c) { return c.tables.ART.rec.IMPUTACION.view(); }
std::string_view OrderAnnex(const Context& c) { return c.tables.OCP.rec.ANX2.view(); }
// Serves two statements: the same field is the requisition key for kRequisitionLines and the
// quotation key for kQuotation.
std::string_view LineOrigin(const Context& c) { return c.tables.OCPI.rec.CNSORIGEN.view(); }
std::string_view RequisitionOfLine(const Context& c) { return c.tables.RQUI.rec.CNSRQU.view(); }
std::string_view QuotationKey(const Context& c) { return c.tables.CTZ.rec.CNSCTZ.view(); }
std::string_view RequisitionOfQuotationLine(const Context& c) {
  return c.tables.CTZI.rec.CNSRQU.view();
}

// clang-format off
constexpr StatementDecl kStatements[] = {
    {Query::kOrderLines,
     "PrintOrder",
     [](Tables& t) -> host::Table& { return t.OCPI; },
     {{"SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  ", OrderKey}},
     " ORDER BY OCPI.CNSOCP "},
    {Query::kImputationLines,
     "PrintImputations",
     [](Tables& t) -> host::Table& { return t.OCPC; },
     {{"SELECT * FROM OCPC  WHERE  OCPC.CNSOCP =  ", OrderKey}},
     " ORDER BY OCPC.CNSOCP "},
    {Query::kSupplier,
     "LookUpSupplier",
     [](Tables& t) -> host::Table& { return t.PRO; },
     {{"SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  ", Supplier}},
     ""},
    {Query::kDeliveryParty,
     "LookUpDeliveryParty",
     [](Tables& t) -> host::Table& { return t.PRO; },
     {{"SELECT * FROM PRO  WHERE  PRO.IDTERCERO =  ", DeliveryParty}},
     ""},
    // Three conditions. Each later one is " AND " followed by the column
    // piece (" UNC.BODEGA =  "), so two blanks stand between AND and the
    // column.
    {Query::kUnit,
     "LookUpUnit",
     [](Tables& t) -> host::Table& { return t.UNC; },
     {{"SELECT * FROM UNC  WHERE  UNC.COMPANIA =  ", Company},
      {" AND  UNC.BODEGA =  ", Warehouse},
      {" AND  UNC.UNDCIAL =  ", LineUnit}},
     ""},
    {Query::kArticle,
     "LookUpArticle",
     [](Tables& t) -> host::Table& { return t.ART; },
     {{"SELECT * FROM ART  WHERE  ART.ARTICULO =  ", LineArticle}},
     " ORDER BY ART.ARTICULO "},
    {Query::kTaxRate,
     "LookUpTaxRate",
     [](Tables& t) -> host::Table& { return t.IPF; },
     {{"SELECT * FROM IPF  WHERE  IPF.IMPUTACION =  ", ArticleImputation}},
     " ORDER BY IPF.IMPUTACION "},
    {Query::kAnnex,
     "LookUpAnnex",
     [](Tables& t) -> host::Table& { return t.ANX; },
     {{"SELECT * FROM ANX  WHERE  ANX.ANEXO =  ", OrderAnnex}},
     ""},
    {Query::kRequisitionLines,
     "LookUpRequisitionLines",
     [](Tables& t) -> host::Table& { return t.RQUI; },
     {{"SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  ", LineOrigin}},
     " ORDER BY RQUI.CNSRQU "},
    {Query::kRequisition,
     "LookUpRequisition",
     [](Tables& t) -> host::Table& { return t.RQU; },
     {{"SELECT * FROM RQU  WHERE  RQU.CNSRQU =  ", RequisitionOfLine}},
     " ORDER BY RQU.CNSRQU "},
    {Query::kQuotation,
     "LookUpQuotation",
     [](Tables& t) -> host::Table& { return t.CTZ; },
     {{"SELECT * FROM CTZ  WHERE  CTZ.CNSCTZ =  ", LineOrigin}},
     " ORDER BY CTZ.CNSCTZ "},
    {Query::kQuotationLines,
     "LookUpQuotationLines",
     [](Tables& t) -> host::Table& { return t.CTZI; },
     {{"SELECT * FROM CTZI  WHERE  CTZI.CNSCTZ =  ", QuotationKey}},
     " ORDER BY CTZI.CNSCTZ "},
    {Query::kQuotationRequisitionLines,
     "LookUpQuotationRequisitionLines",
     [](Tables& t) -> host::Table& { return t.RQUI; },
     {{"SELECT * FROM RQUI  WHERE  RQUI.CNSRQU =  ", RequisitionOfQuotationLine}},
     " ORDER BY RQUI.CNSRQU "},
};
// clang-format on

// The table is indexed by its Query value.
constexpr bool InQueryOrder() {
  // Counts along with the entries, so the first must hold Query value 0, the next 1 and so on; an
  // entry inserted out of step with the enum stops the build.
  int i = 0;
  for (const StatementDecl& s : kStatements)
    if (static_cast<int>(s.query) != i++) return false;
  return true;
}
static_assert(InQueryOrder());

}  // namespace

// Indexes without a search or a range check: `query` must be one of the enumerators, and the table
// order asserted above makes the entry the right one.
const StatementDecl& StatementOf(Query query) { return kStatements[static_cast<int>(query)]; }

namespace {

// Fills `sql` from the values as they are now. For kUnit with C1, B1 and U1 the result is SELECT *
// FROM UNC  WHERE  UNC.COMPANIA =  'C1' AND  UNC.BODEGA =  'B1' AND  UNC.UNDCIAL =  'U1', with an
// empty tail.
void Assemble(const StatementContext& run, const StatementDecl& decl, SqlBuffer& sql) {
  sql.Clear();
  for (const StatementPiece& piece : decl.pieces) {
    // Pieces left out of a declaration are zero-initialized, so the first null text ends the list;
    // it must be tested before `value`, which is null there too.
    if (piece.text == nullptr) break;
    sql.Append(piece.text);
    sql.AppendLiteral(piece.value(run));
  }
  sql.Append(decl.tail);
}

}  // namespace

host::Table& SendStatement(const StatementContext& run, Query query) {
  const StatementDecl& decl = StatementOf(query);
  Assemble(run, decl, run.sql.statement);
  host::Table& table = decl.table(run.tables);
  run.sql.Send(table);
  return table;
}

// Only the first query's table is asked whether it sends ahead. The loop stops at the first
// statement that is cut or not accepted; those announced before it stay announced, so false can
// also mean that a part went through.
bool SendAhead(const StatementContext& run, std::span<const Query> queries) {
  // Where nothing is sent ahead the texts are not even made.
  if (queries.empty() || !StatementOf(queries.front()).table(run.tables).SendsAhead()) {
    return false;
  }
  for (Query query : queries) {
    const StatementDecl& decl = StatementOf(query);
    // Kept apart from run.sql.statement, so announcing does not overwrite the text of the
    // statement last sent.
    SqlBuffer& sql = run.sql.ahead;
    Assemble(run, decl, sql);
    // A statement too long to send is refused in its turn, never sent.
    if (sql.cut() || !decl.table(run.tables).SendAhead(sql.trimmed())) return false;
  }
  return true;
}

bool SendAhead(const StatementContext& run, std::initializer_list<Query> queries) {
  return SendAhead(run, std::span<const Query>(queries.begin(), queries.size()));
}

// Announces for the current row first, then once for each row visited: with two more rows already
// read that makes three announcements. The callback's result both records a failure and ends the
// visit. Even when all were announced, the answer is false if the table has not read its whole
// result, since later rows would still bring statements of their own.
bool SendAheadForEachRow(const StatementContext& run, host::Table& rows, Query query) {
  const std::span<const Query> one(&query, 1);
  bool all = SendAhead(run, one);
  if (all) rows.VisitRowsAhead([&] { return all = SendAhead(run, one); });
  return all && rows.ResultReadWhole();
}

bool SendAheadFromNextRow(const StatementContext& run, host::Table& rows,
                          std::span<const Query> queries) {
  // Stays false when no row is visited. Otherwise the callback returns false to end the visit
  // after one row, whatever SendAhead answered.
  bool announced = false;
  rows.VisitRowsAhead([&] {
    announced = SendAhead(run, queries);
    return false;
  });
  return announced;
}

}  // namespace eoc01

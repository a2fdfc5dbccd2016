// The statements of the order document: the order's lines and imputation
// lines and the eleven lookups, as one table. Each statement is its fixed
// pieces, each followed by one value formatted by FNSQLFMT, then its tail;
// the pieces carry their blanks exactly, and nothing is put between them.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "eoc/tables.h"
#include "eoc01/statements/sql_buffer.h"

namespace eoc01 {

namespace host = eoc::host;

// What a run's statements are made from and sent with: its tables (the
// values come from their record buffers), its statement buffers, and the
// company and warehouse it prints for.
struct StatementContext {
  host::Tables& tables;
  SqlBuffers& sql;
  std::string_view company;
  std::string_view warehouse;
};

enum class Query {
  kOrderLines,
  kImputationLines,
  kSupplier,
  kDeliveryParty,
  kUnit,
  kArticle,
  kTaxRate,
  kAnnex,
  kRequisitionLines,
  kRequisition,
  kQuotation,
  kQuotationLines,
  kQuotationRequisitionLines,
};

struct StatementPiece {
  const char* text;                                        // fixed piece
  std::string_view (*value)(const StatementContext& run);  // the value after it
};

struct StatementDecl {
  Query query;
  const char* operation;                        // "LookUpSupplier"
  host::Table& (*table)(host::Tables& tables);  // the table it runs on
  StatementPiece pieces[3];                     // unused pieces: {nullptr, nullptr}
  const char* tail;                             // "" when there is none
};

const StatementDecl& StatementOf(Query query);

// Assembles the statement into the run's statement buffer, sends it on its
// table and returns that table for the row loop.
host::Table& SendStatement(const StatementContext& run, Query query);

// Announces the statements the run sends next, in this order and with
// nothing sent between them, made from the values as they are now; the
// database may then get them in one round trip. What is sent, and when the
// run sees it, stays as without the announcement. False when not all of
// them were announced: nothing that follows them may be announced then.
bool SendAhead(const StatementContext& run, std::span<const Query> queries);
bool SendAhead(const StatementContext& run, std::initializer_list<Query> queries);

// Announces `query` as made from the current row of `rows`, then as made
// from each row after it that the table has already read, as the row loop
// sends it once per row. True when that covers every row still to come and
// all were announced: what the run sends after the loop may follow.
bool SendAheadForEachRow(const StatementContext& run, host::Table& rows, Query query);

// Announces `queries` as made from the row `rows` hands out next, when the
// table has already read it. True when announced.
bool SendAheadFromNextRow(const StatementContext& run, host::Table& rows,
                          std::span<const Query> queries);

}  // namespace eoc01

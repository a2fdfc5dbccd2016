// Which of the document's statements follow from which row: each is made
// from the columns of one row of another statement's result (a line's
// article from the order line, its tax rate from the article). Given to the
// driver at the start of a run, so that it may read them ahead; the run
// still sends each statement in its turn.
#pragma once

#include <span>

#include "eoc01/statements/statements.h"

namespace eoc01 {

// Where each value of a statement comes from: a column of a row of `from`
// (one per piece of the statement; null for a value of the run itself).
struct ReadFollows {
  Query query;
  const eoc::host::TableDecl* from;
  const char* columns[3];
  // Only for the orders whose ORIGEN holds this (null: every order).
  const char* order_origin = nullptr;
};

std::span<const ReadFollows> ReadPlan();

// Where each key value of a keyed read of `to` by `key` comes from: a
// column of a row of `from`, or the run's company (null).
struct KeyedFollows {
  const eoc::host::TableDecl* from;
  const eoc::host::TableDecl* to;
  const char* key;
  const char* columns[2];
};

std::span<const KeyedFollows> KeyedReadPlan();

// Gives the plan to the driver with this run's own values; EndReadPlan
// takes it back.
void PlanRunReads(const StatementContext& run);
void EndReadPlan();

}  // namespace eoc01

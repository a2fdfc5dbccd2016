// The driver side of one table instance: its open row sequence, its keyed
// reads, and its managers' state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/records.h"
#include "platform/dictionary/copied_rows.h"
#include "platform/dictionary/row_mapping.h"

namespace eoc::host {

class TableState {
 public:
  TableState();
  ~TableState();
  TableState(const TableState&) = delete;
  TableState& operator=(const TableState&) = delete;

  // Ends the open row sequence (what is left is not read) and gives its
  // connection back.
  void EndRows();
  // Also drops the prepared keyed reads: the connections are about to close.
  void Forget();
  // Drops only the prepared keyed reads: the main connection is about to
  // be replaced.
  void ForgetKeyed();

  // The prepared read of `key`, made on first use, with the mapping of its
  // columns (made on its first row: a prepared read keeps its shape).
  struct Keyed {
    const KeyDecl* key = nullptr;
    std::unique_ptr<platform::Statement> read;
    platform::ColumnMap columns;
    std::string answer_shape;  // ResultCache::KeyedKey's, for this key
  };
  platform::Status KeyedRead(platform::Connection& db, const TableDecl& decl, const KeyDecl& key,
                             Keyed*& out);

  // Rows read ahead of the loop, handed out before anything of `rows`.
  platform::CopiedRows ahead;
  // How the result ended, when `ahead` holds all of it (`rows` is null).
  platform::Status ahead_end;
  // The rest of a result that did not fit in `ahead`, still streaming on
  // its own connection.
  std::unique_ptr<platform::Statement> rows;
  platform::Connection* rows_connection = nullptr;
  bool row_pending = false;  // rows' current row is read, not yet handed out
  // Which column fills each field, for the current result.
  platform::ColumnMap columns;
  long row_number = 0;  // rows of the current result handed out so far
  // Rows of `ahead` whose planned reads were made (ReadPlan).
  std::size_t planned = 0;
  // The answer of the table's last statement, kept beside the run's: most
  // statements a run makes on a table repeat the one it made before, and
  // are answered again from here without looking their answer up. `ahead`
  // holds the whole answer of `ahead_text` (of the run's answers'
  // generation `ahead_generation`) while `ahead_kept`; once its rows end
  // they move to `last`, kept for `last_text` (empty: none).
  bool ahead_kept = false;
  std::string ahead_text, last_text;
  unsigned long ahead_generation = 0, last_generation = 0;
  platform::CopiedRows last;
  // Which rows `ahead` and `last` hold: a new number each time `ahead` is
  // emptied (the rows keep theirs when they move), and the record as the
  // last fill from `ahead` left it, from the row at `filled_position` of
  // the rows numbered `filled_serial` (0: none), with no fault. That row
  // filling the record again would leave it the same.
  unsigned long ahead_serial = 1, last_serial = 0, filled_serial = 0, serials = 1;
  std::size_t filled_position = 0;
  std::vector<unsigned char> filled;
  // Holds the answer `text` had in the run's answers' `generation`: the
  // last statement's rows are back in `ahead`, before their first row.
  bool AnswerAgain(std::string_view text, unsigned long generation);
  // `ahead` holds the whole answer of `text` (a kept one).
  void AheadIsAnswer(std::string_view text, unsigned long generation);
  // `text` run next on the table would be answered by AnswerAgain: its
  // answer in `generation` is the one the table holds.
  bool HoldsAnswer(std::string_view text, unsigned long generation) const {
    if (ahead_kept) return generation == ahead_generation && text == ahead_text;
    return !last_text.empty() && generation == last_generation && text == last_text;
  }
  bool probed = false;  // the table was found in this connection's database
  // Its probe went with the others of the thread's tables (ProbeTables).
  bool probed_together = false;
  const TableDecl* decl = nullptr;  // of the table it is the state of
  int relations_open = 0;
  bool prepared = false;

 private:
  std::vector<std::unique_ptr<Keyed>> keyed_;
};

}  // namespace eoc::host

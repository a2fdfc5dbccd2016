// The driver side of one table instance: its open row sequence, its keyed
// reads, and its managers' state.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "eoc01/host/records.h"
#include "platform/dictionary/copied_rows.h"
#include "platform/sql/connection.h"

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

  // The prepared read of `key`, made on first use.
  platform::Status KeyedRead(platform::Connection& db, const TableDecl& decl,
                             const KeyDecl& key, platform::Statement*& out);

  // Rows read ahead of the loop, handed out before anything of `rows`.
  platform::CopiedRows ahead;
  // How the result ended, when `ahead` holds all of it (`rows` is null).
  platform::Status ahead_end;
  // The rest of a result that did not fit in `ahead`, still streaming on
  // its own connection.
  std::unique_ptr<platform::Statement> rows;
  platform::Connection* rows_connection = nullptr;
  bool row_pending = false;  // rows' current row is read, not yet handed out
  int relations_open = 0;
  bool prepared = false;

 private:
  std::vector<std::pair<const KeyDecl*, std::unique_ptr<platform::Statement>>> keyed_;
};

}  // namespace eoc::host

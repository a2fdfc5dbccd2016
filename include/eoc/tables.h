// The host's tables as the module sees them: a record buffer, SQL
// pass-through, keyed reads, and the relation and file managers.
//
// Every thread has its own instances (ThreadTables()); a table and its
// buffer are used only by the thread that owns them. Failures are reported
// through the status of the calling thread's last table operation
// (LastError(), ok after a successful operation) and the back end's message
// (BackEndError()).
#pragma once

#include "eoc/export.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "eoc/records.h"
#include "eoc/status.h"

namespace eoc::host {

class TableState;  // the driver side of one table instance (platform)

// Property number of a table's SQL statement: setting it runs the statement.
inline constexpr int kPropSqlStatement = 0x7200;

class EOC_API Table {
 public:
  Table(const TableDecl& decl, void* record);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableDecl& decl() const { return decl_; }
  unsigned char* buffer() const { return static_cast<unsigned char*>(record_); }

  // Every text field blank (zero-terminated texts empty, fixed texts all
  // blanks) and every number zero.
  void ClearRecord();

  // Runs the statement at once; its rows become this table's current row
  // sequence, replacing any sequence still open on this table only. The
  // current error text is empty afterwards when the statement ran; when it
  // was refused, the table has no rows until its next statement.
  void RunStatement(std::string_view sql);

  // Notes the statement this thread will run next on this table, after the
  // ones noted before, so that the database may get them all in one round
  // trip when the first of them runs; RunStatement then behaves exactly as
  // without the note. Running any other statement drops the notes. A value
  // FNSQLFMT refused while `sql` was made leaves it unnoted (its own run
  // refuses it again).
  // True when it was noted; false on SQLite (nothing is sent ahead there)
  // and for a refused value.
  bool SendAhead(std::string_view sql);
  // False where nothing is sent ahead: then no note is worth making.
  bool SendsAhead() const;

  // The rows of the current sequence already read from the database and
  // not yet handed out by Next(), in order: `each()` runs for each of them
  // with that row in the record buffer, until it returns false. The buffer
  // then holds what it held before, and Next() hands the rows out as if
  // they had not been visited (it tells and counts what they hold). On
  // SQLite no rows are read ahead.
  template <class Each>
  void VisitRowsAhead(Each&& each) {
    using E = std::remove_reference_t<Each>;
    VisitRowsAhead([](void* c) { return static_cast<bool>((*static_cast<E*>(c))()); }, &each);
  }
  // True when nothing of the result is left beyond the rows read ahead and
  // it ended without a failure.
  bool ResultReadWhole() const;
  // Rows read ahead and not yet handed out.
  std::size_t RowsAhead() const;

  // Refuses a statement without sending it: the error text becomes `reason`,
  // the back-end message is emptied and the table has no rows.
  void RefuseStatement(std::string_view reason);

  // Get by key, table form: reads the row whose key columns equal the key
  // fields in the buffer. Error text empty when found; on a miss the buffer
  // is left as it was (the caller clears it).
  void GetByKey(const KeyDecl& key);

  // The relation manager of the table.
  class Relations {
   public:
    explicit Relations(Table& t) : t_(t) {}
    int Open(int arg);
    int Close(int arg);
    int open_count() const;  // opens not yet closed
   private:
    Table& t_;
  };

  // The file manager of the table.
  class Access {
   public:
    explicit Access(Table& t) : t_(t) {}
    int UseFile(int arg);  // prepare for use
    // Read-next: 0 when the next row was read into the record buffer; any
    // other value at the end of the rows or when the read failed (the
    // buffer is then unchanged).
    int Next();
    // Fetch by key: 0 when the row was found.
    int Fetch(const KeyDecl& key);
    bool prepared() const;

   private:
    Table& t_;
  };

  Relations& relate() { return relate_; }
  Access& access() { return access_; }

  TableState* state() const { return state_.get(); }

 private:
  void VisitRowsAhead(bool (*each)(void* context), void* context);

  const TableDecl& decl_;
  void* record_;
  std::unique_ptr<TableState> state_;
  Relations relate_{*this};
  Access access_{*this};
};

template <class R>
class TableOf : public Table {
 public:
  explicit TableOf(const TableDecl& decl) : Table(decl, &rec) {
    static_assert(sizeof(R) > 0);  // NOLINT(bugprone-sizeof-expression): R must be complete
  }
  R rec{};
};

// The calling thread's instances of every host table, made on the thread's
// first use and destroyed when the thread ends. ThreadTables: any thread,
// each gets its own.
struct EOC_API Tables {
  Tables();
  ~Tables();
  TableOf<OcpRecord> OCP{kOcpDecl};
  TableOf<OcpiRecord> OCPI{kOcpiDecl};
  TableOf<OcpcRecord> OCPC{kOcpcDecl};
  TableOf<ProRecord> PRO{kProDecl};
  TableOf<UncRecord> UNC{kUncDecl};
  TableOf<ArtRecord> ART{kArtDecl};
  TableOf<IpfRecord> IPF{kIpfDecl};
  TableOf<AnxRecord> ANX{kAnxDecl};
  TableOf<RquRecord> RQU{kRquDecl};
  TableOf<RquiRecord> RQUI{kRquiDecl};
  TableOf<CtzRecord> CTZ{kCtzDecl};
  TableOf<CtziRecord> CTZI{kCtziDecl};
  TableOf<CtzcRecord> CTZC{kCtzcDecl};
  TableOf<EprRecord> EPR{kEprDecl};
  TableOf<CiuRecord> CIU{kCiuDecl};
  TableOf<FunRecord> FUN{kFunDecl};
  TableOf<BdgRecord> BDG{kBdgDecl};
  TableOf<WdumRecord> WDUM{kWdumDecl};
};

// The calling thread's run only.
EOC_API Tables& ThreadTables();

// A read the run makes for each row of a result of `from`: the statement
// of `pieces`, each fixed text followed by a value written as FNSQLFMT
// writes it (the row's text field `column`, or `value` where `column` is
// null), then `tail`, its trailing blanks dropped, run on a table of `to`.
// The driver may make such reads ahead of the run, for many rows at once,
// and answer the run's own statements from them; what the run sends and
// sees stays the same.
struct PlannedRead {
  struct Piece {
    const char* text;    // null: no more pieces
    const char* column;  // a text field of `from`; null: `value`
    std::string_view value;
  };
  // Only for rows that come from a row of `table` (the row itself, or one
  // of the results that follow from it) whose text field `column` holds
  // `equals`, trailing blanks aside; `table` null: for every row.
  struct When {
    const TableDecl* table;
    const char* column;
    const char* equals;
  };
  const TableDecl* from;
  const TableDecl* to;
  Piece pieces[3];
  const char* tail;
  When when;
};
// The reads that follow from which rows in the calling thread's runs from
// now on (empty: none); the values are copied. The calling thread's run
// only.
EOC_API void PlanReads(std::span<const PlannedRead> plan);

// A keyed read the run makes for each row of a result of `from`: the read
// of `to` by its key `key`, whose fields hold, in the key's order, the row's
// text fields `columns[i]` (or `values[i]` where the column is null), as the
// run stores them in the record before reading. Made ahead like a
// PlannedRead, under the same condition.
struct PlannedKeyedRead {
  const TableDecl* from;
  const TableDecl* to;
  const KeyDecl* key;
  const char* columns[4];
  std::string_view values[4];
  PlannedRead::When when;
};
// The keyed reads that follow from which rows in the calling thread's runs
// from now on (empty: none), beside those of PlanReads; the values are
// copied. The calling thread's run only.
EOC_API void PlanKeyedReads(std::span<const PlannedKeyedRead> plan);

// The calling thread's last table operation (a statement run or refused, a
// keyed read, a read-next, a file manager prepared): ok when it succeeded;
// otherwise its code (not found for a missing row or the end of the rows,
// database for a refusal or a failed read, refused for a statement refused
// unsent) and the runtime's message, as shown to the user. [calling thread
// only] The status referred to is the thread's own and changes with its
// next table operation.
EOC_API const Status& LastError();
// The database back end's own message for the calling thread's last failed
// table operation (empty when it has none).
EOC_API const char* BackEndError();

}  // namespace eoc::host

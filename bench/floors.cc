/*
 * Loads a recorded stream of reads and replays it directly through sqlite3 or libpq, timing the
 * replay and counting reads and rows. ReadTrace turns each line of the trace into a TracedRead;
 * DistinctReads can thin the list before one of the Run functions takes it. For PostgreSQL,
 * PgFloor turns each read into a PgRead, sends it and drains its result, and all preparing for a
 * batch is done before its pipeline opens. The floors add to the counters in FloorResult but
 * overwrite its seconds, so counts for a single run need a fresh result. The last function stands
 * apart and times plain file writes.
 */
#include "bench/floors.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "bench/harness.h"
#include "platform/sql/statement_shape.h"

namespace eoc::bench {
namespace {

using platform::Status;

// Undoes the trace's backslash escapes: \t, \n and \r become the control characters, and any other
// escaped character stands for itself, so two backslashes give one. A lone backslash at the very
// end is kept as it is.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Empty fields are kept: a line without a tab gives one part, and a trailing tab gives an empty
// last part. The parts are views into the caller's line and are valid only while that line is
// unchanged.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// An order's reads begin with its lines' statement: one sync per order.
bool StartsAnOrder(const TracedRead& r) {
  return !r.keyed && r.sql.starts_with("SELECT * FROM OCPI ");
}

}  // namespace

int LevelOf(const TracedRead& read) {
  // clang-format off
  struct Level { const char* table; int level; };
  static constexpr Level kLevels[] = {
      {"OCPI", 1}, {"OCPC", 1}, {"PRO", 1},  {"EPR", 1},  {"FUN", 1}, {"BDG", 1}, {"CIU", 1},
      {"ART", 2},  {"UNC", 2},  {"RQUI", 2}, {"CTZI", 2}, {"CTZC", 2}, {"CTZ", 2}, {"ANX", 2},
      {"IPF", 3},  {"RQU", 3},
  };
  // clang-format on
  const std::size_t from = read.sql.find("FROM ");
  // A statement without a FROM, or with a table not in the list, counts as level 0 and so sorts
  // with the reads that wait for nothing.
  if (from == std::string::npos) return 0;
  std::string_view table = std::string_view(read.sql).substr(from + 5);
  // The name ends at the first space or semicolon, or at the end of the text: "SELECT * FROM ART
  // WHERE ..." leaves "ART", which is level 2.
  table = table.substr(0, table.find_first_of(" ;"));
  for (const Level& l : kLevels) {
    if (table == l.table) return l.level;
  }
  return 0;
}

std::vector<TracedRead> DistinctReads(const std::vector<TracedRead>& reads) {
  std::set<std::string> seen;
  std::vector<TracedRead> out;
  for (const TracedRead& r : reads) {
    // The key joins the kind, the text and the tagged values, so the same keyed text with other
    // values is a different read, and a keyed read never equals a plain statement.
    std::string key = (r.keyed ? "K" : "S") + r.sql;
    for (const std::string& v : r.values) key += '\t' + v;
    if (seen.insert(std::move(key)).second) out.push_back(r);
  }
  return out;
}

namespace {

// --- SQLite -------------------------------------------------------------

struct SqliteStmt {
  sqlite3_stmt* s = nullptr;
  // Finalizing a null statement does nothing, so an entry whose prepare failed can be destroyed
  // like the others.
  ~SqliteStmt() { sqlite3_finalize(s); }
};

// Runs a statement to its end and fetches each column by its own type, so the replay pays for
// reading the values as well as for stepping. The returned sum has no meaning of its own; it only
// makes use of what was read.
std::size_t StepAll(sqlite3_stmt* s, long& rows) {
  std::size_t touched = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const int n = sqlite3_column_count(s);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER:
          touched += static_cast<std::size_t>(sqlite3_column_int64(s, c));
          break;
        case SQLITE_FLOAT:
          touched += static_cast<std::size_t>(sqlite3_column_double(s, c));
          break;
        case SQLITE_NULL:
          break;
        default:
          touched += static_cast<std::size_t>(sqlite3_column_bytes(s, c));
      }
    }
    ++rows;
  }
  // The reset makes a cached statement ready for new bindings and its next run.
  sqlite3_reset(s);
  return touched;
}

// Binds one traced value by its tag letter: "i42" binds the integer 42, "tabc" the text abc, and
// "n" falls to the default and binds null. The index i counts from 1, as SQLite's parameters do.
void BindValue(sqlite3_stmt* s, int i, const std::string& v) {
  const std::string rest = v.substr(1);
  switch (v[0]) {
    case 't':
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because rest is gone when
      // this function returns, before the statement is stepped.
      sqlite3_bind_text(s, i, rest.c_str(), static_cast<int>(rest.size()), SQLITE_TRANSIENT);
      break;
    case 'i':
      sqlite3_bind_int64(s, i, std::stoll(rest));
      break;
    case 'd':
      sqlite3_bind_double(s, i, std::stod(rest));
      break;
    default:
      sqlite3_bind_null(s, i);
  }
}

}  // namespace

Status ReadTrace(const std::string& file, std::vector<TracedRead>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Internal("cannot read trace " + file);
  std::string line;
  while (std::getline(in, line)) {
    // The line is split before its fields are unescaped; the other way round, a tab inside a value
    // would be taken for a separator.
    const auto parts = SplitTabs(line);
    if (parts.size() < 2 || (parts[0] != "S" && parts[0] != "K")) {
      return Status::Internal("trace " + file + ": unreadable line: " + line);
    }
    TracedRead r;
    r.keyed = parts[0] == "K";
    r.sql = Unescape(parts[1]);
    for (std::size_t i = 2; i < parts.size(); ++i) r.values.push_back(Unescape(parts[i]));
    out.push_back(std::move(r));
  }
  return Status::Ok();
}

Status RunSqliteFloor(const std::string& path, const std::vector<TracedRead>& reads,
                      SqliteFloor how, FloorResult& result) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    sqlite3_close_v2(db);
    return Status::Internal("cannot open " + path);
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close_v2);
  // Declared after closer, so the statements are finalized before the connection is closed.
  std::map<std::string, SqliteStmt> prepared;  // keyed texts and shapes
  auto prepare = [&](const std::string& sql) -> sqlite3_stmt* {
    SqliteStmt& p = prepared[sql];
    // Prepares a text only at its first use. The statement belongs to the map, whose entries do
    // not move when others are added, so callers may use the pointer but must not finalize it.
    if (!p.s) sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &p.s, nullptr);
    return p.s;
  };
  std::size_t touched = 0;
  const double start = Now();
  // One transaction around the whole stream spares SQLite from starting and ending a read
  // transaction for each statement.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  platform::StatementShape shape;
  for (const TracedRead& r : reads) {
    sqlite3_stmt* s = nullptr;
    if (r.keyed) {
      s = prepare(r.sql);
      for (std::size_t i = 0; s && i < r.values.size(); ++i)
        BindValue(s, static_cast<int>(i) + 1, r.values[i]);
    } else if (how == SqliteFloor::kPreparedPerShape && platform::SplitStatement(r.sql, shape)) {
      s = prepare(shape.text);
      for (std::size_t i = 0; s && i < shape.literals.size(); ++i) {
        const platform::Literal& l = shape.literals[i];
        // A literal that reads as a 64-bit integer is bound as one; the others are bound as text.
        long long v = 0;
        if (platform::AsInt64(l, v))
          sqlite3_bind_int64(s, static_cast<int>(i) + 1, v);
        else
          sqlite3_bind_text(s, static_cast<int>(i) + 1, l.value.c_str(),
                            static_cast<int>(l.value.size()), SQLITE_TRANSIENT);
      }
    } else {
      // Statements that are not to be shared, or that SplitStatement cannot split, are prepared
      // here for a single run and finalized at the end of this pass of the loop.
      SqliteStmt once;
      sqlite3_prepare_v2(db, r.sql.c_str(), static_cast<int>(r.sql.size()), &once.s, nullptr);
      if (!once.s)
        return Status::Internal("sqlite floor: " + std::string(sqlite3_errmsg(db)) + ": " + r.sql);
      touched += StepAll(once.s, result.rows);
      ++result.reads;
      continue;
    }
    if (!s)
      return Status::Internal("sqlite floor: " + std::string(sqlite3_errmsg(db)) + ": " + r.sql);
    touched += StepAll(s, result.rows);
    ++result.reads;
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  result.seconds = Now() - start;
  // Gives the sum a visible use, so that the compiler cannot drop the work of computing it.
  if (touched == static_cast<std::size_t>(-1)) result.rows = -1;
  return Status::Ok();
}

// --- PostgreSQL ---------------------------------------------------------

namespace {

// One read ready to send: a text, or a prepared statement and its values.
struct PgRead {
  // When set, the read is sent as this text and the name and values are not used. It points into
  // the TracedRead, which must outlive the PgRead.
  const std::string* text = nullptr;
  std::string name;
  std::vector<std::string> values;
  // Runs parallel to values and tells a null from an empty text, since both leave an empty string
  // there.
  std::vector<bool> null;
};

// Prepares, sends and drains reads on one connection, which it borrows and does not close.
// Prepared statements live in the server session, so the names kept here hold for that connection
// only.
class PgFloor {
 public:
  explicit PgFloor(PGconn* c) : conn_(c) {}

  // Fills out for sending, first clearing what an earlier read left, as callers reuse the same
  // PgRead. It may prepare a statement and wait for the answer, so it must not be called in
  // pipeline mode.
  Status Make(const TracedRead& r, bool shaped, PgRead& out) {
    out.values.clear();
    out.null.clear();
    out.text = nullptr;
    if (r.keyed) {
      for (const std::string& v : r.values) {
        // The tag letter is cut off and the rest is sent as text: "i42" becomes "42", "t" an empty
        // text, and "n" a null.
        out.values.push_back(v.substr(1));
        out.null.push_back(v[0] == 'n');
      }
      return Prepared(r.sql, {}, out.name, r.values.size());
    }
    if (shaped && platform::SplitStatement(r.sql, shape_)) {
      std::vector<unsigned> types;
      for (const platform::Literal& l : shape_.literals) {
        out.values.push_back(l.value);
        out.null.push_back(false);
        types.push_back(platform::PostgresTypeOf(l));
      }
      return Prepared(shape_.text, types, out.name, types.size());
    }
    out.text = &r.sql;
    return Status::Ok();
  }

  // Only queues the read; ReadResult must collect the answer. Both calls use the extended query
  // protocol, which pipeline mode requires, and ask for results in text format.
  bool Send(const PgRead& r) {
    std::vector<const char*> params;
    for (std::size_t i = 0; i < r.values.size(); ++i)
      params.push_back(r.null[i] ? nullptr : r.values[i].c_str());
    const int n = static_cast<int>(params.size());
    return r.text
               ? PQsendQueryParams(conn_, r.text->c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
               : PQsendQueryPrepared(conn_, r.name.c_str(), n, params.data(), nullptr, nullptr, 0);
  }

  // Reads the results of one sent read; false when it failed.
  bool ReadResult(long& rows, std::size_t& touched, std::string& error) {
    bool ok = true;
    // PQgetResult returns null at the end of each query's results, so in a pipeline one call of
    // this method consumes exactly one query.
    while (PGresult* res = PQgetResult(conn_)) {
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(res); ++row) {
          for (int c = 0; c < PQnfields(res); ++c)
            touched += static_cast<std::size_t>(PQgetlength(res, row, c));
          ++rows;
        }
      } else if (st != PGRES_COMMAND_OK && st != PGRES_PIPELINE_SYNC) {
        ok = false;
        error = PQresultErrorMessage(res);
      }
      PQclear(res);
      // A sync result is not followed by a null, so the loop has to stop here by itself.
      if (st == PGRES_PIPELINE_SYNC) break;
    }
    return ok;
  }

 private:
  Status Prepared(const std::string& sql, const std::vector<unsigned>& types, std::string& name,
                  std::size_t params) {
    // Names follow the order of first appearance: f0, f1 and so on. A text already in the map is
    // on the server and costs no further round trip.
    auto [it, fresh] = names_.try_emplace(sql, "f" + std::to_string(names_.size()));
    name = it->second;
    if (!fresh) return Status::Ok();
    std::string text;
    int count = 0;
    for (char c : sql) {
      // PostgreSQL numbers its parameters, so "A = ? AND B = ?" becomes "A = $1 AND B = $2".
      if (c == '?')
        text += "$" + std::to_string(++count);
      else
        text += c;
    }
    std::vector<Oid> oids(types.begin(), types.end());
    // Type 0 leaves the choice to the server. Keyed reads pass no types, so all of theirs are
    // filled with 0.
    oids.resize(params, 0);
    PGresult* res =
        PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(params), oids.data());
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    std::string why = PQresultErrorMessage(res);
    PQclear(res);
    return ok ? Status::Ok() : Status::Internal("postgres floor: " + why + ": " + text);
  }

  PGconn* conn_;
  std::map<std::string, std::string> names_;
  platform::StatementShape shape_;
};

}  // namespace

Status RunPostgresFloor(const std::string& url, const std::vector<TracedRead>& reads,
                        PostgresFloor how, FloorResult& result) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::unique_ptr<PGconn, void (*)(PGconn*)> closer(conn, PQfinish);
  if (PQstatus(conn) != CONNECTION_OK)
    return Status::Internal("postgres floor: " + std::string(PQerrorMessage(conn)));
  PgFloor floor(conn);
  const bool shaped = how != PostgresFloor::kPipelined;
  std::vector<TracedRead> by_level;
  if (how == PostgresFloor::kByLevel) {
    by_level = reads;
    // The stable sort keeps the traced order within a level.
    std::stable_sort(
        by_level.begin(), by_level.end(),
        [](const TracedRead& a, const TracedRead& b) { return LevelOf(a) < LevelOf(b); });
  }
  // A batch ends before the next order (or, by level, before the next level).
  const std::vector<TracedRead>& stream = by_level.empty() ? reads : by_level;
  // Compares a read with the one before it, so k must be at least 1; the batch loop starts asking
  // at i + 1.
  auto starts_batch = [&](std::size_t k) {
    return how == PostgresFloor::kByLevel ? LevelOf(stream[k]) != LevelOf(stream[k - 1])
                                          : StartsAnOrder(stream[k]);
  };
  // Keyed reads and shapes are prepared where they first appear, inside the
  // timed span as in the run, before the batch that needs them is sent.
  std::size_t touched = 0;
  std::string error;
  PgRead one;
  const double start = Now();
  if (how == PostgresFloor::kOneAtATime) {
    for (const TracedRead& r : reads) {
      if (Status s = floor.Make(r, false, one); !s.ok()) return s;
      if (!floor.Send(one) || !floor.ReadResult(result.rows, touched, error))
        return Status::Internal("postgres floor: " + error + PQerrorMessage(conn));
      ++result.reads;
      ++result.waits;
    }
  } else {
    std::vector<PgRead> batch;
    std::size_t i = 0;
    while (i < stream.size()) {
      // A batch always takes at least one read, then grows to the next boundary. By level, reads
      // of levels 0, 0, 1, 1, 2 make three batches and so three waits.
      std::size_t end = i + 1;
      while (end < stream.size() && !starts_batch(end)) ++end;
      batch.resize(end - i);
      // The whole batch is prepared before the pipeline opens, because PQprepare waits for its
      // answer and libpq refuses such calls in pipeline mode.
      for (std::size_t k = i; k < end; ++k) {
        if (Status s = floor.Make(stream[k], shaped, batch[k - i]); !s.ok()) return s;
      }
      if (!PQenterPipelineMode(conn)) return Status::Internal("postgres floor: no pipeline mode");
      for (const PgRead& r : batch) {
        if (!floor.Send(r))
          return Status::Internal("postgres floor: " + std::string(PQerrorMessage(conn)));
      }
      PQpipelineSync(conn);
      ++result.waits;
      // Answers come back in the order the reads were sent, one ReadResult for each.
      for (std::size_t k = 0; k < batch.size(); ++k) {
        if (!floor.ReadResult(result.rows, touched, error))
          return Status::Internal("postgres floor: " + error);
        ++result.reads;
      }
      // The sync's own result must be consumed too, since libpq leaves pipeline mode only when no
      // results are pending.
      floor.ReadResult(result.rows, touched, error);  // the sync
      PQexitPipelineMode(conn);
      i = end;
    }
  }
  result.seconds = Now() - start;
  if (touched == static_cast<std::size_t>(-1)) result.rows = -1;
  return Status::Ok();
}

// --- Page files ---------------------------------------------------------

Status WriteFilesFloor(const std::string& from, const std::string& to, int times,
                       FloorResult& result) {
  // All bytes are loaded before the clock starts, so only creating, writing and closing the new
  // files is timed.
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (const auto& e : std::filesystem::directory_iterator(from)) {
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(e.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Whatever the target folder held is deleted. It has to start empty because O_EXCL below refuses
  // a path that already exists.
  std::filesystem::remove_all(to);
  std::filesystem::create_directories(to);
  const double start = Now();
  for (int t = 0; t < times; ++t) {
    for (const auto& [name, bytes] : files) {
      // The round number in front keeps the copies apart: page.png is written as 0page.png, then
      // as 1page.png.
      const std::string path = to + "/" + std::to_string(t) + name;
      const int fd =
          ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) return Status::Internal("cannot write " + path);
      const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::close(fd);
      if (!ok) return Status::Internal("cannot write " + path);
      // Here reads counts the files written.
      ++result.reads;
    }
  }
  result.seconds = Now() - start;
  std::filesystem::remove_all(to);
  return Status::Ok();
}

}  // namespace eoc::bench

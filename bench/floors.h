// Floors of a run's database work: the run's real stream of reads (every
// statement and keyed read, from platform::TraceReadsTo) sent again straight
// through the database libraries, every row and column read, nothing else
// done. Each floor is one way of sending the same stream.
#pragma once

#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::bench {

struct TracedRead {
  bool keyed = false;               // a keyed read (prepared text + values)
  std::string sql;                  // statement as sent, or the keyed read's text
  std::vector<std::string> values;  // keyed: "t<text>", "i<int>", "d<number>", "n"
};

platform::Status ReadTrace(const std::string& file, std::vector<TracedRead>& out);

struct FloorResult {
  double seconds = 0;
  long reads = 0;
  long rows = 0;
  long waits = 0;  // answers waited for (a pipeline counts once)
};

enum class SqliteFloor {
  kPreparedEachTime,  // every statement text prepared, run, finalized
  kPreparedPerShape,  // each shape prepared once, its literals bound
};
// All in one read transaction; keyed reads prepared once, as the run does.
platform::Status RunSqliteFloor(const std::string& path, const std::vector<TracedRead>& reads,
                                SqliteFloor how, FloorResult& result);

enum class PostgresFloor {
  kOneAtATime,         // each read sent and its result read before the next
  kPipelined,          // pipeline mode, one sync per order
  kPipelinedPrepared,  // the same with each shape prepared once
  // Each shape prepared once, the whole stream by level: every read of a
  // level (LevelOf) in one pipeline, the levels one after another.
  kByLevel,
};
// How many reads a read waits for at least: 0 for the orders, 1 for what an
// order's row finds, 2 for what a line's row finds, 3 for what those find.
// By the table read (a quotation's requisitions are read further down, so
// this is a floor).
int LevelOf(const TracedRead& read);
// The reads of `reads` that are not a repeat of one before them, in order.
std::vector<TracedRead> DistinctReads(const std::vector<TracedRead>& reads);
platform::Status RunPostgresFloor(const std::string& url, const std::vector<TracedRead>& reads,
                                  PostgresFloor how, FloorResult& result);

// Writes the bytes of the files in `from` as new files in `to` `times`
// times over (the run writes each page once in its temporary folder and
// once as its copy).
platform::Status WriteFilesFloor(const std::string& from, const std::string& to, int times,
                                 FloorResult& result);

}  // namespace eoc::bench

// Support of the fault tests: demo databases filled by the demo generator,
// the host program run as a child process, a census of a
// database's tables, the checks of what a run leaves in its output folder,
// and a private PostgreSQL server a test may stop.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/connection.h"
#include "platform/testing/testing.h"
#include "testing/child_process.h"

namespace eoc::faults {

// build/bin/eoc (EOC_BUILD_DIR is set by ctest).
std::string EocProgram();

// Runs `eoc` with `args`; the rest of `options` as given.
test::ChildResult RunEoc(std::vector<std::string> args, test::ChildOptions options = {});

// RunEoc, the child killed if it has not ended within `seconds`: a run that
// would wait forever fails its test instead of hanging it. The options'
// `started` and `while_running` are its own.
test::ChildResult RunEocWithin(int seconds, std::vector<std::string> args,
                               test::ChildOptions options = {});

// The program with its host library and module copied to a new folder in
// /tmp that every user may enter, laid out as in the build folder: a run as
// another user then needs no way into the build folder or TMPDIR, either of
// which may lie under a folder only its owner can enter. The folder, with
// what the test adds to it, is removed at the end. Check error() before use.
class ProgramCopy {
 public:
  ProgramCopy();
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  const std::string& error() const { return error_; }
  // The folder / name, for what the run as the other user needs besides.
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  // RunEoc with the copy: its libraries are found beside it, its TMPDIR is
  // the folder's "tmp", which every user may write.
  test::ChildResult Run(std::vector<std::string> args, test::ChildOptions options = {}) const;

 private:
  std::string dir_, error_;
};

// A new database filled with `orders` demo orders by the demo generator:
// "sqlite" (a file in a temporary folder) or "postgres" (a new database on
// `pg_server`, dropped at the end); `full_texts` fills its descriptive
// texts to their fields' width. Check error() before use.
class DemoDatabase {
 public:
  DemoDatabase(const std::string& kind, long orders, const std::string& pg_server = "",
               bool full_texts = false);
  ~DemoDatabase();
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  const std::string& sqlite_path() const { return sqlite_path_; }
  // Runs statements (UTF-8) on a connection of the test; "" when it worked.
  std::string Exec(const std::string& sql);
  platform::Connection* connection() { return connection_.get(); }

 private:
  std::string error_, url_, sqlite_path_, pg_server_, pg_name_;
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<platform::Connection> connection_;
};

// Every table of the database with its row count.
std::map<std::string, long> Census(platform::Connection& db);

// What a MetaFile run left under `base` (ZAF.TMPFILE): the index lines, and
// a list of problems (an index naming a missing or unreadable page, a file
// that is neither a page copy nor the index); empty when all is whole.
struct OutputCheck {
  bool index_exists = false;
  std::vector<std::string> index_lines;
  std::vector<std::string> problems;
};
OutputCheck CheckOutput(const std::string& base);

// Whether the page images of two MetaFile runs (bases as ZAF.TMPFILE) are
// the same pages: as many, of the same sizes, differing in at most the few
// bytes of the time of day each page stamps. "" when they are, else what
// differs first.
std::string ComparePages(const std::string& expected_base, const std::string& base);

// A PostgreSQL server of the test's own (scripts/lib/pg_server.sh), which
// the test may stop. Needs the server binaries; as root it runs as the user
// "nobody".
class PrivatePostgres {
 public:
  PrivatePostgres();
  ~PrivatePostgres();
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  // Stops the server at once (fast shutdown: sessions are ended).
  bool Stop();
  // Stops it the same way and starts it again on the same port.
  bool Restart();
  // Restarts it as a standby that takes no connections (hot_standby off):
  // each is refused with SQLSTATE 57P03 until Promote.
  bool RestartAsStandby();
  bool Promote();

 private:
  bool Control(const std::string& action);
  bool AsServerUser(const std::string& command);

  std::string error_, url_, dir_;
  bool running_ = false;
};

// True when `text` holds `needle`, ignoring case.
bool Contains(const std::string& text, const std::string& needle);

// How many times `text` holds `needle` (case as given).
long Occurrences(const std::string& text, const std::string& needle);

}  // namespace eoc::faults

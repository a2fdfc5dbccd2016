// FNSQLFMT: every literal it writes, appended after "SELECT 1 WHERE '' =",
// is one SQL literal to SQLite, and selecting it gives the input back byte
// for byte; the values that cannot be literals (a zero byte, the five
// Windows-1252 bytes without a character) are refused.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
#include "eoc/records.h"
#include "eoc/services.h"
#include "eoc/tables.h"

namespace {

sqlite3* g_db = nullptr;

void Fail(const char* what, std::string_view value, const std::string& literal) {
  std::fprintf(stderr, "FNSQLFMT %s\n  value (%zu bytes)\n  literal: %s\n", what, value.size(),
               literal.c_str());
  std::abort();
}

bool CannotBeLiteral(std::string_view v) {
  for (unsigned char c : v) {
    if (c == 0 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return true;
  }
  return false;
}

// Prepares `sql` and says whether all of it was one statement.
bool PreparesWhole(const std::string& sql, sqlite3_stmt** out) {
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(g_db, sql.data(), static_cast<int>(sql.size()), out, &tail) != SQLITE_OK)
    return false;
  return *out && tail == sql.data() + sql.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A database in use, so that a refused value can be consumed by the
  // statement it refuses.
  // In TMPDIR, which scripts/fuzz points into the build folder.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("eoc-fnsqlfmt-fuzz-" + std::to_string(getpid()) + ".sqlite"))
                               .string();
  std::remove(path.c_str());
  std::unique_ptr<eoc::platform::Connection> c;
  if (!eoc::platform::Connection::Open("sqlite:" + path, c).ok() ||
      !eoc::platform::CreateSchema(*c, eoc::host::AllTables()).ok() ||
      !eoc::platform::UseDatabase("sqlite:" + path).ok()) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    std::abort();
  }
  sqlite3_open(":memory:", &g_db);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const std::string literal = eoc::host::FNSQLFMT(value);

  // The bounded form writes at most its capacity and reports the full length.
  const std::size_t cap = size % 7 + literal.size() / 2;
  std::vector<char> small(cap ? cap : 1);
  const std::size_t full = eoc::host::FNSQLFMT(value, small.data(), cap);
  if (full != literal.size()) Fail("bounded form gives another length", value, literal);
  if (std::memcmp(small.data(), literal.data(), std::min(cap, full)) != 0)
    Fail("bounded form writes other bytes", value, literal);

  if (CannotBeLiteral(value)) {
    if (literal != "''") Fail("let a value through that cannot be a literal", value, literal);
    // The refusal is armed: the thread's next statement consumes it.
    auto& wdum = eoc::host::ThreadTables().WDUM;
    wdum.RunStatement("SELECT 1");
    if (eoc::host::LastError().ok()) Fail("armed no refusal", value, literal);
    return 0;
  }
  sqlite3_stmt* st = nullptr;
  if (!PreparesWhole("SELECT 1 WHERE '' =" + literal + " ORDER BY 1", &st))
    Fail("is not one literal", value, literal);
  sqlite3_finalize(st);
  if (!PreparesWhole("SELECT " + literal, &st)) Fail("is not one literal", value, literal);
  if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_count(st) != 1)
    Fail("selects nothing", value, literal);
  const int n = sqlite3_column_bytes(st, 0);
  const void* back = sqlite3_column_blob(st, 0);
  if (static_cast<std::size_t>(n) != size || (n && std::memcmp(back, data, size) != 0))
    Fail("does not select the value back", value, literal);
  sqlite3_finalize(st);
  return 0;
}

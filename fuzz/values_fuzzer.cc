// Database values read into record buffers: a row of any table with texts
// longer than their fields, NULLs, dates out of range or not dates, huge and
// NaN numbers and invalid UTF-8, stored through SQLite as it comes, then read
// through the dictionary by statement and by key. Every text field must come
// out terminated within its size.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
#include "eoc/records.h"
#include "eoc/tables.h"

namespace {

namespace host = eoc::host;

sqlite3* g_db = nullptr;

// The calling thread's table instance for a declaration.
host::Table& TableFor(const host::TableDecl& d) {
  host::Tables& t = host::ThreadTables();
  host::Table* all[] = {&t.OCP,  &t.OCPI, &t.OCPC, &t.PRO,  &t.UNC, &t.ART,
                        &t.IPF,  &t.ANX,  &t.RQU,  &t.RQUI, &t.CTZ, &t.CTZI,
                        &t.CTZC, &t.EPR,  &t.CIU,  &t.FUN,  &t.BDG, &t.WDUM};
  for (host::Table* x : all)
    if (&x->decl() == &d) return *x;
  std::abort();
}

// Reads the input a piece at a time.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::string Bytes(std::size_t want) {
    want = want < n ? want : n;
    std::string s(reinterpret_cast<const char*>(p), want);
    p += want;
    n -= want;
    return s;
  }
};

void BindValue(sqlite3_stmt* st, int index, Input& in) {
  switch (in.Byte() % 6) {
    case 0:
      sqlite3_bind_null(st, index);
      break;
    case 1: {  // as it comes: any bytes, invalid UTF-8 included
      const std::string s = in.Bytes(in.Byte());
      sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
    case 2: {  // far longer than any field
      const std::string piece = in.Bytes(1 + in.Byte() % 8);
      std::string s;
      while (s.size() < 5000) s += piece.empty() ? std::string("\xC3\xB1") : piece;
      sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
    case 3: {  // any double: NaN, infinities, huge, tiny
      double v = 0;
      const std::string b = in.Bytes(sizeof v);
      std::memcpy(&v, b.data(), b.size());
      sqlite3_bind_double(st, index, v);
      break;
    }
    case 4: {
      std::int64_t v = 0;
      const std::string b = in.Bytes(sizeof v);
      std::memcpy(&v, b.data(), b.size());
      sqlite3_bind_int64(st, index, v);
      break;
    }
    default: {  // date-like texts out of range
      static const char* kDates[] = {"0000-00-00", "1800-12-31",         "1801-01-01",
                                     "9999-12-31", "2024-02-30",         "-2024-01-01",
                                     "2024-13-01", "99999-01-01",        "2024-1-1",
                                     "",           "2024-01-01T10:00:00"};
      const char* d = kDates[in.Byte() % (sizeof kDates / sizeof *kDates)];
      sqlite3_bind_text(st, index, d, -1, SQLITE_STATIC);
      break;
    }
  }
}

void CheckBuffer(const host::Table& t) {
  for (const host::FieldDecl& f : t.decl().fields) {
    if (f.kind != host::ValueKind::kText) continue;
    if (!std::memchr(t.buffer() + f.offset, 0, f.size)) {
      std::fprintf(stderr, "%s.%s is not terminated within %zu bytes\n", t.decl().label, f.name,
                   f.size);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In TMPDIR, which scripts/fuzz points into the build folder.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("eoc-values-fuzz-" + std::to_string(getpid()) + ".sqlite"))
                               .string();
  std::remove(path.c_str());
  std::unique_ptr<eoc::platform::Connection> c;
  if (!eoc::platform::Connection::Open("sqlite:" + path, c).ok() ||
      !eoc::platform::CreateSchema(*c, eoc::host::AllTables()).ok() ||
      !eoc::platform::UseDatabase("sqlite:" + path).ok() ||
      sqlite3_open(path.c_str(), &g_db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const auto tables = host::AllTables();
  const host::TableDecl& d = *tables[in.Byte() % tables.size()];
  const std::string label = d.label;
  sqlite3_exec(g_db, ("DELETE FROM " + label).c_str(), nullptr, nullptr, nullptr);
  std::string sql = "INSERT INTO " + label + " VALUES (";
  for (std::size_t i = 0; i < d.fields.size(); ++i) sql += i ? ",?" : "?";
  sql += ")";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(g_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
  for (std::size_t i = 0; i < d.fields.size(); ++i) BindValue(st, static_cast<int>(i + 1), in);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return 0;

  host::Table& t = TableFor(d);
  t.RunStatement("SELECT * FROM " + label);
  while (t.access().Next() == 0) CheckBuffer(t);
  // The row's key fields as read, fetched again by key.
  for (const host::KeyDecl& key : d.keys) {
    t.GetByKey(key);
    CheckBuffer(t);
  }
  t.ClearRecord();
  return 0;
}

#include "bench/demo_db.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
#include "eoc/records.h"
#include "tools/demo/generator.h"

namespace eoc::bench {
namespace {

constexpr int kSeed = 7;

// Creates the schema and fills it with the demo generator.
platform::Status Generate(const std::string& url, long orders) {
  std::unique_ptr<platform::Connection> db;
  platform::Status s = platform::Connection::Open(url, db);
  if (s.ok()) s = platform::CreateSchema(*db, host::AllTables());
  if (!s.ok()) return s;
  demo::DemoOptions options;
  options.orders = orders;
  options.seed = kSeed;
  std::fprintf(stderr, "generating %ld demo orders into %s\n", orders, url.c_str());
  return demo::FillDemoDatabase(*db, options);
}

// EOC_BENCH_KEEP_PG=1 keeps the PostgreSQL demo databases between runs.
bool KeepPostgres() {
  const char* keep = std::getenv("EOC_BENCH_KEEP_PG");
  return keep && *keep == '1';
}

std::string DemoName(long orders) { return "eocbench_" + std::to_string(orders); }

// A mark of the schema the host makes (tables, columns and keys), so that a
// kept demo database made before the schema changed is made again.
std::string SchemaMark() {
  std::uint32_t h = 2166136261u;  // FNV-1a
  auto mix = [&h](std::string_view text) {
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    h = (h ^ 0xFF) * 16777619u;
  };
  for (const host::TableDecl* t : host::AllTables()) {
    mix(t->label);
    for (const host::FieldDecl& f : t->fields) {
      mix(f.name);
      mix(std::to_string(static_cast<int>(f.kind)) + "/" + std::to_string(f.size));
    }
    for (const host::KeyDecl& k : t->keys) {
      mix(k.name);
      for (int field : k.fields) mix(std::to_string(field));
    }
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return hex;
}

}  // namespace

platform::Status SqliteDemo(const std::string& data_dir, long orders, std::string& url) {
  mkdir(data_dir.c_str(), 0755);
  const std::string path = data_dir + "/demo-" + std::to_string(orders) + "-s" +
                           std::to_string(kSeed) + "-" + SchemaMark() + ".sqlite";
  url = "sqlite:" + path;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return platform::Status::Ok();
  // Made in a fresh folder of its own beside the cache (with its journal),
  // then renamed into place: a half-made file never carries the cache's name.
  std::string scratch = data_dir + "/.demo-XXXXXX";
  if (!::mkdtemp(scratch.data()))
    return platform::Status::Internal("cannot make a folder in " + data_dir);
  const std::string partial = scratch + "/demo.sqlite";
  platform::Status s = Generate("sqlite:" + partial, orders);
  if (s.ok() && std::rename(partial.c_str(), path.c_str()) != 0) {
    s = platform::Status::Internal("cannot rename " + partial);
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return s;
}

platform::Status PostgresDemo(const std::string& server_url, long orders, std::string& url) {
  std::unique_ptr<platform::Connection> admin;
  platform::Status s = platform::Connection::Open(server_url, admin);
  if (!s.ok()) return s;
  const std::string name = DemoName(orders);
  url = platform::UrlWithDatabase(server_url, name);
  if (KeepPostgres()) {
    std::unique_ptr<platform::Statement> st;
    if (admin->Query("SELECT 1 FROM pg_database WHERE datname = '" + name + "'", st).ok() &&
        st->Step())
      return platform::Status::Ok();
  }
  s = admin->Execute("DROP DATABASE IF EXISTS " + name);
  if (s.ok()) s = admin->Execute("CREATE DATABASE " + name);
  if (!s.ok()) return s;
  return Generate(url, orders);
}

void DropPostgresDemo(const std::string& server_url, long orders) {
  if (KeepPostgres()) return;
  std::unique_ptr<platform::Connection> admin;
  if (platform::Connection::Open(server_url, admin).ok()) {
    // A demo database left behind is made afresh by the next run.
    admin->Execute("DROP DATABASE IF EXISTS " + DemoName(orders)).IgnoreFailure();
  }
}

}  // namespace eoc::bench

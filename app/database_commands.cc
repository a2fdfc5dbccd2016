// eoc init-db and eoc demo-db: the schema in an empty database, and the
// demo data.
#include <atomic>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/progress_line.h"
#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
#include "eoc/records.h"
#include "tools/demo/contents.h"
#include "tools/demo/generator.h"

namespace eoc::app {
namespace {

using platform::Status;

// The table cannot mark an option as required; Open is what refuses a missing --db.
constexpr OptionSpec kInitSpecs[] = {
    {"--db", "URL", false, "base de datos vacía: sqlite:RUTA o postgresql://..."},
};

// clang-format off
constexpr OptionSpec kDemoSpecs[] = {
    {"--db", "URL", false, "base de datos: sqlite:RUTA o postgresql://..."},
    {"--orders", "N", false, "número de órdenes (por omisión 200)"},
    {"--seed", "S", false, "semilla: los mismos datos para la misma semilla (por omisión 1)"},
    {"--full-texts", nullptr, false,
     "nombres, direcciones, condiciones y descripciones llenas hasta el ancho de su campo"},
};
// clang-format on

Status Open(const ParsedOptions& o, std::unique_ptr<platform::Connection>& db) {
  if (!o.Has("--db")) return Status::InvalidInput("falta la opción --db");
  const std::string url = o.Get("--db");
  // Two texts are cleaned for echoing here: the URL passes through UrlWithoutPassword and Shown,
  // and the connection's own message through ShownIn, because it may quote the path given after
  // "sqlite:".
  if (Status s = platform::Connection::Open(url, db); !s.ok()) {
    return Status::Database("base de datos " + Shown(platform::UrlWithoutPassword(url)) + ": " +
                            ShownIn(s.message(), GivenNames(o)));
  }
  return Status::Ok();
}

// Reads the first column of the first row as a whole decimal number. n is meaningful only when the
// result is Ok.
Status Count(platform::Connection& db, const char* sql, long& n) {
  std::unique_ptr<platform::Statement> st;
  if (Status s = db.Query(sql, st); !s.ok()) return s;
  // Step returns false both at the end of the rows and on an error; the statement's status tells
  // which, and an end without a row becomes an error of its own.
  if (!st->Step()) return st->status().ok() ? Status::Database("sin respuesta") : st->status();
  const std::string_view text = st->ColumnText(0);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  // The number must use up the whole text: "12x" parses as 12 but stops at the x, and is refused.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    return Status::Database("la cuenta no es un número: \"" + std::string(text) + "\"");
  }
  return Status::Ok();
}

std::string Orders(long n) { return std::to_string(n) + (n == 1 ? " orden" : " órdenes"); }

// Reads a numeric option into out. An absent option leaves out untouched, so the default already
// in it stands. from_chars stores the number before the range is checked, so after a refusal out
// may hold the refused value and the caller must stop.
template <class T>
Status Number(const ParsedOptions& o, const char* name, T lo, T hi, T& out) {
  if (!o.Has(name)) return Status::Ok();
  const std::string text = o.Get(name);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // Refuses an empty text, trailing characters such as "5k", a number too big for T, and one
  // outside lo to hi. from_chars takes no leading space or "+", and no "-" when T is unsigned.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || out < lo ||
      out > hi) {
    return Status::InvalidInput("valor no válido para " + std::string(name) + ": \"" + Shown(text) +
                                "\"");
  }
  return Status::Ok();
}

}  // namespace

std::span<const OptionSpec> InitDbOptionSpecs() { return kInitSpecs; }
std::span<const OptionSpec> DemoDbOptionSpecs() { return kDemoSpecs; }

int InitDbCommand(std::span<const std::string> args) {
  ParsedOptions o;
  if (Status s = ParseOptions(kInitSpecs, args, o); !s.ok())
    return UsageError("init-db", s.message());
  std::unique_ptr<platform::Connection> db;
  if (Status s = Open(o, db); !s.ok()) return Fail(s.message());
  if (Status s = platform::CreateSchema(*db, host::AllTables()); !s.ok()) {
    return Fail(Shown(platform::UrlWithoutPassword(o.Get("--db"))) + ": " + s.message());
  }
  std::printf("esquema creado en %s\n", Shown(platform::UrlWithoutPassword(o.Get("--db"))).c_str());
  return 0;
}

// The options are read and checked before the database is opened, so a bad number leaves it
// untouched. Filling needs the schema with no orders in it, and the steps below bring the database
// to that state or refuse it.
int DemoDbCommand(std::span<const std::string> args) {
  ParsedOptions o;
  demo::DemoOptions options;
  if (Status s = ParseOptions(kDemoSpecs, args, o); !s.ok())
    return UsageError("demo-db", s.message());
  if (Status s = Number<long>(o, "--orders", 0, 100000000, options.orders); !s.ok()) {
    return UsageError("demo-db", s.message());
  }
  // T is spelled out because the 0 and UINT64_MAX arguments need not have the same type. These
  // bounds admit every 64-bit value, so only malformed or overflowing text is refused.
  if (Status s = Number<std::uint64_t>(o, "--seed", 0, UINT64_MAX, options.seed); !s.ok()) {
    return UsageError("demo-db", s.message());
  }
  options.full_texts = o.Has("--full-texts");
  std::unique_ptr<platform::Connection> db;
  if (Status s = Open(o, db); !s.ok()) return Fail(s.message());
  const std::string where = Shown(platform::UrlWithoutPassword(o.Get("--db")));
  long tables = 0;
  if (!platform::CountTables(*db, tables).ok()) {
    return Fail(where + ": no se pudo examinar la base de datos");
  }
  // Three cases follow: no tables, and the schema is created; tables with an empty OCP, and they
  // are filled as they stand; tables with orders, and the run is refused.
  if (tables == 0) {
    if (Status s = platform::CreateSchema(*db, host::AllTables()); !s.ok()) {
      return Fail(where + ": " + s.message());
    }
  } else {
    long orders = 0;
    // A failed count is read as a sign that the tables belong to some other schema, so its own
    // reason is not passed on.
    if (!Count(*db, "SELECT COUNT(*) FROM OCP", orders).ok()) {
      return Fail(where + ": la base de datos tiene tablas pero no el esquema de órdenes");
    }
    if (orders > 0) {
      return Fail(where + ": la base de datos ya tiene " + std::to_string(orders) +
                  " órdenes; los datos de demostración van en una base nueva");
    }
  }

  // The progress callback stores the count and the progress line's function reads it; the atomic
  // lets the two run on different threads.
  std::atomic<long> written{0};
  options.progress = [&written](long n) { written = n; };
  demo::DemoSummary summary;
  // Declared outside the block so that the result outlives the progress line, which is destroyed
  // at the closing brace, before any message or summary is printed.
  Status s;
  {
    const long total = options.orders;
    ProgressLine line([&written, total] {
      return "órdenes generadas: " + std::to_string(written.load()) + " de " +
             std::to_string(total);
    });
    s = demo::FillDemoDatabase(*db, options, &summary);
  }
  if (!s.ok()) return Fail(where + ": " + s.message());
  std::printf("datos de demostración en %s: %s, %ld filas\n", where.c_str(),
              Orders(summary.orders).c_str(), summary.rows);
  std::vector<demo::OrderGroup> groups;
  if (Status s = demo::ReadOrderGroups(*db, groups); !s.ok()) {
    return Fail(where + ": no se pudieron contar las órdenes: " + s.message());
  }
  // Stays 0 when no group belongs to the demo's own company and warehouse, and the closing line
  // then says 0.
  long printable = 0;
  for (const demo::OrderGroup& g : groups) {
    std::printf("  compañía %s, bodega %s: %s, %ld en trámite 1, %ld de ellas con líneas\n",
                Shown(g.company).c_str(), Shown(g.warehouse).c_str(), Orders(g.orders).c_str(),
                g.state_one, g.printable);
    if (g.company == demo::kDemoCompany && g.warehouse == demo::kDemoWarehouse)
      printable = g.printable;
  }
  std::printf(
      "eoc print --company %s --warehouse %s sin --mode imprime las órdenes en trámite 1 que "
      "tienen líneas: %ld\n",
      demo::kDemoCompany, demo::kDemoWarehouse, printable);
  return 0;
}

}  // namespace eoc::app

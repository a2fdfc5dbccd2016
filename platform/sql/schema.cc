// The schema, derived from the table declarations it is given: one table per
// declaration with its columns in field order, one index per key, and the
// settings table VSV.
#include <string>

#include "eoc/host_api/connection.h"
#include "eoc/table_decl.h"

namespace eoc::platform {
namespace {

using host::FieldDecl;
using host::ValueKind;

// Column types per field form: {SQLite, PostgreSQL}. Texts hold size - 1
// characters (the zero byte is the buffer's), fixed texts all of theirs.
struct ColumnType {
  ValueKind kind;
  const char* sqlite;
  const char* postgres;  // "%" stands for the width
};
// clang-format off
constexpr ColumnType kColumnTypes[] = {
    {ValueKind::kText, "TEXT", "VARCHAR(%)"},
    {ValueKind::kFixed, "TEXT", "VARCHAR(%)"},
    {ValueKind::kFloat, "REAL", "DOUBLE PRECISION"},
    {ValueKind::kDate, "TEXT", "DATE"},          // 'YYYY-MM-DD'
    {ValueKind::kTime, "TEXT", "TIME"},          // 'HH:MM:SS.ff'
    {ValueKind::kInteger, "INTEGER", "INTEGER"},
    {ValueKind::kByte, "INTEGER", "SMALLINT"},
};
// clang-format on

// The settings table: key, value, description, type word.
struct SettingsColumn {
  const char* name;
  int width;
};
constexpr SettingsColumn kSettingsColumns[] = {
    {"CLAVE", 60}, {"VALOR", 255}, {"DESCRIPCION", 255}, {"TIPO", 30}};

std::string TypeOf(const FieldDecl& f, Dialect d) {
  for (const ColumnType& t : kColumnTypes) {
    if (t.kind != f.kind) continue;
    std::string type = d == Dialect::kSqlite ? t.sqlite : t.postgres;
    const std::size_t width = f.kind == ValueKind::kText ? f.size - 1 : f.size;
    if (const auto at = type.find('%'); at != std::string::npos) {
      type.replace(at, 1, std::to_string(width));
    }
    return type;
  }
  return "TEXT";
}

std::string SchemaText(std::span<const host::TableDecl* const> tables, Dialect d) {
  std::string sql;
  for (const host::TableDecl* t : tables) {
    sql += "CREATE TABLE " + std::string(t->label) + " (";
    for (std::size_t i = 0; i < t->fields.size(); ++i) {
      if (i) sql += ", ";
      sql += std::string(t->fields[i].name) + " " + TypeOf(t->fields[i], d);
    }
    sql += ");\n";
    for (const host::KeyDecl& k : t->keys) {
      const std::string name(k.name);
      sql += "CREATE INDEX " + name.substr(name.find(':') + 1) + " ON " + t->label + " (";
      for (std::size_t i = 0; i < k.fields.size(); ++i) {
        if (i) sql += ", ";
        sql += t->fields[static_cast<std::size_t>(k.fields[i])].name;
      }
      sql += ");\n";
    }
  }
  sql += "CREATE TABLE VSV (";
  for (const SettingsColumn& c : kSettingsColumns) {
    if (&c != kSettingsColumns) sql += ", ";
    sql += c.name;
    sql += d == Dialect::kSqlite ? " TEXT" : " VARCHAR(" + std::to_string(c.width) + ")";
    if (&c == kSettingsColumns) sql += " NOT NULL UNIQUE";
  }
  sql += ");\n";
  return sql;
}

}  // namespace

Status CountTables(Connection& db, long& count) {
  const char* sql = db.dialect() == Dialect::kSqlite
                        ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"
                        : "SELECT COUNT(*) FROM information_schema.tables "
                          "WHERE table_schema = current_schema()";
  std::unique_ptr<Statement> st;
  if (Status s = db.Query(sql, st); !s.ok()) return s;
  if (!st->Step()) return st->status().ok() ? Status::Database("sin respuesta") : st->status();
  count = std::stol(std::string(st->ColumnText(0)));
  return Status::Ok();
}

Status CreateSchema(Connection& db, std::span<const host::TableDecl* const> tables) {
  long held = 0;
  if (Status s = CountTables(db, held); !s.ok()) {
    return Status::Database("no se pudo examinar la base de datos: " + s.message());
  }
  if (held > 0) {
    return Status::Database("la base de datos ya tiene tablas (" + std::to_string(held) +
                            "); el esquema se crea solo en una base de datos vacía");
  }
  if (Status s = db.Begin(); !s.ok()) return s;
  if (Status s = db.Execute(SchemaText(tables, db.dialect())); !s.ok()) {
    db.Execute("ROLLBACK").IgnoreFailure();  // the refused schema is the failure told
    return Status::Database("no se pudo crear el esquema: " + s.message());
  }
  return db.Commit();
}

}  // namespace eoc::platform

// LEERVSV: named settings kept in the table VSV of the database in use.
#include "eoc01/host/services.h"
#include "platform/dictionary/session.h"
#include "platform/runtime/windows1252.h"

namespace eoc::host {
namespace {

constexpr const char* kRead = "SELECT VALOR FROM VSV WHERE CLAVE = ?";
// Two threads may create the same setting at once; the second insert is a
// no-op.
constexpr const char* kCreate =
    "INSERT INTO VSV (CLAVE, VALOR, DESCRIPCION, TIPO) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (CLAVE) DO NOTHING";

constexpr std::uint8_t kCreateMissing = 1;

}  // namespace

// The omitted texts select nothing here; they are accepted and ignored.
std::string LEERVSV(std::string_view key, std::uint8_t option, std::string_view description,
                    std::string_view type_word, std::string_view default_value, const char*,
                    const char*) {
  using platform::Utf8From1252;
  platform::Connection* db = nullptr;
  if (!platform::Session::Current().Main(db).ok()) return std::string(default_value);

  std::unique_ptr<platform::Statement> read;
  if (!db->Prepare(kRead, read).ok()) return std::string(default_value);
  read->BindText(1, Utf8From1252(key));
  if (read->Step()) {
    bool lossy = false;
    std::string value = platform::Utf8To1252(read->ColumnText(0), lossy);
    if (lossy) platform::Session::Current().ReportReplacedCharacters();
    return value;
  }
  if (!read->status().ok() || option != kCreateMissing) {
    return option == kCreateMissing ? std::string(default_value) : std::string();
  }
  read.reset();

  std::unique_ptr<platform::Statement> create;
  if (db->Prepare(kCreate, create).ok()) {
    create->BindText(1, Utf8From1252(key));
    create->BindText(2, Utf8From1252(default_value));
    create->BindText(3, Utf8From1252(description));
    create->BindText(4, Utf8From1252(type_word));
    create->Step();
  }
  return std::string(default_value);
}

}  // namespace eoc::host

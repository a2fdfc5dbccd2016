// LEERVSV: named settings kept in the table VSV of the database in use.
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "eoc/services.h"
#include "platform/dictionary/session.h"

namespace eoc::host {
namespace {

constexpr const char* kRead = "SELECT VALOR FROM VSV WHERE CLAVE = ?";
// Two threads may create the same setting at once; the second insert is a
// no-op.
constexpr const char* kCreate =
    "INSERT INTO VSV (CLAVE, VALOR, DESCRIPCION, TIPO) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (CLAVE) DO NOTHING";

constexpr std::uint8_t kCreateMissing = 1;

// A setting that cannot be read is not a setting that is missing: the run
// goes on with what it gets for a missing one (the default, or nothing), and
// the failure is told once per setting and run and counted, so the run fails.
std::string Unread(std::string_view key, const platform::Status& why, std::string answer) {
  bool lossy = false;
  platform::Session::Current().ReportReadFailure("el ajuste " + std::string(key),
                                                 platform::Utf8To1252(why.message(), lossy));
  return answer;
}

}  // namespace

// The omitted texts select nothing here; they are accepted and ignored.
std::string LEERVSV(std::string_view key, std::uint8_t option, std::string_view description,
                    std::string_view type_word, std::string_view default_value, const char*,
                    const char*) {
  using platform::Utf8From1252;
  std::string missing = option == kCreateMissing ? std::string(default_value) : std::string();
  platform::Connection* db = nullptr;
  if (platform::Status s = platform::Session::Current().Main(db); !s.ok()) {
    return Unread(key, s, missing);
  }

  platform::Statement* read = nullptr;
  if (platform::Status s = platform::Session::Current().SettingRead(kRead, read); !s.ok()) {
    return Unread(key, s, missing);
  }
  read->BindText(1, Utf8From1252(key));
  if (read->Step()) {
    bool lossy = false;
    std::string value = platform::Utf8To1252(read->ColumnText(0), lossy);
    read->Reset();
    if (lossy) platform::Session::Current().ReportReplacedCharacters();
    return value;
  }
  const platform::Status status = read->status();
  read->Reset();
  if (!status.ok()) return Unread(key, status, missing);
  if (option != kCreateMissing) return missing;

  // Inside the run's snapshot on PostgreSQL a refused insert would end
  // the snapshot: it is undone alone. The setting is kept when the run
  // ends.
  const bool in_snapshot = db->InReadSnapshot();
  platform::Status made =
      in_snapshot ? db->Execute("SAVEPOINT eoc_setting") : platform::Status::Ok();
  std::unique_ptr<platform::Statement> create;
  if (made.ok()) made = db->Prepare(kCreate, create);
  if (made.ok()) {
    create->BindText(1, Utf8From1252(key));
    create->BindText(2, Utf8From1252(default_value));
    create->BindText(3, Utf8From1252(description));
    create->BindText(4, Utf8From1252(type_word));
    if (!create->Step()) made = create->status();
    create.reset();
  }
  if (in_snapshot) {
    db->Execute(made.ok() ? "RELEASE SAVEPOINT eoc_setting" : "ROLLBACK TO SAVEPOINT eoc_setting")
        .IgnoreFailure();
  }
  // The run has its value; the setting is only not kept for the next one.
  if (!made.ok()) {
    bool lossy = false;
    Notice("No se pudo guardar el ajuste " + std::string(key) + ": " +
           platform::Utf8To1252(made.message(), lossy));
  }
  return missing;
}

}  // namespace eoc::host

/*
 * Turns the fault bits gathered while a record was filled into Spanish messages for the thread's
 * session. ReportFillFaults walks the table's fields, bit i standing for field i, and reports an
 * altered value only where the field finds other rows, but an unreadable one in any field. The
 * messages are put together as UTF-8 and go through Local to Windows-1252 just before they are
 * handed over.
 */
#include "platform/dictionary/fill_faults.h"

#include <string>

#include "eoc/host_api/windows1252.h"
#include "platform/dictionary/relations.h"
#include "platform/dictionary/session.h"

namespace eoc::platform {
namespace {

using host::FieldDecl;
using host::TableDecl;
using host::ValueKind;

// The lossy flag is dropped: a message is still given when a shown value has characters that
// Windows-1252 lacks.
std::string Local(std::string_view utf8) {
  bool lossy = false;
  return Utf8To1252(utf8, lossy);
}

// "CNSOCP «OC-1», ITEM_OC «2»": the row's key columns as the database
// holds them, or its place in the result for a table without a key.
std::string RowNamed(const TableDecl& decl, const ColumnMap& map, const Statement& row,
                     long row_number) {
  if (decl.keys.empty()) return "fila " + std::to_string(row_number);
  std::string out;
  // Only the table's first key names the row, its parts in the key's order.
  for (int field : decl.keys.front().fields) {
    const auto i = static_cast<std::size_t>(field);
    if (!out.empty()) out += ", ";
    out +=
        std::string(decl.fields[i].name) + " «" + ShownValue(row.ColumnText(map.column(i))) + "»";
  }
  return out;
}

}  // namespace

void ReportFillFaults(const TableDecl& decl, const ColumnMap& map, const Statement& row,
                      long row_number, const FillFaults& faults) {
  Session& s = Session::Current();
  if (faults.replaced) s.ReportReplacedCharacters();
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    // The masks have 64 bits, so i has to stay below 64 for the shift to be defined.
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::string column = std::string(decl.label) + "." + f.name;
    const std::string_view finds = RowsFoundBy(decl, i);
    if ((faults.altered() & bit) && !finds.empty()) {
      // Taken from the row and not from the filled record, where the value is already altered.
      const std::string_view value = row.ColumnText(map.column(i));
      std::size_t chars = 0;
      // Counts characters and not bytes by passing over UTF-8 continuation bytes (10xxxxxx):
      // "Bogotá" is 7 bytes but counts as 6.
      for (char c : value) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      // A text field gives one byte to its closing zero, so a size of 11 has room for 10
      // characters; the other kinds use their full size.
      const std::size_t room = f.kind == ValueKind::kText ? f.size - 1 : f.size;
      // One reason is told for each column: a cut goes before a zero byte, and characters outside
      // Windows-1252 are what remains when neither bit is set.
      const std::string why =
          faults.cut & bit
              ? "tiene " + std::to_string(chars) + " caracteres y caben " + std::to_string(room)
          : faults.zero & bit ? std::string("tiene un byte cero, que la corta")
                              : std::string("tiene caracteres que no existen en Windows-1252");
      s.ReportUnusableRow(Local("No se puede usar la fila de " + std::string(decl.label) + " (" +
                                RowNamed(decl, map, row, row_number) + "): su columna " + column +
                                ", con la que se buscan filas de " + std::string(finds) + ", " +
                                why + "."));
    }
    // Tested apart from the check above, so one field can lead to both reports.
    if (faults.unreadable & bit) {
      // Dates and times are described as left blank; every other kind is described as a number
      // taken as 0.
      const bool date = f.kind == ValueKind::kDate || f.kind == ValueKind::kTime;
      s.ReportUnreadableValue(column,
                              Local("La columna " + column + " tiene valores que no son " +
                                    (date ? "una fecha u hora válida; se dejan en blanco"
                                          : "un número; se toman como 0") +
                                    " (por ejemplo «" + ShownValue(row.ColumnText(map.column(i))) +
                                    "» en la fila " + RowNamed(decl, map, row, row_number) + ")."));
    }
  }
}

}  // namespace eoc::platform

/*
 * Counts each company and warehouse's orders with one aggregate query and turns the count columns
 * from text into numbers. A failed query, a count that is not a number or an error while stepping
 * ends the read with that status.
 */
#include "tools/demo/contents.h"

#include <charconv>
#include <memory>

namespace eoc::demo {
namespace {

constexpr const char* kGroups =
    "SELECT COMPANIA, BODEGA, COUNT(*),"
    " SUM(CASE WHEN TRAMITE = '1' THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN TRAMITE = '1' AND EXISTS (SELECT 1 FROM OCPI WHERE OCPI.CNSOCP = OCP.CNSOCP)"
    " THEN 1 ELSE 0 END)"
    " FROM OCP GROUP BY COMPANIA, BODEGA ORDER BY COMPANIA, BODEGA";

// The whole text must parse: "12" gives 12, while "12.0" stops at the point and fails, as empty
// text does.
bool ReadCount(std::string_view text, long& n) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

platform::Status ReadOrderGroups(platform::Connection& db, std::vector<OrderGroup>& out) {
  out.clear();
  std::unique_ptr<platform::Statement> st;
  if (platform::Status s = db.Query(kGroups, st); !s.ok()) return s;
  while (st->Step()) {
    OrderGroup g{std::string(st->ColumnText(0)), std::string(st->ColumnText(1))};
    if (!ReadCount(st->ColumnText(2), g.orders) || !ReadCount(st->ColumnText(3), g.state_one) ||
        !ReadCount(st->ColumnText(4), g.printable))
      return platform::Status::Database("las cuentas de órdenes no son números");
    out.push_back(std::move(g));
  }
  // Step() also returns false on an error, so the status decides.
  return st->status();
}

}  // namespace eoc::demo

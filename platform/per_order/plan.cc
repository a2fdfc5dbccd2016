#include "platform/per_order/plan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "eoc/globals.h"
#include "eoc/host_api/connection.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/records.h"

namespace eoc::platform {
namespace {

// The columns whose values tell orders apart, tried in this order: the
// order number first, then the key and the other short columns. A range
// bound holds 20 characters.
constexpr const char* kDistinguishingColumns[] = {
    "NRO_OC",       "CNSOCP",   "IDTERCERO", "F_EMISION",  "ESTADO",
    "DESPACHAR",    "CLASE",    "COMPRADOR", "REFERENCIA", "F_ENTREGA",
    "F_APROBACION", "CONTACTO", "USUARIO",   "ORIGEN",     "ANX2"};
// A range bound holds what GLO:QCL's DESDE and HASTA hold.
constexpr std::size_t kBoundLimit = decltype(host::QclEntry::DESDE)::kCapacity;
constexpr std::size_t kStemLimit = 80;

std::string Literal(std::string_view utf8) {
  std::string out = "'";
  for (char c : utf8) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// "NRO_OC", "ocp.nro_oc" -> "NRO_OC"; empty when not a column of OCP.
std::string OcpColumn(std::string_view column) {
  std::string upper;
  for (char c : column) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.starts_with("OCP.")) upper.erase(0, 4);
  for (const host::FieldDecl& f : host::kOcpDecl.fields) {
    if (upper == f.name) return upper;
  }
  return {};
}

// Whether the module can select `utf8` exactly with a range bound: at most
// 20 characters, no trailing blank (bounds lose theirs), every byte one
// that a literal may hold.
bool UsableBound(std::string_view utf8, std::string& out1252) {
  bool lossy = false;
  out1252 = Utf8To1252(utf8, lossy);
  if (lossy || out1252.size() > kBoundLimit) return false;
  if (!out1252.empty() && out1252.back() == ' ') return false;
  for (char c : out1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0 || IsUndefined1252(b)) return false;
  }
  return true;
}

// A range bound as GLO.QCL holds it (20 characters) and the module sends it
// (without trailing blanks), in UTF-8.
std::string SentBound(const std::string& text1252) {
  return Utf8From1252(host::TrimRight(std::string_view(text1252).substr(0, kBoundLimit)));
}

// Safe names are ASCII.
std::string Lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Text1252(const std::string& utf8) {
  bool lossy = false;
  return Utf8To1252(utf8, lossy);
}

}  // namespace

Status ListOrders(const OrderSelection& r, std::vector<ListedOrder>& out) {
  std::string where = " WHERE OCP.COMPANIA = " + Literal(Utf8From1252(r.company)) +
                      " AND OCP.BODEGA = " + Literal(Utf8From1252(r.warehouse)) +
                      (r.mode == 1 ? " AND OCP.TRAMITE >= '2'" : " AND OCP.TRAMITE = '1'");
  for (const RangeCriterion& c : r.ranges) {
    const std::string column = OcpColumn(c.column);
    if (column.empty()) {
      return Status::InvalidInput("valor no válido para --range: \"" + Utf8From1252(c.column) +
                                  "\" no es una columna de OCP");
    }
    where += " AND OCP." + column + " <= " + Literal(SentBound(c.to)) + " AND OCP." + column +
             " >= " + Literal(SentBound(c.from));
  }
  std::string sql =
      "SELECT CNSOCP, NRO_OC, IDTERCERO, ESTADO,"
      " (SELECT RAZONSOCIAL FROM PRO WHERE PRO.IDTERCERO = OCP.IDTERCERO LIMIT 1),"
      " (SELECT NIT FROM PRO WHERE PRO.IDTERCERO = OCP.IDTERCERO LIMIT 1)";
  for (const char* c : kDistinguishingColumns) sql += std::string(", OCP.") + c;
  sql += " FROM OCP" + where + " ORDER BY OCP.NRO_OC, OCP.CNSOCP";

  std::unique_ptr<Connection> db;
  if (Status s = Connection::Open(r.db_url, db); !s.ok()) return s;
  std::unique_ptr<Statement> st;
  if (Status s = db->Query(sql, st); !s.ok()) return s;
  out.clear();
  constexpr int kFirstValue = 6;
  while (st->Step()) {
    ListedOrder o;
    o.key = st->ColumnText(0);
    o.number = st->ColumnText(1);
    o.supplier = st->ColumnText(2);
    o.status = st->ColumnText(3);
    o.supplier_name = st->ColumnText(4);
    o.supplier_nit = st->ColumnText(5);
    for (int i = 0; i < static_cast<int>(std::size(kDistinguishingColumns)); ++i) {
      const bool null = st->IsNull(kFirstValue + i);
      std::string bound;
      const std::string value(st->ColumnText(kFirstValue + i));
      o.usable.push_back(!null && UsableBound(value, bound));
      o.values.push_back(value);
    }
    out.push_back(std::move(o));
  }
  if (!st->status().ok()) return st->status();
  // The database's text order may not be byte order; the documents' order is.
  std::stable_sort(out.begin(), out.end(), [](const ListedOrder& a, const ListedOrder& b) {
    return a.number != b.number ? a.number < b.number : a.key < b.key;
  });
  return Status::Ok();
}

std::vector<PlannedDocument> PlanDocuments(const std::vector<ListedOrder>& orders) {
  const int n = static_cast<int>(orders.size());
  const std::size_t columns = std::size(kDistinguishingColumns);
  // Orders by value, per column, built when first needed.
  std::vector<std::unordered_map<std::string, std::vector<int>>> by_value(columns);
  std::vector<bool> indexed(columns, false);
  auto same = [&](std::size_t c, const std::string& v) -> const std::vector<int>& {
    if (!indexed[c]) {
      for (int j = 0; j < n; ++j) {
        if (orders[j].usable[c]) by_value[c][orders[j].values[c]].push_back(j);
      }
      indexed[c] = true;
    }
    return by_value[c][v];
  };

  std::vector<PlannedDocument> docs;
  std::map<std::vector<int>, int> doc_of_set;
  for (int i = 0; i < n; ++i) {
    const ListedOrder& o = orders[i];
    PlannedDocument d;
    std::vector<int> matching;
    bool first = true;
    for (std::size_t c = 0; c < columns && (first || matching.size() > 1); ++c) {
      if (!o.usable[c]) continue;
      const std::vector<int>& with_value = same(c, o.values[c]);
      std::vector<int> narrowed;
      if (first) {
        narrowed = with_value;
      } else {
        std::set_intersection(matching.begin(), matching.end(), with_value.begin(),
                              with_value.end(), std::back_inserter(narrowed));
      }
      if (!first && narrowed.size() == matching.size()) continue;  // tells none apart
      const std::string column = std::string("OCP.") + kDistinguishingColumns[c];
      const std::string bound = Text1252(o.values[c]);
      d.criteria.push_back({column, bound, bound});
      matching = std::move(narrowed);
      first = false;
    }
    if (first) {
      d.orders = {i};
      d.problem = "ninguna columna de la orden cabe en un criterio de rango (20 caracteres)";
      docs.push_back(std::move(d));
      continue;
    }
    if (doc_of_set.count(matching)) continue;  // already planned with an order before it
    doc_of_set[matching] = static_cast<int>(docs.size());
    d.orders = matching;
    docs.push_back(std::move(d));
  }

  // Names are told apart as a file system that ignores case would; the
  // manifests' names are never a document's.
  std::set<std::string> taken = {kManifestJson, kManifestCsv};
  for (PlannedDocument& d : docs) {
    const std::string base = FileSafeName(orders[d.orders.front()].number);
    std::string stem = base;
    for (int k = 2; taken.count(Lowercase(stem)); ++k) stem = base + "-" + std::to_string(k);
    taken.insert(Lowercase(stem));
    d.file_stem = stem;
  }
  return docs;
}

std::string FileSafeName(const std::string& number) {
  std::string out;
  for (char c : number) {
    const bool keep =
        std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    out += keep && static_cast<unsigned char>(c) < 0x80 ? c : '_';
  }
  if (out.size() > kStemLimit) out.resize(kStemLimit);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
  // Not hidden, and never taken for an option by a program given the name.
  if (out.empty() || out.front() == '.' || out.front() == '-') out.insert(out.begin(), '_');
  if (out.size() > kStemLimit) out.resize(kStemLimit);
  return out;
}

std::string DocumentNumbers(const PlannedDocument& d, const std::vector<ListedOrder>& orders) {
  std::string out;
  for (int i : d.orders) out += (out.empty() ? "" : ", ") + orders[i].number;
  return out;
}

}  // namespace eoc::platform

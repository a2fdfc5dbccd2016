/*
 * Rewrites a statement's text in place so that its ORDER BY also names the table's key columns it
 * lacks. The text is cut into words, one pass finds the clauses, and a chain of checks returns at
 * the first thing that does not fit a plain one-table statement. Only then are the sort columns
 * compared, without regard to case, with the first key of the table's declaration. The text is not
 * touched until the columns to add are known, so a return on the way leaves it exactly as it came.
 */
#include "platform/sql/key_order.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "eoc/records.h"

namespace eoc::platform {
namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The words of a shape: names (with their dots) and single other characters;
// blanks only separate.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    if (IsNameChar(text[i])) {
      while (end < text.size() && (IsNameChar(text[end]) || text[end] == '.')) ++end;
    }
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// A number passes too, as digits are name characters; the sort list has to refuse a position such
// as 1 by itself.
bool IsName(std::string_view w) { return !w.empty() && IsNameChar(w.front()); }

std::string_view ColumnOf(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

void AppendKeyOrder(std::string& shape, std::span<const host::TableDecl* const> tables) {
  // A quoted name may hold anything: such texts are left alone.
  if (shape.find('"') != std::string::npos) return;
  // These views, and those taken from them below, point into shape, so the addition is gathered in
  // a text of its own and shape is edited last.
  const std::vector<std::string_view> w = Words(shape);
  // SELECT ... FROM TABLE [WHERE ...] ORDER BY col [ASC|DESC], ...
  std::size_t from = 0, order = 0, selects = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (SameWord(w[i], "SELECT")) ++selects;
    // Sorting by more columns would change what these give, or be refused.
    if (SameWord(w[i], "DISTINCT") || SameWord(w[i], "GROUP") || SameWord(w[i], "HAVING")) return;
    if (SameWord(w[i], "FROM") && from == 0) from = i;
    if (SameWord(w[i], "ORDER") && i + 1 < w.size() && SameWord(w[i + 1], "BY")) order = i;
  }
  // In SELECT * FROM OCPI ORDER BY CNSOCP, from is 2 and order is 4, the least it may be; 0 stands
  // for not found.
  if (selects != 1 || from == 0 || order == 0 || order < from + 2 || !IsName(w[from + 1])) return;
  const std::size_t after_table = from + 2;
  // A comma, JOIN or an alias after the table name ends it here.
  if (after_table != order && !SameWord(w[after_table], "WHERE")) return;
  const std::string_view table = w[from + 1];
  std::vector<std::string_view> sorted;
  bool expect_name = true;
  for (std::size_t i = order + 2; i < w.size(); ++i) {
    if (expect_name) {
      if (!IsName(w[i]) || std::isdigit(static_cast<unsigned char>(w[i].front()))) return;
      sorted.push_back(ColumnOf(w[i]));
      expect_name = false;
    } else if (w[i] == ",") {
      expect_name = true;
    } else if (!SameWord(w[i], "ASC") && !SameWord(w[i], "DESC")) {
      return;  // LIMIT, NULLS FIRST, an expression: left as it is
    }
  }
  if (expect_name) return;
  const auto decl = std::find_if(tables.begin(), tables.end(), [&](const host::TableDecl* t) {
    return SameWord(t->label, table);
  });
  if (decl == tables.end() || (*decl)->keys.empty()) return;
  std::string more;
  // With the key CNSOCP, ITEM_OC and a sort by CNSOCP, only ITEM_OC is added.
  for (const int f : (*decl)->keys.front().fields) {
    const std::string_view column = (*decl)->fields[static_cast<std::size_t>(f)].name;
    if (std::any_of(sorted.begin(), sorted.end(),
                    [&](std::string_view s) { return SameWord(s, column); }))
      continue;
    more += ", ";
    more += table;
    more += '.';
    more += column;
  }
  if (more.empty()) return;
  while (!shape.empty() && std::isspace(static_cast<unsigned char>(shape.back()))) shape.pop_back();
  shape += more;
}

void AppendKeyOrder(std::string& shape) { AppendKeyOrder(shape, host::AllTables()); }

}  // namespace eoc::platform

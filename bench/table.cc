/*
 * Formats figures and prints aligned text tables to stdout. PrintTable goes over the rows twice,
 * first for the widest cell of each column, then to pad and print; the first row serves as the
 * header.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace eoc::bench {

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

void PrintTable(const std::string& title, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    // Rows may differ in length: the longest sets the column count, and a shorter one simply ends
    // early.
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::printf("\n%s\n", title.c_str());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string line = "|";
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      line += " " + rows[r][i] + std::string(width[i] - rows[r][i].size(), ' ') + " |";
    }
    std::printf("%s\n", line.c_str());
    if (r == 0) {
      std::string rule = "|";
      // Two more dashes for the blanks around a cell: width 5 gives seven.
      for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
      std::printf("%s\n", rule.c_str());
    }
  }
  std::fflush(stdout);
}

}  // namespace eoc::bench

// What a print run leaves, told after EOC01 returns: as lines for the user
// ("Órdenes reportadas: 12"), or as one JSON object for scripts. Both come
// from one list of summary lines, so a new fact is one more line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace eoc::app {

// What the host program saw of the run besides the globals.
struct RunFacts {
  bool preview_asked = false;
  bool preview_print = false;            // the preview's answer
  bool print_skipped_by_option = false;  // --preview skip
  std::string refusal;                   // a selection the run refused (UTF-8)
};

// One fact of the summary. `key` names it in JSON; `label` is the user's
// wording. A value is a number, a text or a list of texts.
struct SummaryLine {
  enum class Kind { kNumber, kText, kList, kFlag };
  const char* key;
  const char* label;
  Kind kind = Kind::kText;
  long number = 0;
  std::string text;
  std::vector<std::string> list;
  bool flag = false;
};

std::vector<SummaryLine> RunSummary(const RunFacts& facts);

void WriteSummaryText(std::FILE* out, const std::vector<SummaryLine>& lines);
void WriteSummaryJson(std::FILE* out, const std::vector<SummaryLine>& lines);

}  // namespace eoc::app

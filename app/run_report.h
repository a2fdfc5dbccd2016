// What a print run leaves, told after EOC01 returns: as lines for the user
// ("Órdenes reportadas: 12"), or as one JSON object for scripts. Both come
// from one list of summary lines, so a new fact is one more line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/print_request.h"
#include "eoc/host_api/run_result.h"
#include "eoc/status.h"

namespace eoc::app {

// The selected orders with lines that a run did not print: how many, of how
// many, and the first keys (UTF-8) in the order of the listing.
struct MissingOrders {
  bool looked = false;  // looked for: the run fell short
  long selected = 0;
  long count = 0;
  std::vector<std::string> first;
};

// How many keys the summary names.
constexpr std::size_t kMissingNamed = 10;

// Lists the orders `r` selects, as the run did, after the run, and compares
// them with those whose printing started in `run`.
platform::Status FindMissingOrders(const PrintRequest& r, const RunResult& run, MissingOrders& out);

// What the host program saw of the run besides the globals.
struct RunFacts {
  bool preview_asked = false;
  bool preview_print = false;            // the preview's answer
  bool print_skipped_by_option = false;  // --preview skip
  std::string refusal;                   // a selection the run refused (UTF-8)
  MissingOrders missing;
  RunResult run;           // the run's own counts
  bool cancelled = false;  // by the user, in the progress window
  // Stop prompts answered without asking after "go on with all", and the
  // first of their texts (UTF-8).
  long unasked = 0;
  std::vector<std::string> unasked_first;
};

// One fact of the summary. `key` names it in JSON; `label` is the user's
// wording. A value is a number, a text, a list of texts, a flag, or a count
// with the first of what it counts (`number` of `total`, the first in
// `list`; in words in `text`; kCount without a total).
struct SummaryLine {
  enum class Kind { kNumber, kText, kList, kFlag, kSample, kCount };
  const char* key;
  const char* label;
  Kind kind = Kind::kText;
  long number = 0;
  std::string text;
  TextList list;
  bool flag = false;
  long total = 0;
};

std::vector<SummaryLine> RunSummary(const RunFacts& facts);

void WriteSummaryText(std::FILE* out, const std::vector<SummaryLine>& lines);
void WriteSummaryJson(std::FILE* out, const std::vector<SummaryLine>& lines);

}  // namespace eoc::app

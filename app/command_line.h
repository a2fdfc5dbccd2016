// Reading the options of a command from a table: each option is a flag or
// takes one value, and may be repeatable. Unknown options, missing values
// and repeated single options are refused with a one-line reason.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/status.h"

namespace eoc::app {

struct OptionSpec {
  std::string_view name;  // "--db"
  const char* value;      // name of the value in the help ("URL"); nullptr for a flag
  bool repeatable;
  const char* help;
};

class ParsedOptions {
 public:
  bool Has(std::string_view name) const { return values_.count(std::string(name)) > 0; }
  // The value of a single option, or `fallback` when absent.
  std::string Get(std::string_view name, std::string_view fallback = "") const;
  const std::vector<std::string>& All(std::string_view name) const;
  void Add(std::string_view name, std::string value) {
    values_[std::string(name)].push_back(std::move(value));
  }

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

platform::Status ParseOptions(std::span<const OptionSpec> specs, std::span<const std::string> args,
                              ParsedOptions& out);

// Characters of a UTF-8 text, as a terminal shows them.
std::size_t CharacterCount(std::string_view utf8);

// The options as help lines, one per option, their texts in one column.
std::string OptionsHelp(std::span<const OptionSpec> specs);

}  // namespace eoc::app

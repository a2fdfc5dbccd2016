// Reading the options of a command from a table: each option is a flag or
// takes one value, and may be repeatable. Unknown options, missing values
// and repeated single options are refused with a one-line reason. And how a
// message echoes what was given.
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
  // Every value given, of every option.
  std::vector<std::string> Values() const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

platform::Status ParseOptions(std::span<const OptionSpec> specs, std::span<const std::string> args,
                              ParsedOptions& out);

// The characters of an echoed value past which it is cut.
constexpr std::size_t kShownLimit = 200;

// A value from the command line (or a name made of one) as a message echoes
// it: control characters and bytes that are not UTF-8 written \xNN, as
// values from the database are, and cut past kShownLimit characters with
// its full length said. Every message that echoes such a value uses it.
std::string Shown(std::string_view value);

// `message`, made elsewhere (the platform, the database's driver), with
// every copy of each of `values` in it echoed as Shown echoes it.
std::string ShownIn(std::string message, std::span<const std::string> values);

// A whole line for the terminal: control characters and bytes that are not
// UTF-8 written \xNN, nothing cut.
std::string Printable(std::string_view line);

// What a message may echo of the options given: every value, and of a
// "sqlite:PATH" database its PATH, which the driver's messages name.
std::vector<std::string> GivenNames(const ParsedOptions& options);

// True when `text` holds a control character (below 0x20, or 0x7F).
bool HasControlCharacter(std::string_view text);

// Characters of a UTF-8 text, as a terminal shows them.
std::size_t CharacterCount(std::string_view utf8);

// The options as help lines, one per option, their texts in one column.
std::string OptionsHelp(std::span<const OptionSpec> specs);

}  // namespace eoc::app

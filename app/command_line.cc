/*
 * Matches a command's arguments against a table of option specs and prints that same table as
 * help, so both follow one list. ParseOptions stores what it accepts in a ParsedOptions, keyed by
 * the spec's name, and stops at the first argument it refuses, leaving earlier values in place.
 * Commands then read the values through Get and All.
 */
#include "app/command_line.h"

namespace eoc::app {

using platform::Status;

// For a repeated option this gives the last value. back() needs a non-empty list, which holds
// because Add creates an entry together with its first value.
std::string ParsedOptions::Get(std::string_view name, std::string_view fallback) const {
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string(fallback) : it->second.back();
}

const std::vector<std::string>& ParsedOptions::All(std::string_view name) const {
  // Static, so the returned reference stays valid after the call for an absent option.
  static const std::vector<std::string> kNone;
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? kNone : it->second;
}

Status ParseOptions(std::span<const OptionSpec> specs, std::span<const std::string> args,
                    ParsedOptions& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::string inline_value;
    bool has_inline = false;
    // The split is at the first '=', so the value may hold more of them: "--db=a=b" gives "--db"
    // and "a=b".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = std::string(arg.substr(eq + 1));
      has_inline = true;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs) {
      if (s.name == name) spec = &s;
    }
    if (!spec)
      return Status::InvalidInput("opción desconocida: " + std::string(arg) + " (vea --help)");
    if (out.Has(spec->name) && !spec->repeatable) {
      return Status::InvalidInput("la opción " + std::string(spec->name) +
                                  " se dio más de una vez");
    }
    if (!spec->value) {
      if (has_inline)
        return Status::InvalidInput("la opción " + std::string(name) + " no lleva valor");
      out.Add(spec->name, "1");
      continue;
    }
    if (has_inline) {
      out.Add(spec->name, std::move(inline_value));
    } else if (i + 1 < args.size()) {
      // The next argument is taken whole, even if it begins with "--", and ++i keeps the loop from
      // reading it as an option.
      out.Add(spec->name, args[++i]);
    } else {
      return Status::InvalidInput("falta el valor de " + std::string(name) + " (" + spec->value +
                                  ")");
    }
  }
  return Status::Ok();
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "ñ" is two bytes and adds
  // 1.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string OptionsHelp(std::span<const OptionSpec> specs) {
  constexpr std::size_t kColumn = 34;
  std::string out;
  for (const OptionSpec& s : specs) {
    std::string left = "  " + std::string(s.name);
    if (s.value) left += std::string(" ") + s.value;
    // Columns line up on a terminal, which shows characters, not bytes.
    const std::size_t shown = CharacterCount(left);
    // A left part of 34 characters or more leaves no gap, so its text moves to the next line, at
    // the same column.
    if (shown < kColumn)
      left.append(kColumn - shown, ' ');
    else
      left += "\n" + std::string(kColumn, ' ');
    out += left + s.help + (s.repeatable ? " (repetible)" : "") + "\n";
  }
  return out;
}

}  // namespace eoc::app

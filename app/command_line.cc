/*
 * Turns a command's arguments into a ParsedOptions, guided by a table of OptionSpec, and prepares
 * text for echoing in messages. ParseOptions walks the arguments once and stores what it accepts
 * through Add; Has, Get, All and Values then read the same map. On a refusal it stops at once, so
 * the output keeps the options accepted before it. GivenNames gathers the given values that
 * ShownIn then looks for in messages made elsewhere.
 */
#include "app/command_line.h"

#include <algorithm>

#include "eoc/host_api/shown_value.h"

namespace eoc::app {

using platform::Status;

// The last value wins when there are several. back() is valid because Add creates an entry and
// pushes its value in one step, so no stored vector is empty.
std::string ParsedOptions::Get(std::string_view name, std::string_view fallback) const {
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string(fallback) : it->second.back();
}

// Returns a reference, so the empty answer is a static object; a found one lives only as long as
// these options.
const std::vector<std::string>& ParsedOptions::All(std::string_view name) const {
  static const std::vector<std::string> kNone;
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? kNone : it->second;
}

std::vector<std::string> ParsedOptions::Values() const {
  std::vector<std::string> all;
  for (const auto& [name, values] : values_) all.insert(all.end(), values.begin(), values.end());
  return all;
}

std::string Shown(std::string_view value) { return platform::ShownValue(value, kShownLimit); }

std::string ShownIn(std::string message, std::span<const std::string> values) {
  // Longest first: a value that holds another is replaced whole.
  std::vector<const std::string*> order;
  for (const std::string& v : values) order.push_back(&v);
  std::stable_sort(order.begin(), order.end(), [](const std::string* a, const std::string* b) {
    return a->size() > b->size();
  });
  for (const std::string* v : order) {
    const std::string shown = Shown(*v);
    // An empty value would match at every position, and a value that Shown leaves unchanged needs
    // no replacing.
    if (v->empty() || shown == *v) continue;
    // The search resumes after the inserted text, so an echo that contains its own value is not
    // replaced again.
    for (std::size_t at = message.find(*v); at != std::string::npos;
         at = message.find(*v, at + shown.size())) {
      message.replace(at, v->size(), shown);
    }
  }
  return message;
}

std::vector<std::string> GivenNames(const ParsedOptions& options) {
  std::vector<std::string> names = options.Values();
  constexpr std::string_view kSqlite = "sqlite:";
  for (const std::string& db : options.All("--db")) {
    if (db.starts_with(kSqlite)) names.push_back(db.substr(kSqlite.size()));
  }
  return names;
}

std::string Printable(std::string_view line) {
  return platform::ShownValue(line, std::string_view::npos);
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test below
    // 0x20.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

Status ParseOptions(std::span<const OptionSpec> specs, std::span<const std::string> args,
                    ParsedOptions& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::string inline_value;
    bool has_inline = false;
    // Splits at the first "=", so "--db=a=b" gives the name "--db" and the value "a=b". has_inline
    // tells "--db=", an empty value, from "--db", whose value comes next.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = std::string(arg.substr(eq + 1));
      has_inline = true;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs) {
      if (s.name == name) spec = &s;
    }
    if (!spec) return Status::InvalidInput("opción desconocida: " + Shown(arg) + " (vea --help)");
    if (out.Has(spec->name) && !spec->repeatable) {
      return Status::InvalidInput("la opción " + std::string(spec->name) +
                                  " se dio más de una vez");
    }
    if (!spec->value) {
      if (has_inline) return Status::InvalidInput("la opción " + Shown(name) + " no lleva valor");
      out.Add(spec->name, "1");
      continue;
    }
    if (has_inline) {
      out.Add(spec->name, std::move(inline_value));
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, so "-1" or "--x" can be a value.
      out.Add(spec->name, args[++i]);
    } else {
      return Status::InvalidInput("falta el valor de " + Shown(name) + " (" + spec->value + ")");
    }
  }
  return Status::Ok();
}

// Counts the bytes that are not UTF-8 continuations (10xxxxxx): "ñ" is C3 B1, and only C3 counts.
std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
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
    // "  --db URL" has 10 characters and gets 24 spaces; a left part of 34 or more sends the text
    // to the next line.
    if (shown < kColumn)
      left.append(kColumn - shown, ' ');
    else
      left += "\n" + std::string(kColumn, ' ');
    out += left + s.help + (s.repeatable ? " (repetible)" : "") + "\n";
  }
  return out;
}

}  // namespace eoc::app

/*
 * Rebuilds a PostgreSQL URL without its password and masks password text in messages. Both entry
 * points end in Masked, which replaces the texts that Secrets collects from the same URL. Secrets
 * searches the raw URL and also asks libpq, so a URL that libpq rejects can still yield texts to
 * mask. Nothing is kept between calls.
 */
#include "platform/sql/url_parts.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace eoc::platform {
namespace {

constexpr std::string_view kMask = "***";
// Where a misread URL may split a password into the parts it quotes.
constexpr std::string_view kDelimiters = "@/:?#&=[], ";

struct Parsed {
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options{nullptr, PQconninfoFree};
  bool ok() const { return options != nullptr; }
  std::string Get(std::string_view keyword) const {
    // libpq ends the array with an entry whose keyword is null. An option the URL does not set has
    // a null val, so it reads as empty here, like an absent one.
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
      if (keyword == o->keyword && o->val) return o->val;
    return "";
  }
};

Parsed Parse(std::string_view url) {
  Parsed p;
  char* error = nullptr;
  // The copy gives libpq the terminating zero that a string_view need not have. libpq allocates
  // the error text, which has to go back through PQfreemem.
  p.options.reset(PQconninfoParse(std::string(url).c_str(), &error));
  if (error) PQfreemem(error);
  return p;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; a bad one is kept as written.
std::string Decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

void AddSecret(std::string_view secret, std::vector<std::string>& out) {
  if (secret.empty()) return;
  for (const std::string& form : {std::string(secret), Decoded(secret)}) {
    out.push_back(form);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= form.size(); ++i) {
      if (i < form.size() && kDelimiters.find(form[i]) == std::string_view::npos) continue;
      // Pieces of one character are dropped, since masking a single letter would riddle the
      // message. The whole form is already in the list: "p@ss" adds itself and "ss", but not "p".
      if (i - start >= 2 && i - start < form.size()) out.push_back(form.substr(start, i - start));
      start = i + 1;
    }
  }
}

// The texts derived from the password; `whole_url` adds the URL itself.
std::vector<std::string> Secrets(std::string_view url, bool whole_url) {
  std::vector<std::string> secrets;
  if (whole_url) secrets.emplace_back(url);
  const std::size_t scheme = url.find("://");
  const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::string_view rest = url.substr(from, url.find('?', from) - from);
  // The last '@' ends the user part, so an unescaped '@' stays in the password: "u:p@ss@h/db"
  // gives "p@ss".
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view user_part = rest.substr(0, at);
    if (const std::size_t colon = user_part.find(':'); colon != std::string_view::npos) {
      AddSecret(user_part.substr(colon + 1), secrets);
    }
  }
  for (std::size_t p = url.find("password="); p != std::string_view::npos;
       p = url.find("password=", p + 1)) {
    const std::size_t value = p + 9;
    // With no '&' or blank after it the value runs to the end of the URL, because substr clamps
    // the huge length that npos gives.
    AddSecret(url.substr(value, url.find_first_of("& ", value) - value), secrets);
  }
  if (const Parsed parsed = Parse(url); parsed.ok()) AddSecret(parsed.Get("password"), secrets);
  // Longest first, so a piece never leaves the rest of a longer secret.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
  return secrets;
}

std::string Masked(std::string_view text, std::string_view url, bool whole_url) {
  std::string out(text);
  for (const std::string& secret : Secrets(url, whole_url)) {
    for (std::size_t p = out.find(secret); p != std::string::npos;
         p = out.find(secret, p + kMask.size()))
      out.replace(p, secret.size(), kMask);
  }
  return out;
}

}  // namespace

std::string PostgresUrlForMessages(std::string_view url) {
  const Parsed p = Parse(url);
  if (!p.ok()) return "postgresql://(URL que libpq no puede leer)";
  std::string host = p.Get("host");
  // An IPv6 address holds colons, so it needs brackets to keep the port apart: "::1" becomes
  // "[::1]".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string out = "postgresql://";
  if (const std::string user = p.Get("user"); !user.empty()) out += user + "@";
  out += host;
  if (const std::string port = p.Get("port"); !port.empty()) out += ":" + port;
  if (const std::string db = p.Get("dbname"); !db.empty()) out += "/" + db;
  // The rebuilt text can equal a URL that had no password, so the URL itself is not masked here;
  // otherwise the whole result would become "***".
  return Masked(out, url, /*whole_url=*/false);
}

std::string MaskUrlSecrets(std::string_view text, std::string_view url) {
  return Masked(text, url, /*whole_url=*/true);
}

}  // namespace eoc::platform

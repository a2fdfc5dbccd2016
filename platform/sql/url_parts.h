// A PostgreSQL URL as libpq itself reads it, for messages that never hold
// its password: a URL shown to the user is rebuilt from libpq's parts
// without the password, and a libpq message, which may quote the URL or a
// part of it (a bad escape, a host it could not resolve), is masked.
#pragma once

#include <string>
#include <string_view>

namespace eoc::platform {

// "postgresql://user@host:port/dbname" from the parts libpq reads in `url`
// (those it names), or a neutral text when libpq cannot read it at all.
std::string PostgresUrlForMessages(std::string_view url);

// `text` with every text that may be secret replaced by "***": the whole
// URL, the password as libpq reads it, and what a misreading could take for
// other parts (the user part up to the last '@', "password=" values, each
// with its percent escapes decoded and in the pieces between delimiters).
std::string MaskUrlSecrets(std::string_view text, std::string_view url);

}  // namespace eoc::platform

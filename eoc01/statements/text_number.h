// Texts of the database and the settings read as numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace eoc01 {

// A text taken as a number: leading blanks, an optional sign, digits and an
// optional decimal part; anything else ends the number, and a text without
// digits is 0.
double TextAsNumber(std::string_view text);
std::int32_t TextAsInt32(std::string_view text);

}  // namespace eoc01

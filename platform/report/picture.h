// Pictures: how a value becomes the text a report control prints.
//
//   "sN"           text cut to N characters (trailing blanks are not printed)
//   "nW.D"         number in W positions, D decimals, right-aligned, "." decimal
//                  point, "," between groups of thousands
//   "nW.Db"        the same, but nothing at all when the number prints as 0
//   "n-W.Db"       a leading minus when negative, nothing when 0
//   "n0W"          W digits with leading zeros, no separators; a number needing
//                  more digits keeps them all (file numbers: 7 -> "007", 1000 -> "1000")
//   "d6." "d6/"    a day number as dd.mm.yyyy (the character after 6 separates)
//   "t4." "t1:"    a time value as hh.mm.ss (t4) or hh.mm (t1)
//   "p...p"        a pattern between the two p: '#' a digit that always prints,
//                  '<' a digit printed as a blank while it is a leading zero,
//                  any other character printed as written
//
// Overflow and odd values: a number that needs more positions than its
// picture has prints as '#' in every position, never as a wrong number. A
// negative number prints with a leading minus whether or not the picture has
// one, as long as it fits. A date or time of 0 ("none") prints nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eoc::platform {

// A picture read once, formatted many times.
struct Picture {
  enum class Kind : std::uint8_t { kNone, kText, kNumber, kDate, kTime, kPattern };
  Kind kind = Kind::kNone;
  int width = 0;  // kText: characters; kNumber: positions
  int decimals = 0;
  bool blank_zero = false;
  bool zero_fill = false;
  bool with_seconds = true;  // kTime
  char separator = '.';      // kDate, kTime
  std::string pattern;       // kPattern: the text between the two p
};

// Reads `text` into `picture`; false (and kind kNone) when it is no picture
// this formatter knows.
bool ParsePicture(std::string_view text, Picture& picture);

// Formats into `out` (replacing its content; its capacity is reused).
// Numbers through a text picture print in their shortest form; a text through
// a number picture is read as a number first.
void FormatNumber(const Picture& picture, double value, std::string& out);
void FormatText(const Picture& picture, std::string_view value, std::string& out);

// One-off formatting for the module and the tools: "n03" of 7 is "007".
std::string FormatPicture(std::string_view picture, double value);
std::string FormatPicture(std::string_view picture, std::string_view text);

}  // namespace eoc::platform

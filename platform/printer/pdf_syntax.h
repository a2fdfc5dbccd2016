// The pieces of PDF syntax every part of the writer appends: numbers as
// short as they can be, text strings, dates, and the codes of a text.
#pragma once

#include <array>
#include <ctime>
#include <initializer_list>
#include <string>

namespace eoc::platform {

// At most two decimals, without trailing zeros ("12.5", "0", "-3").
void AppendNumber(std::string& out, double v);
void AppendInt(std::string& out, long v);
// Each followed by a blank.
void AppendNumbers(std::string& out, std::initializer_list<double> values);
// " N 0 R".
void AppendReference(std::string& out, long object);

// A PDF text string of a UTF-8 text: literal when plain ASCII, otherwise
// UTF-16BE.
std::string TextString(const std::string& utf8);

// A time in UTC: "D:20261224024000Z" and "2026-12-24T02:40:00Z".
std::string PdfDate(std::time_t t);
std::string XmpDate(std::time_t t);

// The four hexadecimal digits of each code (a Windows-1252 byte).
const std::array<std::array<char, 4>, 256>& CodeHex();

}  // namespace eoc::platform

// Copies of an archival PDF with one PDF/A-1b rule broken, made with qpdf,
// for the checker's own test. Built as C++17: qpdf's headers do not compile
// under Clang in C++20 (a vector of an incomplete type in JSON.hh), so no
// qpdf type appears here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eoc::test {

struct PdfaBreak {
  const char* name;
  const char* told;  // a part of the line the checker writes for it
};

// Every break, in the order WriteBroken numbers them.
const std::vector<PdfaBreak>& PdfaBreaks();

// Writes `in` with break `index` into `out` (streams as they are); false,
// with qpdf's words in `error`, when it could not.
bool WriteBroken(const std::string& in, std::size_t index, const std::string& out,
                 std::string& error);

// Writes `in` encrypted (AES-256, an empty user password) into `out`.
bool WriteEncrypted(const std::string& in, const std::string& out, std::string& error);

}  // namespace eoc::test

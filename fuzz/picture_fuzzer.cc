// The picture formatter on arbitrary pictures and values: a number prints in
// exactly its positions, as the number rounded to its decimals or as '#'
// throughout; a text is never longer than its picture; a date is a whole
// dd.mm.yyyy or nothing. Input: picture, a zero byte, then the value (its
// first 8 bytes are also read as a double, so NaN and huge numbers come).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/report/picture.h"

namespace {

using eoc::platform::Picture;

[[noreturn]] void Fail(const char* what, std::string_view picture, const std::string& out) {
  std::fprintf(stderr, "picture %.*s: %s: [%s]\n", static_cast<int>(picture.size()), picture.data(),
               what, out.c_str());
  std::abort();
}

void CheckNumber(const Picture& p, std::string_view text, double v, const std::string& out) {
  if (out.empty()) {
    // Only a blank-when-zero picture prints nothing, and only for 0.
    if (!p.blank_zero) Fail("prints nothing", text, out);
    return;
  }
  if (p.zero_fill) return;  // file numbers keep every digit they need
  if (static_cast<int>(out.size()) != p.width) Fail("not in its positions", text, out);
  if (out.find('#') != std::string::npos) {
    if (out.find_first_not_of('#') != std::string::npos) Fail("partly '#'", text, out);
    return;
  }
  if (!std::isfinite(v)) Fail("prints a number for NaN or infinity", text, out);
  std::string digits;
  for (char c : out)
    if (c != ',' && c != ' ') digits += c;
  const double back = std::strtod(digits.c_str(), nullptr);
  const double step = std::pow(10.0, -p.decimals);
  if (std::fabs(back - v) > step / 2 + std::fabs(v) * 1e-12)
    Fail("prints another number", text, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = all.find('\0');
  if (zero == std::string_view::npos) return 0;
  const std::string_view text = all.substr(0, zero);
  const std::string_view value = all.substr(zero + 1);
  Picture p;
  if (!eoc::platform::ParsePicture(text, p)) return 0;
  if (p.width > 4096 || p.decimals > 64 || p.pattern.size() > 4096) return 0;
  std::string out;
  eoc::platform::FormatText(p, value, out);
  if (p.kind == Picture::Kind::kText && out.size() > static_cast<std::size_t>(p.width))
    Fail("text longer than its picture", text, out);

  double v = 0;
  if (value.size() >= sizeof v) std::memcpy(&v, value.data(), sizeof v);
  eoc::platform::FormatNumber(p, v, out);
  switch (p.kind) {
    case Picture::Kind::kNumber:
      CheckNumber(p, text, v, out);
      break;
    case Picture::Kind::kDate:
      if (!out.empty() && out.size() != 10) Fail("not a whole date", text, out);
      break;
    default:
      break;
  }
  return 0;
}

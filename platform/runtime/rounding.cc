// Decimal rounding of binary doubles.
//
// A double such as 2.675 is really 2.67499999999999982...; rounding its
// binary value would give 2.67, while the user typed and sees 2.675. So the
// quotient value/step is formed in long double and then cut to 15
// significant digits, the precision a double always carries in decimal:
// the representation error below that digit vanishes and the quotient reads
// as the decimal the user meant (267.5). That decimal is rounded half away
// from zero, and the multiple of the step is formed so that the result is
// the double nearest the decimal answer (268 / 100, not 268 * 0.01).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "eoc/services.h"

namespace eoc::host {
namespace {

constexpr int kDecimalDigits = 15;

long double CutToDecimalDigits(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lg", kDecimalDigits, x);
  return std::strtold(buf, nullptr);
}

}  // namespace

double RoundDecimal(double value, double step) {
  if (!std::isfinite(value) || !std::isfinite(step) || step <= 0) return value;
  // Steps such as 0.01 are the reciprocals of whole numbers: scale by the
  // whole number, which is exact, instead of dividing by the inexact step.
  const long double inverse = std::round(1.0L / step);
  const bool reciprocal = step < 1 && inverse > 0 && std::fabs(inverse * step - 1.0L) < 1e-12L;
  const long double quotient = reciprocal ? static_cast<long double>(value) * inverse
                                          : value / static_cast<long double>(step);
  const long double whole = std::round(CutToDecimalDigits(quotient));
  const double result = reciprocal ? static_cast<double>(whole) / static_cast<double>(inverse)
                                   : static_cast<double>(whole * static_cast<long double>(step));
  return result == 0 ? 0.0 : result;  // no negative zero
}

}  // namespace eoc::host

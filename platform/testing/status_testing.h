// Status in test failures: GoogleTest prints a Status as its code and
// message, and EOC_EXPECT_OK / EOC_ASSERT_OK check that one is ok and say
// why not when it fails, where EXPECT_TRUE(s.ok()) only says "false".
//
//   EOC_ASSERT_OK(WriteMetafile(page, path)) << "page " << n;
//
// Header-only, so any test may include it without linking more; it stays
// out of the installed contract so that contract needs no GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "eoc/status.h"

namespace eoc::host {

inline std::string_view StatusCodeName(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "Ok";
    case StatusCode::kNotFound:
      return "NotFound";
    case StatusCode::kInvalidInput:
      return "InvalidInput";
    case StatusCode::kIoError:
      return "IoError";
    case StatusCode::kLimitReached:
      return "LimitReached";
    case StatusCode::kDatabase:
      return "Database";
    case StatusCode::kRefused:
      return "Refused";
    case StatusCode::kCancelled:
      return "Cancelled";
    case StatusCode::kInternal:
      return "Internal";
  }
  return "unknown code";
}

// Found by argument-dependent lookup, so it must live in Status's namespace.
inline void PrintTo(StatusCode code, std::ostream* os) { *os << StatusCodeName(code); }

inline void PrintTo(const Status& s, std::ostream* os) {
  *os << StatusCodeName(s.code());
  if (!s.ok()) *os << ": " << s.message();
}

}  // namespace eoc::host

namespace eoc::test {

// The predicate-formatter behind EOC_EXPECT_OK: names the expression and
// prints the status it gave.
inline ::testing::AssertionResult StatusIsOk(const char* expr, const ::eoc::host::Status& s) {
  if (s.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expr << " is not ok: " << ::testing::PrintToString(s);
}

}  // namespace eoc::test

// Both accept `<<` for more context, like EXPECT_TRUE.
#define EOC_EXPECT_OK(expr) EXPECT_PRED_FORMAT1(::eoc::test::StatusIsOk, expr)
#define EOC_ASSERT_OK(expr) ASSERT_PRED_FORMAT1(::eoc::test::StatusIsOk, expr)

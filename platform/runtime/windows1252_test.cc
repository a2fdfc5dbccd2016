#include "eoc/host_api/windows1252.h"

#include <gtest/gtest.h>

namespace eoc::platform {
namespace {

TEST(Windows1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  bool lossy = false;
  EXPECT_EQ(Utf8To1252(Utf8From1252(all), lossy), all);
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Utf8From1252("A\361adir \x80"), "Añadir €");
}

TEST(Windows1252Test, WhatCannotBeHeldBecomesAQuestionMark) {
  struct Case {
    const char* name;
    const char* utf8;
    const char* local;
    bool lossy;
  } const kCases[] = {
      {"accents", "Dirección Ñandú", "Direcci\xF3n \321and\xFA", false},
      {"euro and dashes", "€ – ”", "\x80 \x96 \x94", false},
      {"outside the code page", "Ω≠", "??", true},
      {"four-byte character", "a😀b", "a?b", true},
      {"lone lead byte", "a\xC3", "a?", true},
      {"cut sequence", "\xE2\x82 x", "?? x", true},
      {"overlong form", "\xC0\xAF", "??", true},
      {"surrogate", "\xED\xA0\x80", "???", true},
      {"stray continuation", "\x80z", "?z", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool lossy = false;
    EXPECT_EQ(Utf8To1252(c.utf8, lossy), c.local);
    EXPECT_EQ(lossy, c.lossy);
  }
}

}  // namespace
}  // namespace eoc::platform

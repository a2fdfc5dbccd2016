#include "eoc/host_api/windows1252.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

TEST(Windows1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  bool lossy = false;
  EXPECT_EQ(Utf8To1252(Utf8From1252(all), lossy), all);
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Utf8From1252("A\361adir \x80"), "Añadir €");
  // Runs of ASCII longer than a word, ended inside one.
  EXPECT_EQ(Utf8From1252("abcdefghijk\361opqrstuvwxyz012345\x80"),
            "abcdefghijkñopqrstuvwxyz012345€");
  EXPECT_EQ(Utf8To1252("abcdefghijkñopqrstuvwxyz012345€", lossy),
            "abcdefghijk\361opqrstuvwxyz012345\x80");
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

TEST(Windows1252Test, ConvertingIntoAFieldCutsToItsRoomAndMeasuresTheWhole) {
  struct Case {
    const char* name;
    const char* utf8;
    std::size_t room;
    const char* written;
    std::size_t length;
    bool lossy;
  } const kCases[] = {
      {"fits", "Ñandú", 8, "\321and\372", 5, false},
      {"cut in the ASCII run", "abcdef", 3, "abc", 6, false},
      {"cut at a converted character", "añb", 1, "a", 3, false},
      {"loss past the room still told", "ab😀", 2, "ab", 3, true},
      {"no room", "x", 0, "", 1, false},
      {"ASCII over two words", "abcdefghijklmnopq", 20, "abcdefghijklmnopq", 17, false},
      {"a converted character in the second word", "abcdefghij\xC3\xA9klmno", 20,
       "abcdefghij\351klmno", 16, false},
      {"ASCII cut in its second word", "abcdefghijklmnopq", 10, "abcdefghij", 17, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    char field[24] = {};
    bool lossy = false, zero = false;
    EXPECT_EQ(Utf8To1252Into(c.utf8, field, c.room, lossy, zero), c.length);
    EXPECT_FALSE(zero);
    EXPECT_EQ(std::string(field, std::min(c.room, c.length)), c.written);
    EXPECT_EQ(lossy, c.lossy);
    bool whole_lossy = false;
    EXPECT_EQ(Utf8To1252(c.utf8, whole_lossy).substr(0, c.room), c.written);
  }
  // A zero byte is told only where it lands in the field.
  for (const std::size_t room : {1, 3}) {
    char field[4] = {};
    bool lossy = false, zero = false;
    EXPECT_EQ(Utf8To1252Into(std::string_view("a\0b", 3), field, room, lossy, zero), 3u);
    EXPECT_EQ(zero, room > 1) << room;
  }
  // Also inside a run of whole words.
  char field[20] = {};
  bool lossy = false, zero = false;
  const std::string_view text("abcdefghijk\0mnopq", 17);
  EXPECT_EQ(Utf8To1252Into(text, field, sizeof field, lossy, zero), 17u);
  EXPECT_TRUE(zero);
  EXPECT_EQ(std::string_view(field, 17), text);
}

}  // namespace
}  // namespace eoc::platform

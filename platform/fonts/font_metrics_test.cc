#include "platform/fonts/font_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace eoc::platform {
namespace {

// At 72 pt one em is one inch, so widths come out in thousandths of an em:
// the classic widths of the Helvetica/Arial design, which Liberation Sans
// shares by construction.
struct WidthCase {
  const char* name;
  const char* typeface;
  bool bold, italic;
  const char* text;
  int expected;
};

// clang-format off
const WidthCase kWidthCases[] = {
    {"capital_a", "Arial", false, false, "A", 667},
    {"space", "Arial", false, false, " ", 278},
    {"narrow_i", "Arial", false, false, "i", 222},
    {"wide_w", "Arial", false, false, "W", 944},
    {"ten_digits", "Arial", false, false, "0123456789", 5561},
    {"e_acute_1252", "Arial", false, false, "\xE9", 556},
    {"n_tilde_1252", "Arial", false, false, "\xF1", 556},
    {"euro_1252", "Arial", false, false, "\x80", 556},
    {"bold_a", "Arial", true, false, "A", 722},
    {"bold_i", "Arial", true, false, "i", 278},
    {"italic_a", "Arial", false, true, "A", 667},
    {"bold_italic_w", "Arial", true, true, "W", 944},
    {"face_name_blank_padded", "Arial               ", false, false, "W", 944},
    {"courier_monospaced", "Courier New", false, false, "iW", 1200},
};
// clang-format on

TEST(FontMetricsTest, WidthsFromTheFontFiles) {
  for (const WidthCase& c : kWidthCases) {
    const FontFace& face = FindFace(c.typeface, c.bold, c.italic);
    ASSERT_TRUE(face.from_file) << c.name << ": fonts-liberation missing";
    FontMeasure m{&face, 72};
    EXPECT_NEAR(m.TextWidth(c.text), c.expected, 1) << c.name;
  }
}

// Faces as fontconfig finds them: the metric-compatible stand-ins are not
// missing; another installed face is measured with its own widths; a face
// that is not there is named once, with the face used instead.
TEST(FontMetricsTest, FacesComeFromFontconfigAndMissingOnesAreNamedOnce) {
  std::vector<std::string> told;
  SetMissingFaceNotice([&told](std::string_view text) { told.emplace_back(text); });
  struct Case {
    const char* name;
    const char* typeface;
    const char* family;  // read, as fontconfig names it
    int w_width;         // of "W" at 72 pt; 0: not checked
    bool told;
  };
  const Case kCases[] = {
      {"Arial is Liberation Sans", "Arial", "Liberation Sans", 944, false},
      {"Times New Roman is Liberation Serif", "times new roman", "Liberation Serif", 944, false},
      {"DejaVu Sans has its own widths", "DejaVu Sans", "DejaVu Sans", 989, false},
      {"a face that is not there", "Tipo Que No Existe", nullptr, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    told.clear();
    const FontFace& face = FindFace(c.typeface, false, false);
    ASSERT_TRUE(face.from_file);
    if (c.family) {
      EXPECT_EQ(face.family, c.family);
    }
    if (c.w_width) {
      EXPECT_NEAR((FontMeasure{&face, 72}.TextWidth("W")), c.w_width, 1);
    }
    ASSERT_EQ(told.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(told[0].find(c.typeface), std::string::npos) << told[0];
      EXPECT_NE(told[0].find(face.family), std::string::npos) << told[0];
      // Once: the same face again is not told again, in any case.
      FindFace(c.typeface, true, false);
      EXPECT_EQ(told.size(), 1u);
    }
  }
  SetMissingFaceNotice(nullptr);
}

TEST(FontMetricsTest, SizesScaleInThousandthsOfAnInch) {
  const FontMeasure eight{&FindFace("Arial", false, false), 8};
  // 8 pt = 111.1 thousandths; ten digits at 0.5562 em = 618.
  EXPECT_EQ(eight.TextWidth("0123456789"), 618);
  // Ascent 1854 + descent 434 of 2048 units: 1.117 em = 124 at 8 pt.
  EXPECT_EQ(eight.TextHeight(), 124);
  EXPECT_GT(eight.LineSpacing(), eight.TextHeight());
  const FontMeasure twelve{eight.face, 12};
  EXPECT_EQ(twelve.TextWidth(""), 0);
  EXPECT_EQ(twelve.TextWidth("0123456789"), 927);
}

TEST(FontMetricsTest, SameAnswersFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> widths(8);
  threads.reserve(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&widths, i] {
      widths[static_cast<std::size_t>(i)] =
          FontMeasure{&FindFace("Arial", i % 2 == 1, false), 10}.TextWidth("ORDEN DE COMPRA");
    });
  for (auto& t : threads) t.join();
  for (int i = 2; i < 8; ++i)
    EXPECT_EQ(widths[static_cast<std::size_t>(i)], widths[static_cast<std::size_t>(i % 2)]);
  EXPECT_GT(widths[1], widths[0]);  // bold is wider
}

}  // namespace
}  // namespace eoc::platform

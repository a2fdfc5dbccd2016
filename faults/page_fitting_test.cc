// Every page of a demo whose names, addresses, phones, terms and
// descriptions fill their fields, printed into a print file by the
// program: no two words overprint and no word leaves the page, as
// pdftotext -bbox reads the words' boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "platform/testing/testing.h"

namespace eoc::faults {
namespace {

struct Word {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points
  std::string text;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<Word> words;
};

double Attribute(const std::string& html, std::size_t from, const char* name) {
  const std::size_t at = html.find(std::string(name) + "=\"", from);
  return at == std::string::npos ? -1
                                 : std::strtod(html.c_str() + at + std::strlen(name) + 2, nullptr);
}

// The pages of `pdftotext -bbox` output.
std::vector<PdfPage> ReadWords(const std::string& html) {
  std::vector<PdfPage> pages;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    if (html.compare(at, 6, "<page ") == 0) {
      pages.emplace_back();
      pages.back().width = Attribute(html, at, "width");
      pages.back().height = Attribute(html, at, "height");
    } else if (html.compare(at, 6, "<word ") == 0 && !pages.empty()) {
      Word w;
      w.x0 = Attribute(html, at, "xMin");
      w.y0 = Attribute(html, at, "yMin");
      w.x1 = Attribute(html, at, "xMax");
      w.y1 = Attribute(html, at, "yMax");
      const std::size_t open = html.find('>', at) + 1;
      w.text = html.substr(open, html.find('<', open) - open);
      pages.back().words.push_back(std::move(w));
    }
    ++at;
  }
  return pages;
}

// Boxes that share less than this (a rounding of the PDF's numbers) touch.
constexpr double kTouch = 0.05;

// What is wrong on the pages, one line each: words that overprint one
// another and words that leave the page.
std::vector<std::string> Overprints(std::vector<PdfPage>& pages) {
  std::vector<std::string> found;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    PdfPage& page = pages[p];
    const std::string where = "página " + std::to_string(p + 1) + ": ";
    std::sort(page.words.begin(), page.words.end(),
              [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    for (std::size_t i = 0; i < page.words.size(); ++i) {
      const Word& a = page.words[i];
      if (a.x0 < -kTouch || a.y0 < -kTouch || a.x1 > page.width + kTouch ||
          a.y1 > page.height + kTouch)
        found.push_back(where + "«" + a.text + "» sale de la página");
      for (std::size_t j = i + 1; j < page.words.size() && page.words[j].x0 < a.x1 - kTouch; ++j) {
        const Word& b = page.words[j];
        if (std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > kTouch &&
            std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kTouch)
          found.push_back(where + "«" + a.text + "» y «" + b.text + "» se superponen");
      }
    }
  }
  return found;
}

// A fixture that shows the check sees what it must: two words on top of
// each other, and a word past the right edge.
TEST(PageFitting, CheckFindsOverprintsAndWordsOffThePage) {
  const std::string html =
      "<doc><page width=\"612.000000\" height=\"792.000000\">"
      "<word xMin=\"100.0\" yMin=\"50.0\" xMax=\"140.0\" yMax=\"59.0\">Kilómetro</word>"
      "<word xMin=\"141.0\" yMin=\"50.0\" xMax=\"150.0\" yMax=\"59.0\">7</word>"
      "<word xMin=\"130.0\" yMin=\"52.0\" xMax=\"170.0\" yMax=\"61.0\">Teléfonos</word>"
      "<word xMin=\"600.0\" yMin=\"80.0\" xMax=\"640.0\" yMax=\"89.0\">Cerritos</word>"
      "</page></doc>";
  std::vector<PdfPage> pages = ReadWords(html);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].words.size(), 4u);
  const std::vector<std::string> expected = {
      "página 1: «Kilómetro» y «Teléfonos» se superponen",
      "página 1: «Teléfonos» y «7» se superponen",
      "página 1: «Cerritos» sale de la página",
  };
  EXPECT_EQ(Overprints(pages), expected);
}

struct DemoCase {
  const char* database;
  long orders;
  bool landscape;
};
void PrintTo(const DemoCase& c, std::ostream* os) {
  *os << c.database << ", " << c.orders << (c.landscape ? ", landscape" : "");
}

class FullTextDemo : public ::testing::TestWithParam<DemoCase> {};

// 5,000 orders on SQLite print about a thousand of company 01 on some 800
// pages; PostgreSQL reads the same texts, so fewer orders show it, and so do
// fewer landscape pages, whose breaks come sooner.
TEST_P(FullTextDemo, NoWordOverprintsAnotherOrLeavesThePage) {
  const DemoCase& c = GetParam();
  const std::string server = test::TestDatabase::PostgresServerUrl();
  if (std::string(c.database) == "postgres" && server.empty())
    EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
  DemoDatabase demo(c.database, c.orders, server, /*full_texts=*/true);
  ASSERT_EQ(demo.error(), "");
  test::TempDir dir;
  const std::string pdf = dir.File("ordenes.pdf"), words = dir.File("ordenes.html");
  std::vector<std::string> args = {"print",       "--db",   demo.url(), "--company",  "01",
                                   "--warehouse", "01",     "--ui",     "unattended", "--dest",
                                   "Disco",       "--file", pdf,        "--preview",  "print"};
  if (c.landscape) args.emplace_back("--landscape");
  const test::ChildResult run = RunEoc(args);
  ASSERT_TRUE(run.exited && run.exit_code == 0) << run.Describe() << "\n" << run.err;
  bool ok = false;
  test::CommandOutput("pdftotext -bbox '" + pdf + "' '" + words + "' 2>&1", &ok);
  ASSERT_TRUE(ok) << "pdftotext could not read the print file";
  std::vector<PdfPage> pages = ReadWords(test::ReadFile(words));
  ASSERT_GT(pages.size(), 0u) << "the print file has no pages";
  long cut = 0;
  for (const PdfPage& p : pages)
    for (const Word& w : p.words)
      if (w.text.size() >= 3 && w.text.compare(w.text.size() - 3, 3, "…") == 0) ++cut;
  EXPECT_GT(cut, 0) << "no text of the full-text demo was long enough to be cut";
  const std::vector<std::string> found = Overprints(pages);
  std::string first;
  for (std::size_t i = 0; i < found.size() && i < 20; ++i) first += found[i] + "\n";
  EXPECT_TRUE(found.empty()) << found.size() << " words overprint or leave the page of "
                             << pages.size() << " pages; the first:\n"
                             << first;
}

INSTANTIATE_TEST_SUITE_P(Db, FullTextDemo,
                         ::testing::Values(DemoCase{"sqlite", 5000, false},
                                           DemoCase{"postgres", 300, false},
                                           DemoCase{"sqlite", 1000, true}),
                         [](const auto& info) {
                           return std::string(info.param.database) +
                                  (info.param.landscape ? "_landscape" : "");
                         });

}  // namespace
}  // namespace eoc::faults

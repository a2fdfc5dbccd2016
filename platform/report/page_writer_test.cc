// The page writer against real page files: pages come out in the order
// handed over, each as the metafile of its page or as the failure of a page
// no metafile holds, with the orders it carried; nothing is lost when the
// writer goes with pages still to write.
#include "platform/report/page_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

PageWriter::Page PageOf(int number, bool fits) {
  PageDrawing drawing;
  DrawText text;
  text.text = "page " + std::to_string(number);
  text.x = fits ? 100 : 100000;  // beyond what a metafile's coordinates hold
  drawing.texts.push_back(text);
  PageWriter::Page page;
  page.number = number;
  page.encoded = EncodeMetafile(drawing, page.bytes);
  page.keys = {"OC-" + std::to_string(number)};
  return page;
}

TEST(PageWriterTest, PagesComeOutInOrderWithTheirFailures) {
  constexpr int kPages = 40;
  PageFiles files;
  std::vector<PageWriter::Written> written;
  {
    PageWriter writer(files);
    for (int n = 1; n <= kPages; ++n) {
      writer.Add(PageOf(n, n % 7 != 0));
      for (PageWriter::Written& w : writer.Take(false)) written.push_back(std::move(w));
    }
    for (PageWriter::Written& w : writer.Take(true)) written.push_back(std::move(w));
    EXPECT_TRUE(writer.Take(true).empty());
  }
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kPages));
  for (int n = 1; n <= kPages; ++n) {
    SCOPED_TRACE(n);
    const PageWriter::Written& w = written[static_cast<std::size_t>(n - 1)];
    EXPECT_NE(
        w.path.find("page" + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n)),
        std::string::npos)
        << w.path;
    if (n % 7 == 0) {
      EXPECT_FALSE(w.status.ok());
      EXPECT_NE(w.status.message().find(w.path), std::string::npos) << w.status.message();
      EXPECT_EQ(w.keys, std::vector<std::string>{"OC-" + std::to_string(n)});
      EXPECT_FALSE(fs::exists(w.path));
      continue;
    }
    EOC_ASSERT_OK(w.status);
    PageDrawing back;
    EOC_ASSERT_OK(ReadMetafile(w.path, back));
    ASSERT_EQ(back.texts.size(), 1u);
    EXPECT_EQ(back.texts[0].text, "page " + std::to_string(n));
  }
  EXPECT_EQ(files.files().size(), static_cast<std::size_t>(kPages - kPages / 7));
}

TEST(PageWriterTest, PagesHandedOverAreWrittenWhenTheWriterGoes) {
  PageFiles files;
  {
    PageWriter writer(files);
    for (int n = 1; n <= 3; ++n) writer.Add(PageOf(n, true));
  }
  ASSERT_EQ(files.files().size(), 3u);
  for (const std::string& path : files.files()) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace eoc::platform

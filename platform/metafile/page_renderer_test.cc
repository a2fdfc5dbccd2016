// The renderer plays our page images onto real Qt paint devices.
#include <gtest/gtest.h>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <fstream>
#include <string>

#include "eoc/host_api/render.h"
#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::platform {
namespace {

using testing::ScratchDir;
using testing::TestImage;

class PageRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "page_renderer_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Renders `path` into a white image of `image_size`, into `target`.
  static QImage Render(const std::string& path, QSize image_size, const QRectF& target,
                       Status* status) {
    QImage image(image_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    *status = RenderPage(painter, path, target);
    painter.end();
    return image;
  }

  static bool Dark(const QImage& im, int x, int y) { return qGray(im.pixel(x, y)) < 128; }

  // Dark pixels in a device rectangle.
  static int DarkIn(const QImage& im, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) n += Dark(im, x, y) ? 1 : 0;
    }
    return n;
  }

  ScratchDir dir_;
};

// 100 pixels per inch: one pixel per ten thousandths.
TEST_F(PageRendererTest, LinesTextsAndPicturesLandWhereLaidOut) {
  PageDrawing page;
  page.lines = {{1000, 5000, 7000, 5000}, {4000, 6000, 4000, 9000}};
  page.texts = {{1000, 1000, PageFont{"Arial", 12, 700, false, false}, "ORDEN DE COMPRA"},
                {1000, 3000, PageFont{}, "Direcci\xF3n: "}};
  DrawImage red = TestImage(6000, 8000, 1000, 1000, 2, 2);
  for (std::size_t i = 0; i < red.bgr.size(); i += 1) red.bgr[i] = (i % 8) % 3 == 2 ? 255 : 0;
  page.images = {red};
  const std::string path = dir_.File("p.wmf");
  EOC_ASSERT_OK(WriteMetafile(page, path));

  struct Case {
    const char* name;
    QSize image;
    QRectF target;  // 850 x 1100 pixels wherever it is
  } const kCases[] = {
      {"whole image", QSize(850, 1100), QRectF(0, 0, 850, 1100)},
      {"offset target", QSize(1000, 1200), QRectF(70, 40, 850, 1100)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Status s;
    const QImage im = Render(path, c.image, c.target, &s);
    EOC_ASSERT_OK(s);
    const int ox = static_cast<int>(c.target.x());
    const int oy = static_cast<int>(c.target.y());
    // The horizontal line at y 5000 from x 1000 to 7000.
    EXPECT_TRUE(Dark(im, ox + 400, oy + 500));
    EXPECT_TRUE(Dark(im, ox + 650, oy + 500));
    EXPECT_FALSE(Dark(im, ox + 400, oy + 503));
    EXPECT_FALSE(Dark(im, ox + 400, oy + 497));
    EXPECT_FALSE(Dark(im, ox + 720, oy + 500));
    // The vertical line at x 4000.
    EXPECT_TRUE(Dark(im, ox + 400, oy + 750));
    EXPECT_FALSE(Dark(im, ox + 404, oy + 750));
    // The title: its glyphs hang below y 1000 (top-aligned), within its
    // 12 pt line, and not above it.
    EXPECT_GT(DarkIn(im, QRect(ox + 100, oy + 100, 150, 17)), 50);
    EXPECT_EQ(DarkIn(im, QRect(ox + 90, oy + 80, 200, 19)), 0);
    EXPECT_EQ(DarkIn(im, QRect(ox + 90, oy + 119, 200, 10)), 0);
    EXPECT_GT(DarkIn(im, QRect(ox + 100, oy + 300, 60, 12)), 20);
    // The picture fills 6000..7000 x 8000..9000 in its colour.
    const QColor mid = im.pixelColor(ox + 650, oy + 850);
    EXPECT_GT(mid.red(), 200);
    EXPECT_LT(mid.green(), 60);
    EXPECT_EQ(im.pixelColor(ox + 590, oy + 850), QColor(Qt::white));
  }
}

TEST_F(PageRendererTest, PageSizeComesFromThePlaceableHeader) {
  struct Case {
    const char* name;
    int w, h;
    QSizeF inches;
  } const kCases[] = {
      {"portrait letter", 8500, 11000, QSizeF(8.5, 11.0)},
      {"landscape letter", 11000, 8500, QSizeF(11.0, 8.5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDrawing page;
    page.width = c.w;
    page.height = c.h;
    const std::string path = dir_.File(std::string(c.name) + ".wmf");
    EOC_ASSERT_OK(WriteMetafile(page, path));
    QSizeF size;
    EOC_ASSERT_OK(PageSizeInches(path, size));
    EXPECT_EQ(size, c.inches);
  }
}

// The size a page's header claims is refused beyond any paper, whatever its
// frame: 8.5 x 11 inches at one unit per inch would be a page of 8500 x
// 11000 inches.
TEST_F(PageRendererTest, PageSizeBeyondAnyPaperIsRefused) {
  PageDrawing page;
  const std::string path = dir_.File("huge.wmf");
  EOC_ASSERT_OK(WriteMetafile(page, path));
  testing::ClaimUnitsPerInch(path, 1);
  QSizeF size;
  const Status s = PageSizeInches(path, size);
  ASSERT_FALSE(s.ok()) << "expected refused, got " << size.width() << " x " << size.height();
  EXPECT_NE(s.message().find("huge.wmf"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("8500 \xD7 11000 pulgadas"), std::string::npos) << s.message();
}

TEST_F(PageRendererTest, DamagedPageDrawsNothing) {
  const std::string path = dir_.File("bad.wmf");
  std::ofstream(path, std::ios::binary) << "not a page image at all, just some text";
  Status s;
  const QImage im = Render(path, QSize(85, 110), QRectF(0, 0, 85, 110), &s);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(DarkIn(im, im.rect()), 0);
  QSizeF size;
  EXPECT_FALSE(PageSizeInches(path, size).ok());
  EXPECT_FALSE(PageSizeInches(dir_.File("absent.wmf"), size).ok());
}

}  // namespace
}  // namespace eoc::platform

// The print preview on a real X display (the test scripts' Xvfb server):
// the first page of a demo run by the host program, shown in the preview
// and grabbed from the screen. The screenshot is kept as
// $EOC_BUILD_DIR/artifacts/preview_first_page.png.
#include <gtest/gtest.h>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/eoc_child.h"
#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "platform/ui/preview_window.h"
#include "testing/child_process.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

using child::BuildDir;
using child::RunEoc;

bool Dark(QRgb p) { return qGray(p) < 96; }
bool White(QRgb p) { return qGray(p) > 240; }

// Share of the pixels of `area` (clipped to the image) that pass `test`.
double Share(const QImage& image, QRect area, bool (*test)(QRgb)) {
  area &= image.rect();
  if (area.isEmpty()) return 0;
  long hits = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) hits += test(image.pixel(x, y));
  return static_cast<double>(hits) / (static_cast<double>(area.width()) * area.height());
}

TEST(PreviewScreenshotTest, FirstPageOfADemoRunIsOnTheScreen) {
  const char* display = std::getenv("EOC_TEST_XVFB_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no test X display (EOC_TEST_XVFB_DISPLAY)";

  // The pages of a small demo run, written as page images.
  test::TempDir dir;
  const std::string url = "sqlite:" + dir.File("demo.sqlite");
  ASSERT_EQ(RunEoc({"init-db", "--db", url}).exit_code, 0);
  ASSERT_EQ(RunEoc({"demo-db", "--db", url, "--orders", "6", "--seed", "3"}).exit_code, 0);
  const auto run =
      RunEoc({"print", "--db", url, "--company", "01", "--warehouse", "01", "--dest", "MetaFile",
              "--file", dir.File("OC"), "--preview", "skip", "--ui", "unattended"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string first = dir.File("OC001.wmf");
  platform::PageDrawing page;
  EOC_ASSERT_OK(platform::ReadMetafile(first, page)) << run.out;
  const platform::DrawText* title = nullptr;
  for (const auto& t : page.texts)
    if (t.text == "ORDEN DE COMPRA") title = &t;
  ASSERT_NE(title, nullptr) << "the first page carries the title";

  setenv("DISPLAY", display, 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "preview-screenshot";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  platform::PreviewWindow preview({first, dir.File("OC002.wmf")});
  preview.move(0, 0);
  preview.show();
  preview.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, 30000));
  // It opens at page width: the top of the page shows, as far as the room
  // it is shown in reaches.
  const QScrollArea* scroll = preview.findChild<QScrollArea*>();
  const QWidget* shown = scroll->widget();
  const QImage page_image = preview.PageImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page_image.isNull());
  const QRect visible = QRect(QPoint(0, 0), page_image.size())
                            .intersected(QRect(shown->mapFrom(scroll->viewport(), QPoint(0, 0)),
                                               scroll->viewport()->size()));
  const QImage drawn = page_image.copy(visible);

  // The screen as the X server holds it, once the page has been painted
  // there (or the deadline has passed).
  QImage screen;
  QImage on_screen;
  QElapsedTimer waited;
  waited.start();
  do {
    QTest::qWait(50);
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    on_screen = screen.copy(QRect(shown->mapToGlobal(visible.topLeft()), drawn.size()));
  } while (on_screen != drawn && waited.elapsed() < 30000);

  const fs::path artefact = fs::path(BuildDir()) / "artifacts" / "preview_first_page.png";
  fs::create_directories(artefact.parent_path());
  ASSERT_TRUE(screen.save(QString::fromStdString(artefact.string()), "PNG"));
  std::printf("preview screenshot: %s\n", artefact.c_str());

  EXPECT_EQ(screen.size(), QSize(1280, 1024));
  EXPECT_EQ(on_screen, drawn) << "the screen shows the page as the preview drew it";
  // White paper with the title in dark letters where the page lays it out.
  EXPECT_GT(Share(on_screen, on_screen.rect(), White), 0.7);
  const double per_inch = page_image.width() * 1000.0 / page.width;
  const QRect title_cell(qRound(title->x * per_inch / 1000), qRound(title->y * per_inch / 1000),
                         qRound(1.2 * per_inch), qRound(title->font.size_pt / 72.0 * per_inch));
  EXPECT_GT(Share(on_screen, title_cell, Dark), 0.05)
      << "title cell " << title_cell.x() << "," << title_cell.y();
}

}  // namespace
}  // namespace eoc::app

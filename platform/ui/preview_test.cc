// The print preview as a real window on the offscreen platform: pages,
// thumbnails, navigation, zoom, and the print / close answers.
#include <gtest/gtest.h>
#include <cstdlib>

#include <QAbstractItemModel>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "eoc/host_api/qt_backend.h"
#include "eoc/output.h"
#include "platform/metafile/page.h"
#include "platform/testing/qt_test_support.h"
#include "platform/testing/status_testing.h"
#include "platform/ui/preview_window.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::WhenModal;

// Gives each test three one-page metafiles in a temporary folder of its own.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::string templ = (fs::temp_directory_path() / "eoc-preview-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so dir_ is taken from templ after the
    // call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    // Pages that look different: the text moves down page by page.
    for (int i = 0; i < 3; ++i) {
      PageDrawing page;
      page.texts.push_back(
          {1000, 1000 + 3000 * i, PageFont{"Arial", 28}, "Pagina " + std::to_string(i + 1)});
      page.lines.push_back({500, 1500 + 3000 * i, 8000, 1500 + 3000 * i});
      pages_.push_back((dir_ / ("page000" + std::to_string(i + 1) + ".wmf")).string());
      EOC_ASSERT_OK(WriteMetafile(page, pages_.back()));
    }
  }
  void TearDown() override {
    // Takes away the back end a test may have installed; the next use of Ui() then makes an
    // unattended one.
    InstallUi(nullptr);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::vector<std::string> pages_;
};

// Shown and active, so its keyboard shortcuts answer.
void ShowActive(PreviewWindow& w) {
  w.show();
  w.activateWindow();
  // The window's shortcuts have window context, so keys sent before it is active would not trigger
  // them.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST_F(PreviewTest, KeysTurnThePagesAndEachPageShowsItsOwnImage) {
  PreviewWindow w(pages_);
  ShowActive(w);
  ASSERT_EQ(w.PageCount(), 3);
  // The image of each page as first seen, to compare with when a later key comes back to it.
  std::vector<QImage> seen(3);
  seen[0] = w.PageImage();
  struct Case {
    const char* name;
    Qt::Key key;
    int page;
  };
  // The cases run in order on one window, each from the page the last one left: 0, then 1, 2, 2,
  // 1, 0, 0, 2.
  const Case cases[] = {
      {"PgDn", Qt::Key_PageDown, 1},
      {"PgDn again", Qt::Key_PageDown, 2},
      {"PgDn on the last page", Qt::Key_PageDown, 2},
      {"PgUp", Qt::Key_PageUp, 1},
      {"Home", Qt::Key_Home, 0},
      {"PgUp on the first page", Qt::Key_PageUp, 0},
      {"End", Qt::Key_End, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(&w, c.key);
    EXPECT_EQ(w.CurrentPage(), c.page);
    // A first visit compares the image with itself; the real check comes on the later visits.
    if (seen[c.page].isNull()) seen[c.page] = w.PageImage();
    EXPECT_EQ(w.PageImage(), seen[c.page]) << "the same page draws the same";
  }
  // Needed because a page that cannot be read is drawn blank: three blank pages would pass the
  // loop above.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
}

TEST_F(PreviewTest, NoPagesShowsAnEmptyViewThatStillAnswers) {
  PreviewWindow w({});
  ShowActive(w);
  // Each of these would index or clamp into an empty page list if the window did not stop early.
  for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Plus, Qt::Key_Home})
    QTest::keyClick(&w, key);
  EXPECT_EQ(w.PageCount(), 0);
  EXPECT_TRUE(w.PageImage().isNull());
  // Printing is still a valid answer with no pages, and closes the dialog as accepted.
  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(PreviewTest, ThumbnailsListEveryPageAndAClickShowsIt) {
  PreviewWindow w(pages_);
  ShowActive(w);
  auto* list = w.findChild<QListView*>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 3);
  const QModelIndex third = list->model()->index(2, 0);
  // Asking the model directly draws the thumbnail if the list has not shown it yet.
  const QPixmap thumb = list->model()->data(third, Qt::DecorationRole).value<QPixmap>();
  EXPECT_FALSE(thumb.isNull());
  EXPECT_LT(thumb.width(), thumb.height()) << "upright like the page";
  // An item view takes its clicks on the viewport, and visualRect is given in the viewport's
  // coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
  EXPECT_EQ(w.CurrentPage(), 2);
  EXPECT_EQ(list->currentIndex().row(), 2);
}

TEST_F(PreviewTest, ZoomStepsAndFits) {
  PreviewWindow w(pages_);
  ShowActive(w);
  const QSize room = w.ViewportSize();
  // It opens at page width, legible; Ctrl+0 shows the whole page.
  ASSERT_EQ(w.FitMode(), PreviewWindow::Fit::kWidth);
  // The 40 pixels cover the margin of 8 that Redraw leaves and the width it sets aside for the
  // scroll bar.
  EXPECT_GE(w.PageImage().width(), room.width() - 40);
  QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
  ASSERT_EQ(w.FitMode(), PreviewWindow::Fit::kPage);
  QSize page = w.PageImage().size();
  EXPECT_LE(page.width(), room.width());
  EXPECT_LE(page.height(), room.height());
  EXPECT_GE(page.height(), room.height() - 10) << "a letter page fills the height";

  QTest::keyClick(&w, Qt::Key_Plus);
  EXPECT_EQ(w.FitMode(), PreviewWindow::Fit::kNone);
  // The tolerance of 2 takes up the rounding to whole pixels, here and in the check after the two
  // steps out.
  EXPECT_NEAR(w.PageImage().height(), page.height() * 1.25, 2);
  QTest::keyClick(&w, Qt::Key_Minus);
  QTest::keyClick(&w, Qt::Key_Minus);
  // One step in and two out leave one step below the fit: 600 goes to 750, back to 600, then to
  // 480.
  EXPECT_NEAR(w.PageImage().height(), page.height() / 1.25, 2);

  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(w.FitMode(), PreviewWindow::Fit::kWidth);
  page = w.PageImage().size();
  EXPECT_LE(page.width(), room.width());
  EXPECT_GE(page.width(), room.width() - 40) << "the width fills the room";
  EXPECT_GT(page.height(), room.height()) << "so the page runs below";
}

TEST_F(PreviewTest, PrintOrCloseIsTheAnswerOfTheRunsPreview) {
  // Display has to go through the Qt back end here, or no PreviewWindow would open to be answered.
  InstallUi(MakeQtUi());
  host::PageList list;
  for (const std::string& p : pages_) {
    host::PageEntry e;
    e.PRINTPREVIEWIMAGE = p;
    list.Add(e);
  }
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they get the window as
    // argument.
    void (*answer)(PreviewWindow*);
    host::Byte print;
  };
  const Case cases[] = {
      {"Ctrl+P prints",
       [](PreviewWindow* w) { QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier); }, 1},
      {"Esc closes", [](PreviewWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
      {"print button",
       [](PreviewWindow* w) {
         // Buttons are found by the object name of their action, so the test does not depend on
         // the visible text.
         for (QToolButton* b : w->findChildren<QToolButton*>())
           if (b->defaultAction() && b->defaultAction()->objectName() == "imprimir") b->click();
       },
       1},
      {"close button",
       [](PreviewWindow* w) {
         for (QToolButton* b : w->findChildren<QToolButton*>())
           if (b->defaultAction() && b->defaultAction()->objectName() == "cerrar") b->click();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays 0 if the preview never opens, which the last check of the case then reports.
    int shown = 0;
    // Arranged before Display, which returns just when the preview has been answered.
    WhenModal<PreviewWindow>([&](PreviewWindow* w) {
      shown = w->PageCount();
      c.answer(w);
    });
    auto preview = host::NewPrintPreview();
    preview->Init(list);
    EXPECT_EQ(preview->Display(0, 1, 1, 1), c.print);
    preview->Kill();
    EXPECT_EQ(shown, 3);
  }
}

}  // namespace
}  // namespace eoc::platform

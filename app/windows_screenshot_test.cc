// The windows a user meets, on the test scripts' X server: the device
// dialog, the progress window and the preview (with pages and without),
// each grabbed from the screen and kept as
// $EOC_BUILD_DIR/artifacts/<window>.png, and each checked for its Spanish
// captions: ours in correct Spanish, Qt's own from Qt's translations, and
// the module's texts exactly as the module gives them.
#include <gtest/gtest.h>
#include <cstdlib>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>
#include <string>

#include "app/eoc_child.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/qt_backend.h"
#include "eoc01/layout/report_layout.h"
#include "platform/metafile/page.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "platform/ui/device_dialog.h"
#include "platform/ui/layout_window_view.h"
#include "platform/ui/preview_window.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

// Every text the window shows or tells: labels, buttons, actions and their
// tool tips, and the title.
std::set<QString> Texts(const QWidget& w) {
  std::set<QString> texts = {w.windowTitle()};
  for (const QLabel* l : w.findChildren<QLabel*>()) texts.insert(l->text());
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    texts.insert(QString(b->text()).remove('&'));
  }
  for (const QAction* a : w.findChildren<QAction*>()) {
    texts.insert(a->text());
    texts.insert(a->toolTip());
  }
  return texts;
}

// The window as the X server shows it, saved as an artifact; true when it
// is more than one colour (something was drawn).
bool Screenshot(QWidget& w, const std::string& name) {
  w.move(0, 0);
  w.show();
  w.activateWindow();
  if (!QTest::qWaitForWindowExposed(&w, 30000)) return false;
  QTest::qWait(300);
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, w.frameGeometry().x(), w.frameGeometry().y(),
                                       w.frameGeometry().width(), w.frameGeometry().height())
                          .toImage();
  const fs::path file = fs::path(child::BuildDir()) / "artifacts" / (name + ".png");
  fs::create_directories(file.parent_path());
  if (!shot.save(QString::fromStdString(file.string()), "PNG")) return false;
  std::printf("screenshot: %s\n", file.c_str());
  const QRgb first = shot.pixel(0, 0);
  for (int y = 0; y < shot.height(); y += 3)
    for (int x = 0; x < shot.width(); x += 3)
      if (shot.pixel(x, y) != first) return true;
  return false;
}

void ExpectTexts(const QWidget& w, std::initializer_list<const char*> expected) {
  const std::set<QString> texts = Texts(w);
  for (const char* e : expected) {
    EXPECT_TRUE(texts.count(QString::fromUtf8(e))) << w.windowTitle().toStdString() << ": " << e;
  }
}

TEST(WindowsScreenshotTest, WindowsShowTheirSpanishCaptions) {
  const char* display = std::getenv("EOC_TEST_XVFB_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no test X display (EOC_TEST_XVFB_DISPLAY)";
  setenv("DISPLAY", display, 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "windows-screenshot";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  platform::InstallUi(platform::MakeQtUi());  // with Qt's Spanish

  {
    host::ZafGlobals current{};
    platform::DeviceDialog dialog(current);
    EXPECT_TRUE(Screenshot(dialog, "device_dialog"));
    ExpectTexts(dialog,
                {"Dispositivo de salida", "Impresora genérica", "Tamaño", "Orientación", "Papel",
                 "Examinar…", "Una fuente para todo el reporte", "Aceptar", "Cancelar"});
  }
  {
    platform::LayoutWindowView progress(eoc01::kProgressWindow);
    progress.SetTitle("Generando Ordenes de Compra");  // the module's own text, as it gives it
    EXPECT_TRUE(Screenshot(progress, "progress_window"));
    ExpectTexts(progress, {"Generando Ordenes de Compra", "Cancel"});
  }
  {
    test::TempDir dir;
    platform::PageDrawing page;
    page.texts.push_back({1000, 1000, platform::PageFont{"Arial", 14}, "ORDEN DE COMPRA"});
    std::vector<std::string> pages;
    for (const char* leaf : {"OC001.wmf", "OC002.wmf"}) {
      pages.push_back(dir.File(leaf));
      EOC_ASSERT_OK(platform::WriteMetafile(page, pages.back()));
    }
    platform::PreviewWindow preview(pages);
    EXPECT_TRUE(Screenshot(preview, "preview"));
    const QString ctrl1 = QKeySequence(Qt::CTRL | Qt::Key_1).toString(QKeySequence::NativeText);
    ExpectTexts(preview,
                {"Vista previa", "Página 1 de 2", "Última", "Ancho de página", "Página completa"});
    EXPECT_TRUE(Texts(preview).count("Ancho de página (" + ctrl1 + ")"))
        << "the key in the tool tip";

    platform::PreviewWindow empty({});
    EXPECT_TRUE(Screenshot(empty, "preview_without_pages"));
    ExpectTexts(empty, {"Sin páginas"});
  }
  {
    // A message box's standard button comes from Qt's translations.
    QString button;
    QTimer::singleShot(500, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Screenshot(*box, "message");
        button = box->buttons().front()->text().remove('&');
        box->buttons().front()->click();
      }
    });
    platform::Ui().Message("No hay Registros disponibles para Imprimir", "Revise", 32516);
    EXPECT_EQ(button, "Aceptar");
  }
  platform::InstallUi(nullptr);
}

}  // namespace
}  // namespace eoc::app

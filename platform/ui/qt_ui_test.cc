// The Qt back end's message, stop prompt, clipboard, device dialog and
// progress window, as real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "eoc/globals.h"
#include "eoc/host_api/qt_backend.h"
#include "eoc/output.h"
#include "eoc/report.h"
#include "eoc/services.h"
#include "platform/testing/qt_test_support.h"
#include "platform/ui/device_dialog.h"
#include "platform/ui/layout_window_view.h"

namespace eoc::platform {
namespace {

// ZAF as a run leaves it for the dialog (all of it, or PROCESO only); ZAF
// as the dialog published it.
void ClearZafForDialog() {
  // Both writes share one lock, so another holder of it cannot find ZAF emptied but still without
  // its PROCESO.
  host::GlobalsLock lock;
  host::ZAF = {};
  host::ZAF.PROCESO = "EOC00";
}
// Sets PROCESO again after a cancelled dialog has blanked it, and leaves the other fields as the
// previous round left them.
void MarkDialogStarted() {
  host::GlobalsLock lock;
  host::ZAF.PROCESO = "EOC00";
}
// Returns a copy taken under the lock. Call it again after a dialog to see new values, and use a
// view of the temporary within the same expression.
host::ZafGlobals Zaf() {
  host::GlobalsLock lock;
  return host::ZAF;
}

using testing::App;
using testing::WhenModal;

class QtUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // App() has to come before MakeQtUi(): the Spanish texts are loaded under a once flag, and a
    // first call without an application uses up that flag and installs no translator. The
    // "Aceptar" expected below would then be missing for the rest of the process.
    App();
    InstallUi(MakeQtUi());
  }
  void TearDown() override { InstallUi(nullptr); }
};

// Looks a widget up by object name and type. ASSERT needs a void function, so a miss is reported
// by name through EXPECT and nullptr still goes back to the caller.
template <class W>
W* Child(QWidget* dialog, const char* name) {
  W* w = dialog->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST_F(QtUiTest, MessageShowsTextCaptionIconAndOneButton) {
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QString button;
  // Registered before the call, because Message() blocks in box.exec() until the box closes. The
  // handler copies what it sees into locals, since the box is a local of Message() and is gone
  // once that returns; the click is what lets it return.
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    button = box->buttons().front()->text();
    box->buttons().front()->click();
  });
  host::Message("No hay Registros disponibles para Imprimir", "Revise", host::kIconAsterisk);
  EXPECT_EQ(text, "No hay Registros disponibles para Imprimir");
  EXPECT_EQ(caption, "Revise");
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(buttons, 1);
  // Qt's own button, in Spanish from Qt's translations.
  EXPECT_EQ(button.remove('&'), "Aceptar");
}

// The font fields count only while one font for the whole report is
// chosen; the chosen printer shows its paper.
TEST_F(QtUiTest, DeviceDialogFontFieldsFollowTheirCheckAndPrinterShowsItsPaper) {
  host::ZafGlobals current{};
  // The dialog is built but not run, which is enough here: the enabled state of a child does not
  // depend on the dialog being shown.
  DeviceDialog d(current);
  auto* font = Child<QCheckBox>(&d, "fuente");
  const char* kFields[] = {"tipografia", "tamano", "negrita", "cursiva", "subrayado"};
  // The last round shows that clearing the check disables the fields again, which a plain
  // off-then-on sequence would not prove.
  for (const bool on : {false, true, false}) {
    font->setChecked(on);
    for (const char* f : kFields) EXPECT_EQ(Child<QWidget>(&d, f)->isEnabled(), on) << f;
  }
  EXPECT_NE(Child<QPushButton>(&d, "examinar"), nullptr);
  const QString paper = Child<QLabel>(&d, "papel")->text();
  EXPECT_FALSE(paper.isEmpty());
  // The machine running the test may or may not have printers, so the exact text is expected just
  // for an empty list; with a printer, any non-empty paper text passes.
  if (Child<QComboBox>(&d, "impresora")->count() == 0) {
    EXPECT_EQ(paper, "sin impresora");
  }
}

TEST_F(QtUiTest, StopPromptEndsOrGoesOnAsTheUserAnswers) {
  struct Case {
    const char* name;
    const char* button;  // nullptr: Esc
    bool goes_on;
    StopAnswer answer;
  };
  const Case cases[] = {
      {"end the application", kStopEnd, false, StopAnswer::kEnd},
      {"go on", kStopGoOn, true, StopAnswer::kGoOn},
      {"go on with all", kStopGoOnWithAll, true, StopAnswer::kGoOnWithAll},
      {"Esc goes on", nullptr, true, StopAnswer::kGoOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    auto answer = [&](QMessageBox* box) {
      text = box->text();
      icon = box->icon();
      buttons.clear();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (!c.button) return QTest::keyClick(box, Qt::Key_Escape);
      for (QAbstractButton* b : box->buttons())
        if (b->text() == c.button) b->click();
    };
    // Asked as a yes or no, and with every answer.
    WhenModal<QMessageBox>(answer);
    EXPECT_EQ(Ui().StopPrompt("no such table: OCP SELECT * FROM OCP"), c.goes_on);
    WhenModal<QMessageBox>(answer);
    EXPECT_EQ(Ui().AskAtStop("no such table: OCP SELECT * FROM OCP"), c.answer);
    EXPECT_EQ(text, "no such table: OCP SELECT * FROM OCP");
    EXPECT_EQ(icon, QMessageBox::Critical);
    buttons.sort();
    EXPECT_EQ(buttons.join(", ").toStdString(), "Continuar, Continuar con todas, Terminar")
        << "the three answers, in any order the style puts them";
  }
}

// The dialog opens on the device in use (the printer the host program
// named), not on the system's default.
TEST_F(QtUiTest, DeviceDialogOpensOnThePrinterInUse) {
  const QStringList printers = [] {
    DeviceDialog d(host::ZafGlobals{});
    QStringList names;
    auto* box = Child<QComboBox>(&d, "impresora");
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    return names;
  }();
  if (printers.size() < 2) GTEST_SKIP() << "needs two printers (the test CUPS queues)";
  for (const QString& name : printers) {
    SCOPED_TRACE(name.toStdString());
    host::ZafGlobals current{};
    current.SAVPRINTER = name.toStdString();
    DeviceDialog d(current);
    EXPECT_EQ(Child<QComboBox>(&d, "impresora")->currentText(), name);
  }
}

// A notice is shown without waiting and kept on standard error.
TEST_F(QtUiTest, NoticeShowsWithoutWaiting) {
  ::testing::internal::CaptureStderr();
  // The byte 0xE1 is á in Windows-1252. It must reach standard error as UTF-8 and the box as a Qt
  // string, so both conversions are checked. The hex escape stops at the g, which is no hex digit.
  host::Notice("no se pudo copiar la p\xE1gina 2");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("no se pudo copiar la p\u00e1gina 2\n"))
      << err;  // Qt may add its own lines
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QMessageBox* shown = nullptr;
  // Notice() hands out no pointer, but its box has no parent and so is found among the top-level
  // widgets. Hidden boxes are passed over, as one closed earlier may still await deletion.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown = box;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), QString::fromUtf8("no se pudo copiar la página 2"));
  // Further notices join the box on the screen: one box, not one per page.
  host::Notice("no se pudo copiar la p\xE1gina 3");
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) ++boxes;
  EXPECT_EQ(boxes, 1);
  // The pointer found before the second notice is still good: the box is deleted on close, and
  // joining a notice just extends its text.
  EXPECT_EQ(shown->text(),
            QString::fromUtf8("no se pudo copiar la página 2\nno se pudo copiar la página 3"));
  // The back end's QPointer does not own the box, so removing the back end would leave it on the
  // screen, where later tests that search the top-level widgets could find it.
  shown->close();
}

TEST_F(QtUiTest, ClipboardHoldsTheHostText) {
  // The ñ is written in octal because a hex escape would swallow the "ad" that follows as further
  // digits. The byte 0x80 is the euro sign, which lies outside Latin-1 and so exercises the table
  // in HostText().
  host::SetClipboard("SELECT * FROM ART WHERE DESCRIPCION='A\361adir \x80'");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("SELECT * FROM ART WHERE DESCRIPCION='Añadir €'"));
  EXPECT_EQ(Ui().Clipboard(), "SELECT * FROM ART WHERE DESCRIPCION='A\361adir \x80'");
}

TEST_F(QtUiTest, DeviceDialogFillsThePrintSetupGlobals) {
  ClearZafForDialog();
  // The handler plays the user while O_GETDEV() blocks in the dialog: it fills the fields by their
  // object names and accepts with Return.
  WhenModal<DeviceDialog>([](DeviceDialog* d) {
    Child<QComboBox>(d, "destino")->setCurrentText("Disco");
    Child<QLineEdit>(d, "generica")->setText("PDF");
    Child<QLineEdit>(d, "archivo")->setText("/tmp/OC\xC3\xB1");  // "OCñ"
    Child<QSpinBox>(d, "copias")->setValue(2);
    Child<QCheckBox>(d, "fuente")->setChecked(true);
    Child<QFontComboBox>(d, "tipografia")->setCurrentFont(QFont("Liberation Serif"));
    Child<QSpinBox>(d, "tamano")->setValue(11);
    Child<QCheckBox>(d, "negrita")->setChecked(true);
    Child<QCheckBox>(d, "cursiva")->setChecked(true);
    Child<QCheckBox>(d, "horizontal")->setChecked(true);
    QTest::keyClick(d, Qt::Key_Return);
  });
  host::O_GETDEV();
  EXPECT_EQ(Zaf().PROCESO.trimmed(), "EOC00");
  // view() keeps the padding: DESTINO is nine characters wide, so the five of "Disco" are followed
  // by four blanks. trimmed() is used where the width does not matter.
  EXPECT_EQ(Zaf().DESTINO.view(), "Disco    ");
  EXPECT_EQ(Zaf().GENPRINT.view(), "PDF");
  // The ñ was typed as the two UTF-8 bytes C3 B1 and arrives in ZAF as the single Windows-1252
  // byte F1.
  EXPECT_EQ(Zaf().TMPFILE.trimmed(), "/tmp/OC\xF1");
  EXPECT_EQ(Zaf().NCOPIAS.get(), 2);
  EXPECT_EQ(Zaf().SLCFONT, 1);
  EXPECT_EQ(Zaf().TYPEFACE.trimmed(), "Liberation Serif");
  EXPECT_EQ(Zaf().FONTSIZE.get(), 11);
  // Weight and style are added into one number; the underline box was left alone and adds nothing.
  EXPECT_EQ(Zaf().FONTSTYLE.get(), host::kWeightBold + host::kStyleItalic);
  EXPECT_EQ(Zaf().LANDSCAPE, 1);

  // The next dialog opens on that choice; cancelling it leaves PROCESO blank
  // and the rest as it was.
  QString destination;
  int copies = 0;
  WhenModal<DeviceDialog>([&](DeviceDialog* d) {
    destination = Child<QComboBox>(d, "destino")->currentText();
    copies = Child<QSpinBox>(d, "copias")->value();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // ZAF is deliberately not cleared between the two calls, since the second dialog takes its
  // starting values from what the first one stored there.
  host::O_GETDEV();
  EXPECT_EQ(destination, "Disco");
  EXPECT_EQ(copies, 2);
  EXPECT_TRUE(Zaf().PROCESO.empty());
  EXPECT_EQ(Zaf().DESTINO.trimmed(), "Disco");
}

// A choice that would fail only at the end of the run is refused at OK,
// with one box that says why; the dialog stays open for another choice.
TEST_F(QtUiTest, DeviceDialogRefusesAChoiceThatCannotBeMade) {
  ClearZafForDialog();
  struct Case {
    const char* name;
    const char* destination;
    const char* generic;
    const char* file;
    const char* why;
  };
  const Case kCases[] = {
      // Only the last folder is made; one missing above it is refused.
      {"missing output folders", "MetaFile", "PDF", "/tmp/eoc-no-existe-7/otra/OC",
       "/tmp/eoc-no-existe-7/otra no existe y no se puede crear"},
      {"unknown generic printer", "Disco", "Otra", "/tmp/OC", "gen\xC3\xA9rica Otra no existe"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QString told;
    bool stayed_open = false;
    WhenModal<DeviceDialog>([&](DeviceDialog* d) {
      Child<QComboBox>(d, "destino")->setCurrentText(c.destination);
      Child<QLineEdit>(d, "generica")->setText(c.generic);
      Child<QLineEdit>(d, "archivo")->setText(c.file);
      WhenModal<QMessageBox>([&, d](QMessageBox* box) {
        told = box->text();
        box->accept();
        QTimer::singleShot(0, d, [&, d] {
          stayed_open = d->isVisible();
          d->reject();
        });
      });
      QTest::keyClick(d, Qt::Key_Return);
    });
    host::O_GETDEV();
    EXPECT_NE(told.toStdString().find(c.why), std::string::npos) << told.toStdString();
    EXPECT_TRUE(stayed_open);
    EXPECT_TRUE(Zaf().PROCESO.empty()) << "nothing chosen";
    MarkDialogStarted();
  }
}

// The dialog holds the output folder to the program's rule: the last folder
// of the path, when it alone is missing, is made at OK and the choice taken.
TEST_F(QtUiTest, DeviceDialogMakesAMissingLastOutputFolder) {
  ClearZafForDialog();
  std::string made = std::filesystem::temp_directory_path().string() + "/eoc-dialogo-XXXXXX";
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::string base = made + "/nueva/OC";
  bool boxed = false;
  WhenModal<DeviceDialog>([&](DeviceDialog* d) {
    Child<QComboBox>(d, "destino")->setCurrentText("MetaFile");
    Child<QLineEdit>(d, "archivo")->setText(QString::fromStdString(base));
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      boxed = true;
      box->accept();
      QTimer::singleShot(0, d, [d] { d->reject(); });
    });
    QTest::keyClick(d, Qt::Key_Return);
  });
  host::O_GETDEV();
  EXPECT_FALSE(boxed) << "no refusal";
  EXPECT_EQ(Zaf().PROCESO.trimmed(), "EOC00") << "the choice is taken";
  EXPECT_EQ(Zaf().TMPFILE.trimmed(), base);
  EXPECT_TRUE(std::filesystem::is_directory(made + "/nueva")) << "the folder is made";
  std::error_code ec;
  std::filesystem::remove_all(made, ec);
}

// clang-format off
constexpr host::ControlDecl kProgressControls[] = {
    {"?PROGRESS:THERMOMETER", host::Kind::kProgress, 15, 15, 111, 12, {}, host::Align::kLeft, 0,
     nullptr, nullptr, 0},
    {"?PROGRESS:USERSTRING", host::Kind::kText, 0, 3, 141, 10, {}, host::Align::kCenter},
    {"?PROGRESS:PCTTEXT", host::Kind::kText, 0, 30, 141, 10, {}, host::Align::kCenter},
    {"?PROGRESS:CANCEL", host::Kind::kButton, 45, 42, 50, 15, {}, host::Align::kLeft, 0, "Cancel"},
};
// clang-format on
constexpr host::WindowDecl kProgress = {
    "EOC01$EOC01001", "P1$PROGRESSWINDOW", "Progress...", 142, 59, true, kProgressControls};

// Finds the view that the window under test keeps to itself. The dynamic_cast works whether or not
// the class declares Q_OBJECT; nullptr means that no view is visible.
LayoutWindowView* OpenView() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = dynamic_cast<LayoutWindowView*>(w); v && v->isVisible()) return v;
  return nullptr;
}

TEST_F(QtUiTest, ProgressWindowFollowsItsLayoutAndControlOperations) {
  host::Byte thermometer = 0;
  const host::BoundValue bound[] = {
      {"PROGRESS:THERMOMETER", host::ValueKind::kByte, &thermometer, 1}};
  auto window = host::PrepareWindow(kProgress, bound);
  EXPECT_EQ(OpenView(), nullptr) << "nothing shown before Open";
  window->Open();
  EXPECT_EQ(host::CurrentTarget(), window.get());
  EXPECT_EQ(host::LastControl(), 4);
  host::SetProperty(0, host::kPropText, "Generando Ordenes de Compra");
  host::SetProperty(2, host::kPropText, "");
  host::SetProperty(3, host::kPropText, "Orden 12");

  LayoutWindowView* view = OpenView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle(), "Generando Ordenes de Compra");
  EXPECT_EQ(qobject_cast<QLabel*>(view->Control(2))->text(), "");
  EXPECT_EQ(qobject_cast<QLabel*>(view->Control(3))->text(), "Orden 12");
  EXPECT_EQ(qobject_cast<QLabel*>(view->Control(3))->alignment() & Qt::AlignHCenter,
            Qt::AlignHCenter);
  EXPECT_EQ(qobject_cast<QPushButton*>(view->Control(4))->text(), "Cancel");
  auto* bar = qobject_cast<QProgressBar*>(view->Control(1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->maximum(), 100);

  // Dialog units: a quarter of the average character width, an eighth of the height.
  const QFontMetrics m(view->font());
  EXPECT_EQ(view->width(), qRound(142 * m.averageCharWidth() / 4.0));
  EXPECT_EQ(view->height(), qRound(59 * m.height() / 8.0));
  EXPECT_EQ(bar->geometry(),
            QRect(qRound(15 * m.averageCharWidth() / 4.0), qRound(15 * m.height() / 8.0),
                  qRound(111 * m.averageCharWidth() / 4.0), qRound(12 * m.height() / 8.0)));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Centred on the screen, give or take the window frame.
  EXPECT_LE((view->geometry().center() - screen.center()).manhattanLength(), 6);

  // The button does nothing until the host gives it something to do.
  auto* cancel = view->findChild<QPushButton*>("PROGRESS:CANCEL");
  ASSERT_EQ(cancel, view->Control(4)) << "found by its layout name";
  cancel->click();
  int cancelled = 0;
  view->WhenCancelled([&cancelled] { ++cancelled; });
  cancel->click();
  EXPECT_EQ(cancelled, 1) << "one click, one cancel";
  view->WhenCancelled([&cancelled] { cancelled += 10; });
  cancel->click();
  EXPECT_EQ(cancelled, 11) << "the last action given replaces the earlier one";

  window.reset();
  EXPECT_EQ(OpenView(), nullptr) << "released with the window";
  EXPECT_EQ(host::CurrentTarget(), nullptr);
}

}  // namespace
}  // namespace eoc::platform

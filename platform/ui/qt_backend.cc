#include "eoc/host_api/qt_backend.h"

#include <QApplication>
#include <QClipboard>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>
#include <cstdio>
#include <mutex>

#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/ui/device_dialog.h"
#include "platform/ui/layout_window_view.h"
#include "platform/ui/preview_window.h"
#include "platform/ui/qt_text.h"

namespace eoc::platform {
namespace {

// System icon numbers as the module passes them.
QMessageBox::Icon IconOf(int icon) {
  switch (icon) {
    case 32513:  // hand
      return QMessageBox::Critical;
    case 32514:  // question
      return QMessageBox::Question;
    case 32515:  // exclamation
      return QMessageBox::Warning;
    case host::kIconAsterisk:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

class QtUi : public UiBackend {
 public:
  void Message(std::string_view text, std::string_view caption, int icon) override {
    QMessageBox box(IconOf(icon), QtText(caption), QtText(text), QMessageBox::Ok);
    box.exec();
  }

  bool StopPrompt(std::string_view text) override { return AskAtStop(text) != StopAnswer::kEnd; }

  StopAnswer AskAtStop(std::string_view text) override {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QtText(text));
    box.setObjectName("detencion");
    QPushButton* end = box.addButton(QString::fromLatin1(kStopEnd), QMessageBox::DestructiveRole);
    QPushButton* all =
        box.addButton(QString::fromLatin1(kStopGoOnWithAll), QMessageBox::AcceptRole);
    QPushButton* go_on = box.addButton(QString::fromLatin1(kStopGoOn), QMessageBox::AcceptRole);
    end->setObjectName("terminar");
    all->setObjectName("continuar-todas");
    go_on->setObjectName("continuar");
    box.setDefaultButton(go_on);
    box.setEscapeButton(go_on);  // Esc never ends the application
    box.exec();
    if (box.clickedButton() == end) return StopAnswer::kEnd;
    return box.clickedButton() == all ? StopAnswer::kGoOnWithAll : StopAnswer::kGoOn;
  }

  void SetClipboard(std::string_view text) override {
    QGuiApplication::clipboard()->setText(QtText(text));
  }
  std::string Clipboard() override { return HostText(QGuiApplication::clipboard()->text()); }

  // Shown without waiting; also written to standard error for the record.
  // Notices that come while one is on the screen join it, so a cause that
  // repeats page after page opens one box, not one per page.
  void Notice(std::string_view text) override {
    // The terminal reads UTF-8; the module's texts are Windows-1252.
    const std::string line = Utf8From1252(text);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (notices_) {
      notices_->setText(notices_->text() + QStringLiteral("\n") + QtText(text));
      return;
    }
    notices_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Aviso"), QtText(text),
                               QMessageBox::Ok);
    notices_->setAttribute(Qt::WA_DeleteOnClose);
    notices_->setModal(false);
    notices_->show();
  }

  bool ChooseDevice(host::ZafGlobals& zaf) override {
    DeviceDialog dialog(zaf);
    if (dialog.exec() != QDialog::Accepted) return false;
    FillZaf(dialog.Answer(), zaf);
    return true;
  }

  bool Preview(const PageNames& pages) override {
    PreviewWindow preview(pages.All());
    return preview.exec() == QDialog::Accepted;
  }

  std::unique_ptr<WindowView> OpenWindow(const host::WindowDecl& layout) override {
    auto view = std::make_unique<LayoutWindowView>(layout);
    QCoreApplication::processEvents();
    return view;
  }

  void Pump() override { QCoreApplication::processEvents(); }

 private:
  QPointer<QMessageBox> notices_;  // the notice box on the screen, if any
};

// Qt's own texts (standard buttons, file dialog) in Spanish, like ours, from
// Qt's Spanish translations where they are installed.
void LoadQtSpanish() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!QCoreApplication::instance()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(translator);
    } else {
      delete translator;
    }
  });
}

}  // namespace

std::unique_ptr<UiBackend> MakeQtUi() {
  LoadQtSpanish();
  return std::make_unique<QtUi>();
}

}  // namespace eoc::platform

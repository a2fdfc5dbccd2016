// A purchasing application with a window of its own: its button prints the
// orders of company 01, warehouse 01 through the module's Qt windows (the
// device dialog, the progress window and the preview), and the window then
// says what the run did.
//
//   eoc demo-db --db sqlite:demo.sqlite
//   print-window sqlite:demo.sqlite PAGES_DIR [--scripted]
//
// --scripted is for a run nobody watches (QT_QPA_PLATFORM=offscreen): the
// button is pressed at once, the device dialog accepted as it opens (page
// images into PAGES_DIR), the preview closed without printing, and the
// program ends with the run.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <string>

#include "eoc/embed.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/private_runtime_dir.h"

namespace {

// What the run did, in the window and on standard output.
QString Told(const eoc::RunResult& r) {
  std::printf("response: %d\npages: %ld\norders reported printed: %zu\n", r.response, r.pages,
              r.orders_reported.size());
  std::fflush(stdout);
  if (!r.status.ok()) return QString::fromStdString(r.status.message());
  if (r.response != 1) return QStringLiteral("No se imprimió: respuesta %1").arg(r.response);
  QString text =
      QStringLiteral("%1 órdenes impresas en %2 páginas").arg(r.orders_printed.size()).arg(r.pages);
  if (const eoc::Status s = r.FellShort(); !s.ok())
    text += QStringLiteral("\n") + QString::fromStdString(s.message());
  return text;
}

// Answers the module's windows as they open: the device dialog with the
// choice it opens with (cancelled when it refuses that choice), any other
// window (the preview, a message) closed.
void AnswerWindows() {
  static bool chosen = false;
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog) return;
  // A message over the window first (the dialog's word on a choice it refuses).
  for (QMessageBox* box : dialog->findChildren<QMessageBox*>()) {
    if (box->isVisible()) dialog = box;
  }
  // Answered from the event loop, not from here: an answer may open a
  // window of its own, which this timer then answers too.
  if (dialog->objectName() == QLatin1String("dispositivo") && !chosen) {
    chosen = true;
    QTimer::singleShot(0, dialog, &QDialog::accept);
  } else {
    QTimer::singleShot(0, dialog, &QDialog::reject);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const eoc::platform::PrivateRuntimeDir runtime;  // before Qt, which wants one
  QApplication app(argc, argv);
  const bool scripted = argc == 4 && std::string(argv[3]) == "--scripted";
  if (argc != 3 && !scripted) {
    std::fprintf(stderr, "usage: %s DATABASE_URL PAGES_DIR [--scripted]\n", argv[0]);
    return 1;
  }
  if (const eoc::Status s = eoc::UseDatabase(argv[1]); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], s.message().c_str());
    return 1;
  }
  if (const eoc::Status s = eoc::LoadModule(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  // The Qt windows answer the module on this thread, the one that made the
  // QApplication; the device dialog opens with page images into PAGES_DIR.
  eoc::InstallUi(eoc::MakeQtUi());
  {
    eoc::DeviceAnswer device;
    device.destination = "MetaFile";
    device.file_base = std::string(argv[2]) + "/OC";
    eoc::host::GlobalsLock lock;
    eoc::platform::FillZaf(device, eoc::host::ZAF);
    eoc::host::GLO.CIAUSR = "01";  // company
    eoc::host::GLO.BODEGA = "01";  // warehouse
    eoc::host::GLO.PRCIMP = 0;     // the orders in tramit state 1
    eoc::host::GLO.SALTORPMTO = 0;
    eoc::host::GLO.QCL.Free();
    eoc::host::GLO.QTX.Free();
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Órdenes de compra"));
  auto* layout = new QVBoxLayout(&window);
  auto* print = new QPushButton(QStringLiteral("Imprimir órdenes"));
  auto* outcome = new QLabel(QStringLiteral("Base de datos: %1").arg(argv[1]));
  layout->addWidget(print);
  layout->addWidget(outcome);
  int exit_code = 1;
  QObject::connect(print, &QPushButton::clicked, [&] {
    print->setEnabled(false);
    const eoc::RunResult r = eoc::Run();  // returns once the run has ended
    outcome->setText(Told(r));
    exit_code = r.status.ok() && r.response == 1 && r.FellShort().ok() ? 0 : 1;
    print->setEnabled(true);
    if (scripted) app.quit();
  });
  window.show();

  QTimer answering;
  if (scripted) {
    QObject::connect(&answering, &QTimer::timeout, AnswerWindows);
    answering.start(50);
    QTimer::singleShot(0, print, &QPushButton::click);
  }
  const int ended = app.exec();
  return scripted ? exit_code : ended;
}

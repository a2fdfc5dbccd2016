/*
 * Lets the user choose where a run's output goes and hands the choice back as a DeviceAnswer. The
 * constructor fills the widgets from the globals, replacing blank or unusable values with
 * defaults, and Answer() reads the widgets back in the same terms. accept() passes that answer
 * through CheckDeviceAnswer and closes the dialog just when it is good. The widgets hold the whole
 * state except the font colour, which is carried through unchanged. Printer queries take
 * PrintSupportMutex for as short a stretch as they need.
 */
#include "platform/ui/device_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <initializer_list>

#include "eoc/host_api/device_answer.h"
#include "eoc/layout.h"
#include "platform/printer/print_support.h"
#include "platform/ui/qt_text.h"

namespace eoc::platform {
namespace {

// The destination words as the run compares them; the first is any printer.
constexpr const char* kDestinations[] = {"Impresora", "Disco", "MetaFile", "Archivo"};

// Returns the widget with its own type, so that making, naming and storing it fit in one
// expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

DeviceDialog::DeviceDialog(const host::ZafGlobals& current, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dispositivo de salida"));
  // The name a test or an accessibility tool finds the dialog by.
  setObjectName("dispositivo");
  setModal(true);

  destination_ = Named(new QComboBox(this), "destino");
  for (const char* d : kDestinations) destination_->addItem(QString::fromLatin1(d));
  // The stored text is padded, hence the trim, and MatchFixedString ignores case: "metafile"
  // selects "MetaFile". A blank or unknown word gives -1 and falls back to the first entry.
  const int dest = destination_->findText(QtText(current.DESTINO.trimmed()), Qt::MatchFixedString);
  destination_->setCurrentIndex(dest < 0 ? 0 : dest);

  printer_ = Named(new QComboBox(this), "impresora");
  paper_ = Named(new QLabel(this), "papel");
  {
    // The block ends before ShowPaper is called, because ShowPaper takes this same mutex.
    MutexLock lock(&PrintSupportMutex());
    printer_->addItems(QPrinterInfo::availablePrinterNames());
    // The device in use (the one the host program named) before the
    // system's default.
    int chosen = printer_->findText(QtText(current.SAVPRINTER.trimmed()));
    // With no default printer either, the box keeps the entry it selected when it was filled.
    if (chosen < 0) chosen = printer_->findText(QPrinterInfo::defaultPrinterName());
    if (chosen >= 0) printer_->setCurrentIndex(chosen);
  }
  ShowPaper();
  // Connected after the list is filled and the printer selected; earlier, those changes would call
  // ShowPaper while the mutex is held.
  connect(printer_, &QComboBox::currentTextChanged, this, [this] { ShowPaper(); });

  generic_printer_ = Named(new QLineEdit(this), "generica");
  generic_printer_->setText(current.GENPRINT.empty() ? QStringLiteral("PDF")
                                                     : QtText(current.GENPRINT.trimmed()));

  copies_ = Named(new QSpinBox(this), "copias");
  // The range comes before the value: a spin box starts with 0 to 99 and would cut a stored 150 to
  // 99. A stored 0 or less becomes 1.
  copies_->setRange(1, 999);
  copies_->setValue(current.NCOPIAS.get() > 0 ? current.NCOPIAS.get() : 1);

  file_base_ = Named(new QLineEdit(this), "archivo");
  file_base_->setMaxLength(static_cast<int>(current.TMPFILE.kSize));
  file_base_->setText(QtText(current.TMPFILE.trimmed()));
  auto* browse = Named(new QPushButton(QStringLiteral("Examinar…"), this), "examinar");
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Archivo de salida"), file_base_->text());
    // Cancelling the file dialog gives an empty name, and the path already in the field stays.
    if (!chosen.isEmpty()) file_base_->setText(chosen);
  });
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file_base_, 1);
  file_row->addWidget(browse);

  font_ = Named(new QCheckBox(QStringLiteral("Una fuente para todo el reporte"), this), "fuente");
  font_->setChecked(current.SLCFONT != 0);
  typeface_ = Named(new QFontComboBox(this), "tipografia");
  typeface_->setCurrentFont(QFont(current.TYPEFACE.empty() ? QStringLiteral("Arial")
                                                           : QtText(current.TYPEFACE.trimmed())));
  size_ = Named(new QSpinBox(this), "tamano");
  // A stored size of 0 opens as 8, while 3 is raised to 4 and 100 lowered to 72 by the range.
  size_->setRange(4, 72);
  size_->setValue(current.FONTSIZE.get() > 0 ? current.FONTSIZE.get() : 8);
  font_color_ = current.FONTCOLOR.get();  // no colour choice here: kept as it was
  const int style = current.FONTSTYLE.get();
  bold_ = Named(new QCheckBox(QStringLiteral("Negrita"), this), "negrita");
  // The weight is a number, not a flag. The remainder drops the italic flag and any flag that is a
  // multiple of it, which leaves the weight to compare as long as weights stay below kStyleItalic.
  bold_->setChecked(style % host::kStyleItalic >= host::kWeightBold);
  italic_ = Named(new QCheckBox(QStringLiteral("Cursiva"), this), "cursiva");
  italic_->setChecked(style & host::kStyleItalic);
  underline_ = Named(new QCheckBox(QStringLiteral("Subrayado"), this), "subrayado");
  underline_->setChecked(style & host::kStyleUnderline);

  landscape_ = Named(new QCheckBox(QStringLiteral("Horizontal"), this), "horizontal");
  landscape_->setChecked(current.LANDSCAPE != 0);

  // Tab follows the order in which the widgets were made, which matches the rows here; a row that
  // moves needs its widget made at the matching place.
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Destino"), destination_);
  form->addRow(QStringLiteral("Impresora"), printer_);
  form->addRow(QStringLiteral("Papel"), paper_);
  form->addRow(QStringLiteral("Impresora genérica"), generic_printer_);
  form->addRow(QStringLiteral("Copias"), copies_);
  form->addRow(QStringLiteral("Archivo de salida"), file_row);
  form->addRow(font_);
  form->addRow(QStringLiteral("Tipo de letra"), typeface_);
  form->addRow(QStringLiteral("Tamaño"), size_);
  form->addRow(bold_);
  form->addRow(italic_);
  form->addRow(underline_);
  form->addRow(QStringLiteral("Orientación"), landscape_);
  // The font fields count only for one font for the whole report.
  for (QWidget* w : std::initializer_list<QWidget*>{typeface_, size_, bold_, italic_, underline_}) {
    // Set by hand once, since toggled reports just later changes. A disabled field keeps its
    // value, and Answer() still reads it.
    w->setEnabled(font_->isChecked());
    connect(font_, &QCheckBox::toggled, w, &QWidget::setEnabled);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  // accept is virtual, so this reaches DeviceDialog::accept and its check.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void DeviceDialog::accept() {
  // A printer chosen for printer output must be there; the other
  // destinations print on the device in use, which the run reports.
  const Status s = CheckDeviceAnswer(Answer(), destination_->currentIndex() == 0);
  // Returning without QDialog::accept keeps the dialog open with the entries as typed, so the user
  // can correct them.
  if (!s.ok()) {
    QMessageBox::warning(this, windowTitle(), QtText(s.message()));
    return;
  }
  QDialog::accept();
}

void DeviceDialog::ShowPaper() {
  const QString name = printer_->currentText();
  // The box has no text when the system lists no printers.
  if (name.isEmpty()) {
    paper_->setText(QStringLiteral("sin impresora"));
    return;
  }
  // Starts out invalid, and stays so when the printer is gone or names no paper; the label then
  // reads "desconocido".
  QPageSize paper;
  {
    MutexLock lock(&PrintSupportMutex());
    paper = QPrinterInfo::printerInfo(name).defaultPageSize();
  }
  paper_->setText(paper.isValid() ? paper.name() : QStringLiteral("desconocido"));
}

DeviceAnswer DeviceDialog::Answer() const {
  DeviceAnswer a;
  a.destination = HostText(destination_->currentText());
  // A printer is chosen only for printer output; the others keep the device.
  if (destination_->currentIndex() == 0) a.printer = HostText(printer_->currentText());
  a.generic_printer = HostText(generic_printer_->text());
  a.file_base = HostText(file_base_->text());
  a.copies = copies_->value();
  a.font = font_->isChecked();
  a.typeface = HostText(typeface_->currentFont().family());
  a.font_size = size_->value();
  a.font_color = font_color_;
  // The reverse of the split in the constructor: one weight plus the flags. A stored weight above
  // kWeightBold comes back as kWeightBold, since the box knows just two weights.
  a.font_style = (bold_->isChecked() ? host::kWeightBold : host::kWeightRegular) +
                 (italic_->isChecked() ? host::kStyleItalic : 0) +
                 (underline_->isChecked() ? host::kStyleUnderline : 0);
  a.landscape = landscape_->isChecked();
  return a;
}

}  // namespace eoc::platform

// The output-device dialog: destination, printer, copies, print file base,
// one font for the whole report, orientation. Its widgets carry object
// names (destino, impresora, generica, copias, archivo, fuente, tipografia,
// tamano, negrita, cursiva, subrayado, horizontal) for keyboard-free use.
#pragma once

#include <QDialog>

#include "eoc01/host/globals.h"
#include "platform/ui/backend.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;

namespace eoc::platform {

class DeviceDialog : public QDialog {
 public:
  // Opens on the choice the globals hold from an earlier run, where they
  // hold one.
  explicit DeviceDialog(const host::ZafGlobals& current, QWidget* parent = nullptr);

  // The choice as the widgets show it.
  DeviceAnswer Answer() const;

  // Accepts only a choice that passes CheckDeviceAnswer; otherwise says why
  // and stays open.
  void accept() override;

 private:
  QComboBox* destination_;
  QComboBox* printer_;
  QLineEdit* generic_printer_;
  QSpinBox* copies_;
  QLineEdit* file_base_;
  QCheckBox* font_;
  QFontComboBox* typeface_;
  QSpinBox* size_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QCheckBox* underline_;
  QCheckBox* landscape_;
  int font_color_;
};

}  // namespace eoc::platform

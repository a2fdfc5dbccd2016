// The output-device dialog: destination, printer (with its default paper),
// copies, print file base (typed or browsed), one font for the whole report
// (its fields enabled only while it is chosen), orientation. Its widgets
// carry object names (destino, impresora, papel, generica, copias, archivo,
// examinar, fuente, tipografia, tamano, negrita, cursiva, subrayado,
// horizontal) for keyboard-free use. Tab moves between the fields, Return
// accepts, Esc cancels.
#pragma once

#include <QDialog>

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"

class QCheckBox;
class QComboBox;
class QLabel;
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
  void ShowPaper();

  QComboBox* destination_;
  QComboBox* printer_;
  QLabel* paper_;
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

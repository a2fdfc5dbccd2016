#include "platform/ui/device_answer.h"

#include "eoc01/host/output.h"

namespace eoc::platform {

void FillZaf(const DeviceAnswer& answer, host::ZafGlobals& zaf) {
  zaf.DESTINO = answer.destination;
  zaf.GENPRINT = answer.generic_printer;
  zaf.TMPFILE = answer.file_base;
  zaf.NCOPIAS = static_cast<std::int16_t>(answer.copies);
  zaf.SLCFONT = answer.font ? 1 : 0;
  zaf.TYPEFACE = answer.typeface;
  zaf.FONTSIZE = answer.font_size;
  zaf.FONTCOLOR = answer.font_color;
  zaf.FONTSTYLE = answer.font_style;
  zaf.LANDSCAPE = answer.landscape ? 1 : 0;
  if (!answer.printer.empty()) host::SetPrinterProperty(host::kPrinterDevice, answer.printer);
}

}  // namespace eoc::platform

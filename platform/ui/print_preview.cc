// The print-preview object of a run: takes the page list and shows it
// through the installed back end.
#include <string>
#include <vector>

#include "eoc01/host/output.h"
#include "platform/ui/backend.h"

namespace eoc::host {
namespace {

class PrintPreview : public PRINTPREVIEWCLASS {
 public:
  void Init(PageList& pages) override {
    files_.clear();
    pages.ForEach([&](const PageEntry& e) { files_.emplace_back(e.PRINTPREVIEWIMAGE.trimmed()); });
  }
  // The layout values (zoom, first page, pages across and down) and the two
  // options are the preview's own choice: it always opens on page 1, fitted.
  Byte Display(std::int16_t, std::int32_t, std::int16_t, std::int16_t) override {
    return platform::Ui().Preview(files_) ? 1 : 0;
  }
  void Kill() override {
    files_.clear();
    files_.shrink_to_fit();
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<PRINTPREVIEWCLASS> NewPrintPreview() { return std::make_unique<PrintPreview>(); }

}  // namespace eoc::host

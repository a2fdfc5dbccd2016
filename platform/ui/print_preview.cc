// The print-preview object of a run: takes the page list and shows it
// through the installed back end.
#include "eoc/host_api/backend.h"
#include "eoc/output.h"

namespace eoc::host {
namespace {

class PrintPreview : public PRINTPREVIEWCLASS {
 public:
  // The list stays the run's; the preview reads it when it is shown.
  void Init(PageList& pages) override { pages_ = &pages; }
  // The layout values (zoom, first page, pages across and down) and the two
  // options are the preview's own choice: it always opens on page 1, fitted.
  Byte Display(std::int16_t, std::int32_t, std::int16_t, std::int16_t) override {
    static const PageList kNoPages;
    return platform::Ui().Preview(platform::PageNames(pages_ ? *pages_ : kNoPages)) ? 1 : 0;
  }
  void Kill() override { pages_ = nullptr; }

 private:
  const PageList* pages_ = nullptr;
};

}  // namespace

std::unique_ptr<PRINTPREVIEWCLASS> NewPrintPreview() { return std::make_unique<PrintPreview>(); }

}  // namespace eoc::host

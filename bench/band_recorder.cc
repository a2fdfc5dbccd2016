/*
 * Captures the calls a run makes on its report and plays them back, timed, into a second report of
 * the real engine. RecordNextReport arms one process-wide Recording; the PrepareReport at the end
 * of the file then wraps the engine's report in a RecordingReport, which logs calls as Events and
 * forwards them. ReplayRecordedReport works only after that report has been closed. The shared
 * state has no lock.
 */
#include "bench/band_recorder.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "eoc/report.h"

namespace eoc::bench {
namespace {

using PrepareFn = std::unique_ptr<host::Report> (*)(const host::ReportDecl&,
                                                    std::span<const host::BoundValue>);

// RTLD_NEXT skips this executable's own PrepareReport; a plain call by name would come back to it
// and recurse. The mangled string spells out the parameter types, so it must change along with the
// signature.
PrepareFn RealPrepareReport() {
  static const PrepareFn real = reinterpret_cast<PrepareFn>(
      dlsym(RTLD_NEXT,
            "_ZN3eoc4host13PrepareReportERKNS0_10ReportDeclESt4spanIKNS0_"
            "10BoundValueELm18446744073709551615EE"));
  return real;
}

// One shape for all kinds: for kBand, `control` carries the band number.
struct Event {
  enum Kind { kOpen, kProperty, kFont, kBand, kEnd, kClose } kind;
  int control = 0, property = 0, size = 0, color = 0, style = 0;
  std::string text;        // property value or typeface
  std::size_t values = 0;  // kBand: offset of the bound values' bytes
};

// `layout` and the addresses in `bound` are borrowed: the bound variables must live until the last
// band is printed, the layout until the replay is over.
struct Recording {
  bool armed = false;
  bool done = false;
  const host::ReportDecl* layout = nullptr;
  std::vector<host::BoundValue> bound;
  std::size_t values_size = 0;
  std::vector<Event> events;
  std::vector<unsigned char> values;
};

Recording& TheRecording() {
  static Recording r;
  return r;
}

class RecordingReport : public host::Report {
 public:
  explicit RecordingReport(std::unique_ptr<host::Report> real) : real_(std::move(real)) {}
  void SetProperty(int control, int property, std::string_view value) override {
    Add({Event::kProperty, control, property, 0, 0, 0, std::string(value)});
    real_->SetProperty(control, property, value);
  }
  void SetFont(int control, std::string_view face, int size, int color, int style) override {
    Add({Event::kFont, control, 0, size, color, style, std::string(face)});
    real_->SetFont(control, face, size, color, style);
  }
  int LastControl() const override { return real_->LastControl(); }
  void Open() override {
    Add({Event::kOpen});
    real_->Open();
  }
  void AttachPageList(host::PageList& pages) override { real_->AttachPageList(pages); }
  void PrintBand(int number) override {
    Recording& r = TheRecording();
    Event e{Event::kBand, number};
    // An offset stays valid when the vector reallocates. With bound sizes 4 and 8 each band adds
    // 12 bytes, so the third band starts at 24.
    e.values = r.values.size();
    for (const host::BoundValue& b : r.bound) {
      const auto* p = static_cast<const unsigned char*>(b.address);
      r.values.insert(r.values.end(), p, p + b.size);
    }
    Add(std::move(e));
    real_->PrintBand(number);
  }
  void EndReport() override {
    Add({Event::kEnd});
    real_->EndReport();
  }
  std::vector<int> PagesLost() const override { return real_->PagesLost(); }
  void Close() override {
    Add({Event::kClose});
    real_->Close();
    // Set only once the engine's Close has returned; a run that never closes its report cannot be
    // replayed.
    TheRecording().done = true;
  }

 private:
  static void Add(Event e) { TheRecording().events.push_back(std::move(e)); }
  std::unique_ptr<host::Report> real_;
};

}  // namespace

void RecordNextReport() {
  Recording& r = TheRecording();
  r = Recording{};
  r.armed = true;
}

platform::Status ReplayRecordedReport(ReplayedReport& result) {
  Recording& r = TheRecording();
  if (!r.done || !r.layout) return platform::Status::Internal("no report was recorded");
  // Holds one band's values at a time, packed in recording order: sizes 4 and 8 are bound at
  // offsets 0 and 4.
  std::vector<unsigned char> storage(r.values_size);
  std::vector<host::BoundValue> bound = r.bound;
  std::size_t at = 0;
  for (host::BoundValue& b : bound) {
    b.address = storage.data() + at;
    at += static_cast<std::size_t>(b.size);
  }
  // Calls the engine directly, so the replay is not itself recorded.
  std::unique_ptr<host::Report> report = RealPrepareReport()(*r.layout, bound);
  host::PageList pages;
  const double start = Now();
  for (const Event& e : r.events) {
    switch (e.kind) {
      case Event::kOpen:
        report->Open();
        report->AttachPageList(pages);
        break;
      case Event::kProperty:
        // The replay never prints: the pages stay files.
        if (e.property != host::kPropPrintPreviewed)
          report->SetProperty(e.control, e.property, e.text);
        break;
      case Event::kFont:
        report->SetFont(e.control, e.text, e.size, e.color, e.style);
        break;
      case Event::kBand:
        // Must come before PrintBand, since the new report was bound to addresses inside
        // `storage`.
        std::memcpy(storage.data(), r.values.data() + e.values, storage.size());
        report->PrintBand(e.control);
        ++result.bands;
        break;
      case Event::kEnd:
        report->EndReport();
        break;
      case Event::kClose:
        report->Close();
        break;
    }
  }
  // `seconds` and `pages` are overwritten, while `bands` and `page_texts` add to what the caller
  // passed in.
  result.seconds = Now() - start;
  result.pages = pages.Records();
  for (int i = 1; i <= result.pages; ++i) {
    host::PageEntry e;
    if (pages.Get(i, e))
      result.page_texts.push_back(PageText(std::string(e.PRINTPREVIEWIMAGE.trimmed())));
  }
  return platform::Status::Ok();
}

}  // namespace eoc::bench

// Stands in for the engine's entry within eoc-bench; see band_recorder.h.
std::unique_ptr<eoc::host::Report> eoc::host::PrepareReport(const ReportDecl& layout,
                                                            std::span<const BoundValue> bound) {
  using eoc::bench::TheRecording;
  std::unique_ptr<Report> real = eoc::bench::RealPrepareReport()(layout, bound);
  auto& r = TheRecording();
  if (!r.armed || !real) return real;
  // Disarmed at the first report, so later ones go unwrapped until RecordNextReport is called
  // again.
  r.armed = false;
  r.layout = &layout;
  r.bound.assign(bound.begin(), bound.end());
  r.values_size = 0;
  for (const BoundValue& b : bound) r.values_size += static_cast<std::size_t>(b.size);
  return std::make_unique<eoc::bench::RecordingReport>(std::move(real));
}

// The report object the module prepares: the band engine, with its finished
// pages written as metafiles into the attached page list, pictures read
// from their files, and printing of the listed pages when it closes.
#include "eoc/report.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/fonts/font_metrics.h"
#include "platform/output/destinations.h"
#include "platform/report/band_engine.h"
#include "platform/report/page_files.h"
#include "platform/report/page_writer.h"
#include "platform/report/picture_file.h"
#include "platform/run_tally.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::host {
namespace {

thread_local Target* t_target = nullptr;

class EngineReport final : public Report, private platform::PageSink {
 public:
  EngineReport(const ReportDecl& layout, std::span<const BoundValue> bound)
      : engine_(layout, bound) {
    engine_.SetSink(this);
  }
  ~EngineReport() override {
    if (t_target == this) t_target = nullptr;
  }

  void SetProperty(int control, int property, std::string_view value) override {
    if (property == kPropText) {
      const ControlDecl* c = engine_.Control(control);
      if (c && c->kind == Kind::kImage) {
        LoadImage(control, host::TrimRight(value));
        return;
      }
    }
    engine_.SetProperty(control, property, value);
  }
  void SetFont(int control, std::string_view typeface, int size, int color, int style) override {
    engine_.SetFont(control, typeface, size, color, style);
  }
  int LastControl() const override { return engine_.LastControl(); }

  void Open() override {}
  void AttachPageList(PageList& pages) override { pages_ = &pages; }
  void PrintBand(int number) override {
    const long started = engine_.groups_started();
    engine_.PrintBand(number);
    if (engine_.groups_started() != started) platform::CountOrderStarted(engine_.outer_key());
  }
  // The last page is written, and every page in the list, when it returns.
  void EndReport() override {
    engine_.EndReport();
    TakeWrittenPages(true);
  }
  std::vector<int> PagesLost() const override { return pages_lost_; }

  // Prints at most once, however often it is called.
  void Close() override {
    if (closed_) return;
    closed_ = true;
    TakeWrittenPages(true);
    // A report missing pages is not printed as if it were whole.
    if (!engine_.print_previewed() || files_.empty() || write_failed_) {
      sink_.reset();
      return;
    }
    // The job made alongside the layout is the one printed, unless the
    // printer settings changed since it started: then the pages are
    // printed from their images.
    const bool same = sink_decided_ && SameTarget(sink_settings_, platform::ThreadPrinter());
    platform::Status s;
    if (same && !sink_begun_.ok())
      s = sink_begun_;  // its print file could not be begun
    else if (same && sink_)
      s = sink_->Deliver();
    else
      s = platform::PrintPages(files_.files(), platform::ThreadPrinter());
    sink_.reset();
    if (!s.ok()) {
      Notice("No se pudo imprimir: " + platform::HostText(s.message()));
      platform::CountOutputFailed();
    }
  }

 private:
  // Pictures are kept at about 200 dots per inch of their control: enough
  // for print, and a large picture does not make every page large.
  void LoadImage(int control, std::string_view path) {
    constexpr int kDotsPerInch = 200;
    const ControlDecl* c = engine_.Control(control);
    auto dots = [](int thousandths) {
      return thousandths > 0 ? thousandths * kDotsPerInch / 1000 + 1 : 0;
    };
    platform::DrawImage image;
    if (!path.empty()) {
      const platform::Status s =
          platform::ReadPictureFile(platform::SystemPath(path), dots(c->w), dots(c->h), image);
      if (!s.ok()) {
        Notice("No se pudo leer la imagen " + std::string(path) + ": " + s.message());
        image = platform::DrawImage{};
      }
    }
    engine_.SetImage(control, std::move(image));
  }

  static bool SameTarget(const platform::PrinterSettings& a, const platform::PrinterSettings& b) {
    return a.to_file == b.to_file && a.file_name == b.file_name && a.copies == b.copies &&
           a.archival.enabled == b.archival.enabled && a.archival.subject == b.archival.subject &&
           a.archival.author == b.archival.author;
  }

  // The destination the printer settings choose gets each page as it is
  // finished, when its job is to be made alongside the layout.
  void SendToSink(platform::PageDrawing& page, const std::vector<std::string>& keys) {
    if (!sink_decided_) {
      sink_decided_ = true;
      sink_settings_ = platform::ThreadPrinter();
      sink_begun_ =
          platform::SinkWhileLaidOut(sink_settings_, platform::Ui().PrintsAfterPreview(), sink_);
    }
    if (sink_) sink_->Add(page, keys);
  }

  void PageFinished(const platform::PageDrawing& page, int page_number) override {
    platform::PageDrawing copy = page;
    TakeFinishedPage(copy, page_number);
  }
  // The page image is encoded here and written by the page writer (the
  // pages written so far join the list in their order); the drawing itself
  // goes to the sink.
  void TakeFinishedPage(platform::PageDrawing& page, int page_number) override {
    if (pages_) {
      platform::PageWriter::Page p;
      p.number = page_number;
      p.encoded = platform::EncodeMetafile(page, p.bytes);
      const auto keys = engine_.page_keys();
      p.keys.assign(keys.begin(), keys.end());
      if (!write_failed_) SendToSink(page, p.keys);
      writer_.Add(std::move(p));
      TakeWrittenPages(false);
    }
    platform::Ui().Pump();
  }

  void TakeWrittenPages(bool all) {
    for (const platform::PageWriter::Written& w : writer_.Take(all)) {
      if (w.status.ok()) {
        PageEntry entry;
        entry.PRINTPREVIEWIMAGE = w.path;
        pages_->Add(entry);
        platform::CountPageWritten();
        continue;
      }
      sink_.reset();  // the pages will not be printed
      pages_lost_.push_back(w.number);
      for (const std::string& key : w.keys) platform::CountPagesLost(key);
      if (!write_failed_) {
        write_failed_ = true;  // said once per report, not once per page
        Notice("No se pudo escribir la imagen de la pagina: " +
               platform::HostText(w.status.message()));
        platform::CountOutputFailed();
      }
    }
  }

  platform::BandEngine engine_;
  platform::PageFiles files_;
  platform::PageWriter writer_{files_};  // stops before the page files go
  // Where the pages go besides their images, chosen at the first page.
  std::unique_ptr<platform::OutputSink> sink_;
  bool sink_decided_ = false;
  platform::PrinterSettings sink_settings_;
  platform::Status sink_begun_;
  PageList* pages_ = nullptr;
  bool closed_ = false;
  bool write_failed_ = false;
  std::vector<int> pages_lost_;  // their numbers, in order
};

}  // namespace

std::unique_ptr<Report> PrepareReport(const ReportDecl& layout, std::span<const BoundValue> bound) {
  // A face the layout or the device choice names but the machine lacks is
  // told like the report's other troubles.
  static std::once_flag faces_told;
  std::call_once(faces_told, [] {
    platform::SetMissingFaceNotice([](std::string_view text) { platform::Ui().Notice(text); });
  });
  return std::make_unique<EngineReport>(layout, bound);
}

void SetTarget(Target* target) { t_target = target; }
Target* CurrentTarget() { return t_target; }

void SetProperty(int control, int property, std::string_view value) {
  if (t_target) t_target->SetProperty(control, property, value);
}
void SetFont(int control, std::string_view typeface, int size, int color, int style) {
  if (t_target) t_target->SetFont(control, typeface, size, color, style);
}
int LastControl() { return t_target ? t_target->LastControl() : 0; }

}  // namespace eoc::host

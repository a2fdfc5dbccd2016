#include "platform/output/destinations.h"

#include "platform/output/print_file_sink.h"
#include "platform/output/printer_sink.h"

namespace eoc::platform {
namespace {

struct Destination {
  // Whether the settings choose it.
  bool (*chosen)(const PrinterSettings& settings);
  // Whether its job is made while the report is laid out even when the
  // preview may not print: a print file costs threads of its own and a
  // file dropped if unused, a printer job would be made for nothing.
  bool made_ahead;
  Status (*begin)(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink);
};

bool ToFile(const PrinterSettings& s) { return s.to_file; }
bool ToPrinter(const PrinterSettings& s) { return !s.to_file; }

// clang-format off
constexpr Destination kDestinations[] = {
  // chosen    made ahead  sink
  {ToFile,     true,       BeginPrintFileSink},
  {ToPrinter,  false,      BeginPrinterSink},
};
// clang-format on

const Destination* Chosen(const PrinterSettings& settings) {
  for (const Destination& d : kDestinations)
    if (d.chosen(settings)) return &d;
  return nullptr;
}

}  // namespace

Status SinkWhileLaidOut(const PrinterSettings& settings, bool prints_after_preview,
                        std::unique_ptr<OutputSink>& sink) {
  sink.reset();
  const Destination* d = Chosen(settings);
  if (!d || !(d->made_ahead || prints_after_preview)) return Status::Ok();
  return d->begin(settings, sink);
}

Status SinkFor(const PrinterSettings& settings, std::unique_ptr<OutputSink>& sink) {
  sink.reset();
  const Destination* d = Chosen(settings);
  if (!d) return Status::NotFound("no hay destino para las paginas");
  return d->begin(settings, sink);
}

}  // namespace eoc::platform

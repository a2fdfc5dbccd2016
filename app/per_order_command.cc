#include "app/per_order_command.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "app/commands.h"
#include "app/progress_line.h"
#include "app/termination.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/json_text.h"
#include "eoc/host_api/per_order.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

// A text from the database (an order number, a reason that quotes a value)
// on a terminal: its control characters shown as the manifest writes them,
// never sent. (Option values go through Shown, which also cuts them.)
std::string ShownAsInManifest(const std::string& text) {
  std::string out;
  platform::AppendEscaped(out, text, 0);
  return out;
}

// What the run did, for its last lines on standard output.
struct Tally {
  int orders = 0, printed = 0, not_reported = 0, failed = 0, documents = 0, jobs = 0;
};

void WriteTallyText(const Tally& t, const std::string& dir, const std::string& manifest) {
  std::printf("órdenes: %d (impresas %d, no reportadas %d, fallidas %d)\n", t.orders, t.printed,
              t.not_reported, t.failed);
  std::printf("documentos: %d en %s (%d procesos)\n", t.documents, dir.c_str(), t.jobs);
  if (!manifest.empty()) std::printf("manifiesto: %s\n", manifest.c_str());
}

void WriteTallyJson(const Tally& t, const std::string& dir, const std::string& manifest) {
  std::string out = "{\"orders\": " + std::to_string(t.orders) +
                    ", \"orders_printed\": " + std::to_string(t.printed) +
                    ", \"orders_not_reported\": " + std::to_string(t.not_reported) +
                    ", \"orders_failed\": " + std::to_string(t.failed) +
                    ", \"documents\": " + std::to_string(t.documents) +
                    ", \"folder\": " + platform::JsonText(dir) +
                    ", \"jobs\": " + std::to_string(t.jobs);
  if (!manifest.empty()) out += ", \"manifest\": " + platform::JsonText(manifest);
  std::printf("%s}\n", out.c_str());
}

// The run was asked to end by a signal: the process ends by it once the
// command's folders are gone.
int EndedBySignal() {
  std::fprintf(stderr, "eoc: ejecución interrumpida por la señal %s; no se imprimió nada más\n",
               SignalName(platform::EndSignal()));
  return 1;
}

}  // namespace

OrderSelection SelectionOf(const PrintRequest& r) {
  return {r.db_url, r.company, r.warehouse, r.mode, r.ranges};
}

RunGlobals GlobalsOf(const PrintRequest& r) {
  return {SelectionOf(r), r.new_page, r.empresa, r.nit, r.usuario};
}

void UseWholeRunArchival(const PrintRequest& r) {
  std::vector<SelectedOrder> orders;
  // A listing that fails leaves the subject empty; the run tells why.
  ListSelectedOrders(SelectionOf(r), orders).IgnoreFailure();
  UseArchivalPdf(r.pdf_a, {}, platform::Utf8From1252(r.empresa));
  UseArchivalOrders(orders);
}

int PerOrderCommand(const PrintRequest& r) {
  PerOrderOptions o;
  o.run = GlobalsOf(r);
  o.folder = r.per_order_dir;
  o.answers = r.answers;
  o.module_path = r.module_path;
  o.jobs = r.jobs;
  o.pdf_a = r.pdf_a;
  o.tell = [](std::string_view text, bool host) {
    std::fprintf(stderr, "%s%.*s\n", host ? "eoc: " : "", static_cast<int>(text.size()),
                 text.data());
  };
  std::atomic<int> done{0};
  std::unique_ptr<ProgressLine> progress;
  o.progress = [&](int n, int total) {
    done = n;
    if (!progress) {
      progress = std::make_unique<ProgressLine>([&done, total] {
        return "documentos: " + std::to_string(done.load()) + " de " + std::to_string(total);
      });
    }
  };
  const PerOrderResult result = PrintPerOrder(o);
  progress.reset();
  if (!result.status.ok()) return result.ended ? EndedBySignal() : Fail(result.status.message());

  Tally tally;
  tally.orders = static_cast<int>(result.rows.size());
  tally.documents = static_cast<int>(result.documents.size());
  tally.jobs = result.jobs;
  tally.printed = result.printed;
  tally.not_reported = result.not_reported;
  tally.failed = result.failed;
  for (const PerOrderDocument& d : result.documents) {
    if (!d.failed || d.unconnected) continue;  // told once for the run
    for (int row : d.rows) {
      const std::string& number = result.rows[static_cast<std::size_t>(row)].order.number;
      std::fprintf(stderr, "eoc: orden %s: %s\n", ShownAsInManifest(number).c_str(),
                   ShownAsInManifest(d.reason).c_str());
    }
  }
  (r.json ? WriteTallyJson : WriteTallyText)(tally, result.folder, result.manifest_file);
  std::fflush(stdout);
  if (result.ended) return EndedBySignal();
  if (!result.manifest.ok()) return Fail(result.manifest.message());
  if (tally.failed > 0)
    return Fail(std::to_string(tally.failed) + " órdenes fallaron; el manifiesto dice por qué");
  return 0;
}

}  // namespace eoc::app

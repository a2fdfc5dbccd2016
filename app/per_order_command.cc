#include "app/per_order_command.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/host_setup.h"
#include "app/per_order_manifest.h"
#include "app/per_order_worker.h"
#include "app/progress_line.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

constexpr int kMostJobs = 8;

// Worker processes change their working folder, so a SQLite file is named
// by its absolute path.
std::string AbsoluteUrl(const std::string& url) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (!url.starts_with(kSqlite)) return url;
  std::error_code ec;
  const fs::path p = fs::absolute(url.substr(kSqlite.size()), ec);
  return ec ? url : std::string(kSqlite) + p.string();
}

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores < kMostJobs ? cores : kMostJobs);
}

}  // namespace

platform::ArchivalPdf WholeRunArchival(const PrintRequest& r) {
  platform::ArchivalPdf a;
  a.enabled = r.pdf_a;
  a.author = platform::Utf8From1252(r.empresa);
  std::vector<ListedOrder> orders;
  // A listing that fails leaves the subject empty; the run tells why.
  if (!ListSelectedOrders(r, orders).ok()) return a;
  // A long run names its first and last orders and how many there are.
  constexpr std::size_t kNamed = 50;
  if (orders.size() > kNamed) {
    a.subject = orders.front().number + " ... " + orders.back().number + " (" +
                std::to_string(orders.size()) + " órdenes)";
    return a;
  }
  for (const ListedOrder& o : orders) a.subject += (a.subject.empty() ? "" : ", ") + o.number;
  return a;
}

int PerOrderCommand(PrintRequest r) {
  r.db_url = AbsoluteUrl(r.db_url);
  if (auto s = platform::UseDatabase(r.db_url); !s.ok()) return Fail(s.message());
  std::error_code ec;
  const fs::path dir_path = fs::absolute(r.per_order_dir, ec);
  if (ec) return Fail("carpeta no válida para --per-order: " + r.per_order_dir);
  fs::create_directories(dir_path, ec);
  if (!fs::is_directory(dir_path, ec)) {
    return Fail("no se puede usar la carpeta " + dir_path.string() + " para --per-order");
  }
  std::vector<ListedOrder> orders;
  if (auto s = ListSelectedOrders(r, orders); !s.ok()) return Fail(s.message());
  const std::vector<PlannedDocument> documents = PlanDocuments(orders);
  if (orders.empty()) {
    std::fputs("Revise: No hay Registros disponibles para Imprimir\n", stderr);
  }

  PerOrderSetup setup;
  setup.request = &r;
  setup.orders = &orders;
  setup.documents = &documents;
  setup.dir = dir_path.string();
  setup.metafile = r.answers.device.destination == "MetaFile";
  const int total = static_cast<int>(documents.size());
  int jobs = r.jobs > 0 ? r.jobs : DefaultJobs();
  if (jobs > total) jobs = total;

  // Painting text needs a GUI application in each worker, never a window.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const PrivateRuntimeDir runtime_dir;
  std::atomic<int> done{0};
  std::unique_ptr<ProgressLine> progress;
  const std::vector<DocumentResult> results = RunDocuments(setup, jobs, [&](int n) {
    done = n;
    if (!progress) {
      progress = std::make_unique<ProgressLine>([&done, total] {
        return "documentos: " + std::to_string(done.load()) + " de " + std::to_string(total);
      });
    }
  });
  progress.reset();

  ManifestInput in;
  in.dir = setup.dir;
  in.destination = r.answers.device.destination;
  in.company = platform::Utf8From1252(r.company);
  in.warehouse = platform::Utf8From1252(r.warehouse);
  in.pdf_a = r.pdf_a;
  in.orders = &orders;
  in.documents = &documents;
  in.results = &results;
  const platform::Status written = WriteManifest(in);

  int failed = 0, printed = 0, not_reported = 0;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const DocumentResult& res = results[d];
    for (int o : documents[d].orders) {
      bool reported = false;
      for (int k : res.reported) reported = reported || k == o;
      if (res.failed) {
        ++failed;
        if (res.unconnected) continue;  // told once for the run
        std::fprintf(stderr, "eoc: orden %s: %s\n",
                     orders[static_cast<std::size_t>(o)].number.c_str(), res.reason.c_str());
      } else {
        ++(reported ? printed : not_reported);
      }
    }
  }
  std::printf("órdenes: %zu (impresas %d, no reportadas %d, fallidas %d)\n", orders.size(), printed,
              not_reported, failed);
  std::printf("documentos: %d en %s (%d procesos)\n", total, setup.dir.c_str(), jobs);
  if (!written.ok()) return Fail(written.message());
  std::printf("manifiesto: %s/manifest.json\n", setup.dir.c_str());
  if (failed > 0)
    return Fail(std::to_string(failed) + " órdenes fallaron; el manifiesto dice por qué");
  return 0;
}

}  // namespace eoc::app

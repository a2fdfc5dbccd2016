#include "app/run_report.h"

#include <string>

#include "eoc01/host/globals.h"
#include "platform/dictionary/cp1252.h"
#include "platform/files/host_path.h"
#include "platform/host.h"

namespace eoc::app {
namespace {

std::string Utf8(std::string_view text) { return platform::Utf8From1252(text); }

std::string CopyName(const std::string& base, int n) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%03d.wmf", n);
  return base + suffix;
}

}  // namespace

void WriteRunReport(std::FILE* out) {
  std::fprintf(out, "GLOBALRESPONSE %d\n", static_cast<int>(host::GLOBALRESPONSE));
  std::fprintf(out, "GLO.QTX %d\n", host::GLO.QTX.Records());
  host::GLO.QTX.ForEach(
      [&](const host::QtxEntry& e) { std::fprintf(out, "  %s\n", Utf8(e.CNSOCP.view()).c_str()); });

  const std::vector<std::string> lost = platform::OrdersWithPagesLost();
  if (!lost.empty()) std::fprintf(out, "órdenes con páginas perdidas: %zu\n", lost.size());
  for (const std::string& key : lost) std::fprintf(out, "  %s\n", Utf8(key).c_str());

  const platform::ProgressCounters c = platform::Progress();
  std::fprintf(out, "páginas escritas: %ld\n", c.pages_written);
  if (host::GLOBALRESPONSE != 1) return;
  std::fprintf(out, "copias: %d\n", static_cast<int>(host::ZAF.NCOPIAS.get()));

  const std::string dest(host::ZAF.DESTINO.trimmed());
  const std::string base = platform::SystemPath(host::ZAF.TMPFILE.view());
  if (base.empty()) return;
  int copies = 0;
  while (platform::RunWrote(CopyName(base, copies + 1))) ++copies;
  if (copies > 0) {
    std::fprintf(out, "copias de página: %d (%s ... %s)\n", copies, CopyName(base, 1).c_str(),
                 CopyName(base, copies).c_str());
  }
  if (platform::RunWrote(base + ".wsy")) std::fprintf(out, "índice: %s.wsy\n", base.c_str());
  if (dest == "Disco" && platform::RunWrote(base)) {
    std::fprintf(out, "archivo de impresión: %s\n", base.c_str());
  }
}

}  // namespace eoc::app

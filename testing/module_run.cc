/*
 * Runs EOC01 inside this process and measures it. PrepareRuns installs a back end whose preview
 * records the pages and fills the shared GLO; RunOnce then calls the entry on its own thread and
 * takes each cost as the difference of two readings. The preview hands its findings to RunOnce
 * through two thread-local variables, so runs on several threads keep their pages apart.
 */
#include "testing/module_run.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/host.h"
#include "platform/metafile/page.h"

extern "C" void EOC01();

namespace eoc::test {
namespace {

thread_local long t_pages = 0;
// Points into the result of the run under way, or is null when no texts are wanted. RunOnce clears
// it after the call, so that no later preview writes through it.
thread_local std::vector<std::string>* t_texts = nullptr;

// Unattended answers from the setup; the preview counts the pages and, when
// the run asked for it, reads them back on the run's own thread, then
// answers as the setup says.
class BenchUi final : public platform::ForwardingUi {
 public:
  explicit BenchUi(const platform::UnattendedAnswers& answers)
      : ForwardingUi(platform::MakeUnattendedUi(answers)), print_(answers.print_after_preview) {}
  bool Preview(const platform::PageNames& pages) override {
    t_pages = pages.size();
    if (t_texts) {
      for (const std::string& f : pages.All()) t_texts->push_back(PageText(f));
    }
    return print_;
  }
  bool PrintsAfterPreview() override { return print_; }

 private:
  bool print_;
};

}  // namespace

// Only the shape is tested: 12.34.56 and 99.99.99 both pass, 12:34:56 does not.
bool IsTimeOfDay(const std::string& s) {
  if (s.size() != 8 || s[2] != '.' || s[5] != '.') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::string PageText(const std::string& file) {
  platform::PageDrawing page;
  const platform::Status s = platform::ReadMetafile(file, page);
  // The failure becomes the page's text, so the list keeps one entry per page.
  if (!s.ok()) return "unreadable page: " + s.message();
  std::string out;
  for (const platform::DrawText& t : page.texts) {
    // A time is masked only when it is the whole text; inside a longer text it stays.
    out += IsTimeOfDay(t.text) ? std::string("hh.mm.ss") : t.text;
    out += '\n';
  }
  return out;
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  // This counts all threads of the process, so runs side by side are charged with each other's
  // work.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void PrepareRuns(const RunSetup& setup) {
  platform::UnattendedAnswers answers;
  answers.device.destination = setup.destination;
  answers.device.file_base = setup.file_base;
  answers.print_after_preview = setup.print;
  answers.go_on_at_stop = true;
  platform::InstallUi(std::make_unique<BenchUi>(answers));

  // Held to the end of the function, so that the GLO fields change under one lock.
  host::GlobalsLock lock;
  host::GLO.CIAUSR = setup.company;
  host::GLO.BODEGA = setup.warehouse;
  host::GLO.EMPRESA = "Compa\361\355a de Pruebas S.A.";
  host::GLO.NIT = "900123456-7";
  host::GLO.USUARIO = "bench";
  host::GLO.PRCIMP = static_cast<host::Byte>(setup.mode);
  host::GLO.SALTORPMTO = 0;
  host::GLO.QCL.Free();
  host::GLO.QTX.Free();
}

RunResult RunOnce(bool keep_page_texts) {
  RunResult r;
  t_pages = 0;
  t_texts = keep_page_texts ? &r.page_texts : nullptr;
  const double cpu = CpuSeconds();
  // The thread's counters run on from one run to the next, so the value before the call is
  // subtracted after it.
  const long trips = platform::ThisThreadRoundTrips();
  const long server_reads = platform::ThisThreadServerReads();
  // The clock is read last before the call and first after it, which keeps the other readings out
  // of the measured seconds.
  const double start = Now();
  EOC01();
  r.seconds = Now() - start;
  r.cpu_seconds = CpuSeconds() - cpu;
  r.round_trips = platform::ThisThreadRoundTrips() - trips;
  r.server_reads = platform::ThisThreadServerReads() - server_reads;
  t_texts = nullptr;
  // The calling thread's own run: other threads' runs share the globals.
  r.response = host::ThisThreadResponse();
  r.pages = t_pages;
  r.orders = static_cast<long>(host::ThisThreadReportedOrderCount());
  return r;
}

}  // namespace eoc::test

// Formatting bands is the hot path of a long run: once the first pages have
// sized the buffers, printing more orders allocates nothing.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "eoc/report.h"
#include "eoc/types.h"
#include "eoc01/layout/report_layout.h"
#include "platform/report/band_engine.h"

namespace {
// Counts over the whole process, test framework included, so only the difference between two
// readings says anything about the engine. Relaxed order is enough for a plain tally.
std::atomic<long> g_allocations{0};
}  // namespace

// The default array and nothrow forms of new end up here too, so growth of vectors and strings is
// counted. Over-aligned new and direct malloc calls are not.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would pass for exhausted memory, so an empty request takes
  // one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replaced new above takes its memory from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace eoc::platform {
namespace {

// Keeps only a running total, so the sink itself allocates nothing in the measured stretch.
class CountingSink : public PageSink {
 public:
  void PageFinished(const PageDrawing& page, int) override {
    texts += static_cast<long>(page.texts.size());
  }
  long texts = 0;
};

TEST(SteadyStateTest, PrintingOrdersAllocatesNothing) {
  // The bindings hold the addresses of these elements, so the array must stay in place while the
  // engine uses them.
  std::array<host::Text<256>, eoc01::kBoundValueCount> values{};
  std::vector<host::BoundValue> bound;
  bound.reserve(eoc01::kBoundValueCount);
  for (int i = 0; i < eoc01::kBoundValueCount; ++i)
    bound.push_back({eoc01::kBoundValueNames[i], host::ValueKind::kText,
                     &values[static_cast<std::size_t>(i)], 256});
  values[39] =
      "Tornillo hexagonal de acero inoxidable con arandela y tuerca, caja de cien unidades";
  values[50] = "Entregar en la bodega principal de lunes a viernes en horario de la manana";
  values[28] = "1234567.5";  // LOC:PCIOTOTAL
  BandEngine engine(eoc01::kPurchaseOrderReport, bound);
  CountingSink sink;
  engine.SetSink(&sink);
  engine.SetProperty(eoc01::kOrderFooterBand, host::kPropPageBreakAfter, "1");
  auto print_order = [&](int n) {
    // Both texts are too long for the inline buffer of the common std::string implementations, so
    // a hidden string copy would show up as an allocation.
    values[9] = n % 2 ? "OC-IMPAR-000000000000000001" : "OC-PAR-000000000000000000002";
    for (int line = 0; line < 3; ++line) engine.PrintBand(eoc01::kLineBand);
    engine.PrintBand(eoc01::kTotalsBand);
    engine.PrintBand(eoc01::kImputationBand);
  };
  // Orders 0, 1 and 2 bring both the even and the odd text before counting starts.
  for (int n = 0; n < 3; ++n) print_order(n);  // sizes the buffers
  const long before = g_allocations.load();
  for (int n = 3; n < 200; ++n) print_order(n);
  // Read before EndReport and the EXPECT macros, whose own allocations must stay out of the
  // figure.
  const long during = g_allocations.load() - before;
  engine.EndReport();
  EXPECT_GT(before, 0);  // the counter sees the warm-up
  EXPECT_EQ(during, 0);
  // 3 warm-up orders plus 197 measured ones, one page each.
  EXPECT_EQ(engine.pages_finished(), 200);
  EXPECT_GT(sink.texts, 200 * 40);
}

}  // namespace
}  // namespace eoc::platform

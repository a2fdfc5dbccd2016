/*
 * Runs master data, orders and Finish() over one writer and one random sequence, each step only if
 * the one before succeeded. Orders refer to keys that the master data leaves in the world, so the
 * order is fixed.
 */
#include "tools/demo/generator.h"

#include "tools/demo/demo_world.h"
#include "tools/demo/row_writer.h"

namespace eoc::demo {

platform::Status FillDemoDatabase(platform::Connection& db, const DemoOptions& options,
                                  DemoSummary* summary) {
  if (options.orders < 0) return platform::Status::InvalidInput("el número de órdenes es negativo");
  SplitMix rng(options.seed);
  RowWriter out(db, options.full_texts);
  DemoWorld world;
  platform::Status s = WriteMasterData(out, rng, world);
  if (s.ok()) s = WriteOrders(out, rng, world, options.orders, options.progress);
  if (s.ok()) s = out.Finish();
  if (!s.ok()) return s.Prefixed("datos de demostración: ");
  // Left untouched when a step fails.
  if (summary) {
    summary->orders = options.orders;
    summary->rows = out.rows();
  }
  return s;
}

}  // namespace eoc::demo

// One scan of a large connection table on the in-memory platform, through
// the main window as the program runs it: a full block table, and either no
// blocked connection or one in a hundred blocked.
#include <benchmark/benchmark.h>

#include <string>

#include "app/main_window.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

void BM_ScanLargeTable(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  const bool someBlocked = state.range(1) != 0;
  fakes::FakePlatform fake;
  BlockTable table;
  MainWindow form(fake.platform(), table);
  form.start();
  // 4097 single-address entries in 10.0.0.0/16.
  for (int slot = 0; slot < kBlockTableSlots; ++slot) {
    const IpNumber address = 167772160.0 + slot * 16;
    table.setSlot(slot, BlockEntry{"entry " + std::to_string(slot), "bench", address, address});
  }
  for (int i = 0; i < connections; ++i) {
    if (someBlocked && i % 100 == 0) {
      fake.connectionTable.connect(10, 0, (i / 100 * 16) / 256 % 256, (i / 100 * 16) % 256);
    } else {
      fake.connectionTable.connect(11 + i / 65536, i / 256 % 256, i % 256, 1);
    }
  }
  // Blocked rows stay in the table, so every scan closes them again.
  fake.connectionTable.closeAnswer = Outcome::alreadyGone();
  for (auto _ : state) {
    form.scanConnections();
    fake.connectionTable.closeRequests.clear();
  }
  state.SetItemsProcessed(state.iterations() * connections);
}
BENCHMARK(BM_ScanLargeTable)
    ->ArgsProduct({{1000, 50000}, {0, 1}})
    ->ArgNames({"connections", "blocked"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hedgerow

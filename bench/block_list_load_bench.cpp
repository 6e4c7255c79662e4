// Start-up's block list load: a full file into the table and the block list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/block_list_file.h"
#include "app/main_window.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

// 4097 entry lines, ranges and single addresses mixed, as a long-used list looks.
std::string fullFile() {
  std::string bytes;
  for (int i = 0; i < kBlockTableSlots; ++i) {
    const std::string net = std::to_string(i / 256) + "." + std::to_string(i % 256);
    bytes += i % 2 ? "Profile " + std::to_string(i) + ":10." + net + ".0-10." + net + ".255\r\n"
                   : "Host " + std::to_string(i) + ":172." + net + ".1\r\n";
  }
  return bytes;
}

// The loader alone, over bytes already in memory.
void BM_LoadBlockList(benchmark::State& state) {
  const std::string bytes = fullFile();
  auto table = std::make_unique<BlockTable>();
  for (auto _ : state) {
    table->clear();
    BlockListLoad load = loadBlockList(bytes, *table, [] {});
    benchmark::DoNotOptimize(load.ips);
  }
}
BENCHMARK(BM_LoadBlockList)->Unit(benchmark::kMillisecond);

// The whole start-up with the in-memory platform: read the file, load, report,
// fill the block list, and read every row back as a list view would.
void BM_StartUpWithFullList(benchmark::State& state) {
  const std::string bytes = fullFile();
  for (auto _ : state) {
    fakes::FakePlatform fake;
    fake.files.contents[fake.process.pathInDataDirectory(kBlockListFileName)] = bytes;
    auto table = std::make_unique<BlockTable>();
    MainWindow form(fake.platform(), *table);
    form.start();
    auto rows = fakes::fakeOf(bindMainWindowControls(fake.main()).blockList).rows();
    if (rows.size() != static_cast<std::size_t>(kBlockTableSlots))
      state.SkipWithError("short list");
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_StartUpWithFullList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hedgerow

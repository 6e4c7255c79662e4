// Start-up's block list load: a full file into the table and List1.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/block_list_file.h"
#include "app/frm_main.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

// 4097 entry lines, ranges and single addresses mixed, as a long-used list looks.
std::string fullFile() {
  std::string bytes;
  for (int i = 0; i < kBanTableSlots; ++i) {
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
// fill List1, and read every row back as a list view would.
void BM_StartUpWithFullList(benchmark::State& state) {
  const std::string bytes = fullFile();
  for (auto _ : state) {
    fakes::FakePlatform fake;
    fake.files.contents[fake.process.pathInDataDirectory(kBlockListFileName)] = bytes;
    auto table = std::make_unique<BlockTable>();
    frmMain form(fake.platform(), *table);
    form.Form_Load();
    auto rows = fake.main().listBoxes.at("List1")->rows();
    if (rows.size() != static_cast<std::size_t>(kBanTableSlots)) state.SkipWithError("short list");
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_StartUpWithFullList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hedgerow

// Importing a dropped block list file of 4,096 entries into an empty table,
// with the list shown after every stored entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "blocklist/drop_import.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

std::string entries(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) {
    body += "Range " + std::to_string(i) + ":10." + std::to_string(i >> 8) + "." +
            std::to_string(i & 255) + ".0-10." + std::to_string(i >> 8) + "." +
            std::to_string(i & 255) + ".255\r\n";
  }
  return body;
}

std::string signedFile(const std::string& body) {
  long header = 4096 - static_cast<long>(body.size());
  for (int i = 0; i < 4; ++i) {
    header = 4096 - static_cast<long>(std::to_string(header).size() + 2 + body.size());
  }
  return std::to_string(header) + "\r\n" + body;
}

// The whole drop through the main window on the in-memory platform, where
// the list control is a view over the table.
void BM_DropImportIntoEmptyTable(benchmark::State& state) {
  fakes::FakePlatform fake;
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  fake.files.contents["/drop/list.P2P"] = signedFile(entries(state.range(0)));
  auto& list = fakes::fakeOf(bindMainWindowControls(fake.main()).blockList);
  for (auto _ : state) {
    state.PauseTiming();
    table->clear();
    state.ResumeTiming();
    list.drop(DropData{{"/drop/list.P2P"}});
    // What a view paints after the last refresh: the count and the last rows.
    benchmark::DoNotOptimize(list.rowCount());
    for (int row = std::max(0, list.rowCount() - 12); row < list.rowCount(); ++row) {
      benchmark::DoNotOptimize(list.rowText(row));
    }
  }
  if (table->count() != state.range(0)) state.SkipWithError("not every entry was stored");
}
BENCHMARK(BM_DropImportIntoEmptyTable)->Arg(4096)->Unit(benchmark::kMillisecond);

// For comparison: a list that copies every row on each refresh, the way a
// list box holding its own strings is refilled.
void BM_DropImportRefillingACopyingList(benchmark::State& state) {
  fakes::FakeUi ui;
  fakes::FakeFiles files;
  auto table = std::make_unique<BlockTable>();
  files.contents["/drop/list.P2P"] = signedFile(entries(state.range(0)));
  std::vector<std::string> rows;
  DropImportHost host{ui, files, *table, [&](const std::string& text) {
                        const AddResult result = addEntryText(*table, text);
                        if (result == AddResult::Stored) {
                          rows.clear();
                          for (int i = 0; i < table->count(); ++i) {
                            rows.push_back(table->slot(i).text);
                          }
                        }
                        return result;
                      }};
  for (auto _ : state) {
    state.PauseTiming();
    table->clear();
    state.ResumeTiming();
    importDroppedFile(DropData{{"/drop/list.P2P"}}, host);
  }
}
BENCHMARK(BM_DropImportRefillingACopyingList)->Arg(4096)->Unit(benchmark::kMillisecond);

// A file far larger than the list: once full, every further field costs a
// parse and a hash look-up, not a walk of the table.
void BM_DropImportBeyondAFullList(benchmark::State& state) {
  fakes::FakePlatform fake;
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  fake.files.contents["/drop/big.P2P"] = signedFile(entries(state.range(0)));
  auto& list = fakes::fakeOf(bindMainWindowControls(fake.main()).blockList);
  for (auto _ : state) {
    state.PauseTiming();
    table->clear();
    fake.ui.messages.clear();
    state.ResumeTiming();
    list.drop(DropData{{"/drop/big.P2P"}});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DropImportBeyondAFullList)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hedgerow

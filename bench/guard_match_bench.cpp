// The guard's match: the walk over every block entry against the index of
// sorted ranges, with a full table (4097 entries) and 10,000 connections.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "guard/block_match_index.h"

namespace hedgerow {
namespace {

constexpr int kConnections = 10000;

struct Workload {
  BlockTable table;
  std::vector<IpNumber> addresses;
};

// Mostly disjoint ranges in no particular slot order, as block lists are,
// with a few wide ones over them; half the addresses fall inside a range.
const Workload& workload() {
  static const Workload built = [] {
    Workload w;
    std::mt19937_64 random(7);
    std::vector<std::pair<IpNumber, IpNumber>> ranges;
    const double step = 4294967296.0 / kBlockTableSlots;
    for (int i = 0; i < kBlockTableSlots - 3; ++i) {
      const double start =
          std::floor(i * step + std::uniform_real_distribution<>(0, step / 2)(random));
      ranges.emplace_back(
          start, start + std::floor(std::uniform_real_distribution<>(0, step / 2)(random)));
    }
    ranges.emplace_back(167772160.0, 184549375.0);    // 10.0.0.0/8
    ranges.emplace_back(2886729728.0, 2887778303.0);  // 172.16.0.0/12
    ranges.emplace_back(3232235520.0, 3232301055.0);  // 192.168.0.0/16
    std::shuffle(ranges.begin(), ranges.end(), random);
    for (int slot = 0; slot < kBlockTableSlots; ++slot) {
      w.table.setSlot(slot, BlockEntry{"range " + std::to_string(slot), "bench", ranges[slot].first,
                                       ranges[slot].second});
    }
    for (int i = 0; i < kConnections; ++i) {
      const auto& [start, end] = ranges[random() % ranges.size()];
      w.addresses.push_back(
          i % 2 ? std::floor(std::uniform_real_distribution<>(start, end + 1)(random))
                : static_cast<double>(random() % 4294967296ULL));
    }
    return w;
  }();
  return built;
}

void BM_MatchLinearWalk(benchmark::State& state) {
  const Workload& w = workload();
  std::vector<int> slots;
  for (auto _ : state) {
    for (const IpNumber address : w.addresses) {
      matchingSlotsLinear(w.table, address, slots);
      benchmark::DoNotOptimize(slots.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kConnections);
}
BENCHMARK(BM_MatchLinearWalk)->Unit(benchmark::kMillisecond);

void BM_MatchIndex(benchmark::State& state) {
  const Workload& w = workload();
  BlockMatchIndex index;
  index.update(w.table);
  std::vector<int> slots;
  for (auto _ : state) {
    for (const IpNumber address : w.addresses) {
      index.match(address, slots);
      benchmark::DoNotOptimize(slots.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kConnections);
}
BENCHMARK(BM_MatchIndex)->Unit(benchmark::kMillisecond);

// Paid once whenever the block table changes.
void BM_MatchIndexBuild(benchmark::State& state) {
  const Workload& w = workload();
  for (auto _ : state) {
    BlockMatchIndex index;
    index.update(w.table);
    benchmark::DoNotOptimize(&index);
  }
}
BENCHMARK(BM_MatchIndexBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hedgerow

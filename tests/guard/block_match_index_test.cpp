#include "guard/block_match_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace hedgerow {
namespace {

void put(BlockTable& table, IpNumber start, IpNumber end) {
  const int slot = table.count();
  table.setSlot(slot, BlockEntry{"entry " + std::to_string(slot), "p", start, end});
}

std::vector<int> linear(const BlockTable& table, IpNumber number) {
  std::vector<int> slots;
  matchingSlotsLinear(table, number, slots);
  return slots;
}

std::vector<int> indexed(BlockMatchIndex& index, const BlockTable& table, IpNumber number) {
  index.update(table);
  std::vector<int> slots{-1};  // stale contents must go
  index.match(number, slots);
  return slots;
}

TEST(BlockMatchIndex, FindsAllMatchingSlotsInSlotOrder) {
  BlockTable table;
  put(table, 100, 200);  // 0
  put(table, 150, 150);  // 1: a single address inside 0
  put(table, 0, 1000);   // 2: wide, holds everything above 0
  put(table, 300, 250);  // 3: high to low, holds nothing
  put(table, 120, 180);  // 4
  BlockMatchIndex index;
  struct Case {
    IpNumber number;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {0, {}},
      {1, {2}},
      {99, {2}},
      {100, {0, 2}},
      {150, {0, 1, 2, 4}},
      {200, {0, 2}},
      {201, {2}},
      {260, {2}},
      {1000, {2}},
      {1001, {}},
      {-5, {}},
      {150.5, {0, 1, 2, 4}},
      {151.5, {0, 2, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linear(table, c.number), c.slots) << c.number;
    EXPECT_EQ(indexed(index, table, c.number), c.slots) << c.number;
  }
}

TEST(BlockMatchIndex, FollowsTheTableWhenItChanges) {
  BlockTable table;
  BlockMatchIndex index;
  EXPECT_TRUE(indexed(index, table, 5).empty());
  put(table, 1, 10);
  EXPECT_EQ(indexed(index, table, 5), std::vector<int>{0});
  table.remove(0);
  EXPECT_TRUE(indexed(index, table, 5).empty());
  // An entry stored behind the first empty slot is never consulted.
  table.setSlot(3, BlockEntry{"late", "p", 1, 10});
  EXPECT_TRUE(indexed(index, table, 5).empty());
}

// The index must give exactly the walk's answer; random tables with heavy
// overlap, single addresses, reversed and huge bounds find the corners.
bool inRanges(const std::vector<RemoteRange>& ranges, double number) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const RemoteRange& range) {
    return number >= range.first && number <= range.last;
  });
}

// What a scan may narrow the table to: the bounds as the match rule reads
// them (fractions, 0 and beyond 32 bits), overlapping and touching entries
// joined.
TEST(BlockMatchIndex, MatchedRangesAreTheWholeNumbersSomeSlotMatches) {
  BlockTable table;
  put(table, 100, 200);
  put(table, 150, 250);            // overlaps the first
  put(table, 251, 260);            // touches the second
  put(table, 10.5, 20.2);          // 10 to 21: n > 9.5 and n < 21.2
  put(table, 0, 3);                // 0.0.0.0 never
  put(table, 300, 299);            // high to low: nothing
  put(table, std::nan(""), 5000);  // nothing
  put(table, 4294967290.0, 1e30);  // up to the last address
  BlockMatchIndex index;
  index.update(table);
  const std::vector<RemoteRange> expected = {
      {1, 3}, {10, 21}, {100, 260}, {4294967290u, 4294967295u}};
  EXPECT_EQ(index.matchedRanges(), expected);
}

TEST(BlockMatchIndex, AgreesWithTheLinearWalkOnRandomTables) {
  std::mt19937_64 random(20240611);
  BlockMatchIndex index;
  for (int round = 0; round < 30; ++round) {
    BlockTable table;
    const int entries =
        std::uniform_int_distribution<int>(0, round < 20 ? 60 : kBlockTableSlots)(random);
    const double span = round % 2 ? 4294967295.0 : 300.0;  // small spans overlap a lot
    std::uniform_real_distribution<double> anywhere(-2, span + 2);
    auto whole = [&] { return std::floor(anywhere(random)); };
    std::vector<double> probes;
    for (int i = 0; i < entries; ++i) {
      double start = whole();
      double end =
          start + std::floor(std::uniform_real_distribution<double>(-3, span / 20)(random));
      if (i % 97 == 5) end = start;
      if (i % 211 == 7) end = 1e30;  // far beyond any address: end + 1 == end
      put(table, start, end);
      for (double probe : {start - 1, start, start + 1, end - 1, end, end + 1})
        probes.push_back(probe);
    }
    // Bounds and their neighbours are where a fault shows; keep a sample of
    // them so that the walk over thousands of entries stays quick.
    std::shuffle(probes.begin(), probes.end(), random);
    if (probes.size() > 1500) probes.resize(1500);
    for (int i = 0; i < 300; ++i) probes.push_back(whole());
    probes.push_back(0);
    index.update(table);
    std::vector<int> fromIndex, fromWalk;
    for (double probe : probes) {
      index.match(probe, fromIndex);
      matchingSlotsLinear(table, probe, fromWalk);
      ASSERT_EQ(fromIndex, fromWalk) << "round " << round << " probe " << probe;
      if (probe >= 0 && probe <= 4294967295.0) {
        ASSERT_EQ(inRanges(index.matchedRanges(), probe), !fromWalk.empty())
            << "round " << round << " probe " << probe;
      }
    }
    const auto& ranges = index.matchedRanges();
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      ASSERT_GT(std::uint64_t{ranges[i].first}, std::uint64_t{ranges[i - 1].last} + 1) << round;
    }
  }
}

}  // namespace
}  // namespace hedgerow

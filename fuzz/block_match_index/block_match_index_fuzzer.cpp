// The guard's match index against the plain walk over the table: for any
// bounds, however large, fractional or reversed, and after removals and
// additions, the index finds exactly the slots the walk finds, in slot order.
// Input: an entry count, two bytes per entry (first and last address), then
// one byte per extra address to look up.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "guard/block_match_index.h"

namespace hedgerow {
namespace {

using fuzz::require;

// Small steps of one half around the low addresses, where bounds collide,
// and the values where doubles and 32-bit addresses have their edges.
double valueOf(std::uint8_t byte) {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static const double kEdges[] = {-kInf,
                                  -1e300,
                                  -0.0,
                                  255,
                                  256,
                                  2147483647,
                                  2147483648,
                                  4294967295,
                                  4294967296,
                                  9007199254740991,
                                  9007199254740992,
                                  9007199254740994,
                                  1e300,
                                  kInf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min()};
  constexpr int kSteps = 256 - sizeof kEdges / sizeof kEdges[0];
  if (byte < kSteps) return (byte - 16) * 0.5;
  return kEdges[byte - kSteps];
}

void requireIndexIsWalk(const BlockTable& table, BlockMatchIndex& index,
                        const std::vector<double>& probes) {
  index.update(table);
  std::vector<int> fromIndex;
  std::vector<int> fromWalk;
  for (double probe : probes) {
    for (double number : {probe - 1, probe - 0.5, probe, probe + 0.5, probe + 1}) {
      index.match(number, fromIndex);
      matchingSlotsLinear(table, number, fromWalk);
      require(fromIndex == fromWalk, "the index finds the slots the walk finds");
    }
  }
}

}  // namespace
}  // namespace hedgerow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  if (size == 0) return 0;
  BlockTable& table = fuzz::emptyTable(0);
  std::size_t at = 1;
  for (int k = 0; k < data[0] && at + 1 < size; ++k, at += 2) {
    const double first = valueOf(data[at]);
    const double last = valueOf(data[at + 1]);
    table.setSlot(k, BlockEntry{"entry " + std::to_string(k), "entry", first, last});
  }
  std::vector<double> probes;
  for (int k = 0; k < table.count(); ++k) {
    probes.push_back(table.slot(k).first);
    probes.push_back(table.slot(k).last);
  }
  for (; at < size; ++at) probes.push_back(valueOf(data[at]));

  BlockMatchIndex index;
  requireIndexIsWalk(table, index, probes);
  if (table.count() == 0) return 0;
  // The same index object follows the table as the window changes it.
  table.remove(data[0] % table.count());
  requireIndexIsWalk(table, index, probes);
  BlockEntry moved = table.slot(0);
  moved.text = "moved";
  std::swap(moved.first, moved.last);
  table.setSlot(table.count(), moved);
  requireIndexIsWalk(table, index, probes);
  return 0;
}

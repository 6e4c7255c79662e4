#include "guard/block_match_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hedgerow {
namespace {

// The walk ends at the first empty slot, whatever count() says.
template <typename Visit>
void forEachSlotInUse(const BlockTable& table, Visit visit) {
  for (int j = 0; j < kBlockTableSlots; ++j) {
    const BlockEntry& entry = table.slot(j);
    if (entry.text.empty()) return;
    visit(j, entry);
  }
}

// Calls add(node) for the tree nodes that together cover cells first..last.
template <typename Add>
void forEachCoveringNode(std::size_t cellCount, std::size_t first, std::size_t last, Add add) {
  for (std::size_t l = first + cellCount, r = last + 1 + cellCount; l < r; l >>= 1, r >>= 1) {
    if (l & 1) add(l++);
    if (r & 1) add(--r);
  }
}

}  // namespace

void matchingSlotsLinear(const BlockTable& table, IpNumber number, std::vector<int>& slots) {
  slots.clear();
  forEachSlotInUse(table, [&](int j, const BlockEntry& entry) {
    if (slotMatches(entry, number)) slots.push_back(j);
  });
}

void BlockMatchIndex::update(const BlockTable& table) {
  if (builtFrom_ == &table && builtRevision_ == table.revision()) return;
  builtFrom_ = &table;
  builtRevision_ = table.revision();

  // Open intervals (first - 1, last + 1), computed exactly as the
  // match rule computes them so that rounding cannot tell the two apart.
  struct Span {
    double low, high;
    int slot;
  };
  std::vector<Span> spans;
  bounds_.clear();
  forEachSlotInUse(table, [&](int j, const BlockEntry& entry) {
    const double low = entry.first - 1;
    const double high = entry.last + 1;
    if (!(low < high)) return;  // holds no number (also NaN)
    spans.push_back({low, high, j});
    bounds_.push_back(low);
    bounds_.push_back(high);
  });
  std::sort(bounds_.begin(), bounds_.end());
  bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());

  // The whole numbers strictly between low and high, above 0 and within
  // 32 bits; ranges that touch or overlap are joined.
  matchedRanges_.clear();
  for (const Span& span : spans) {
    const double first = std::max(std::floor(span.low) + 1, 1.0);
    const double last = std::min(std::ceil(span.high) - 1, 4294967295.0);
    if (first > last) continue;
    matchedRanges_.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
  }
  std::sort(matchedRanges_.begin(), matchedRanges_.end(),
            [](const RemoteRange& x, const RemoteRange& y) { return x.first < y.first; });
  std::size_t joined = 0;
  for (const RemoteRange& range : matchedRanges_) {
    if (joined > 0 &&
        std::uint64_t{range.first} <= std::uint64_t{matchedRanges_[joined - 1].last} + 1) {
      matchedRanges_[joined - 1].last = std::max(matchedRanges_[joined - 1].last, range.last);
    } else {
      matchedRanges_[joined++] = range;
    }
  }
  matchedRanges_.resize(joined);

  cellCount_ = 2 * bounds_.size() + 1;
  auto boundIndex = [&](double value) {
    return static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), value) -
                                    bounds_.begin());
  };
  // An entry holds the cells strictly between its two bounds.
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  cells.reserve(spans.size());
  for (const Span& span : spans) {
    cells.emplace_back(2 * boundIndex(span.low) + 2, 2 * boundIndex(span.high));
  }

  // Two passes: count per node, then fill in slot order.
  nodeStart_.assign(2 * cellCount_ + 1, 0);
  for (const auto& [first, last] : cells) {
    forEachCoveringNode(cellCount_, first, last, [&](std::size_t node) { ++nodeStart_[node + 1]; });
  }
  for (std::size_t k = 1; k < nodeStart_.size(); ++k) nodeStart_[k] += nodeStart_[k - 1];
  nodeSlots_.assign(nodeStart_.back(), 0);
  std::vector<std::uint32_t> fill(nodeStart_.begin(), nodeStart_.end() - 1);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto slot = static_cast<std::uint16_t>(spans[i].slot);
    forEachCoveringNode(cellCount_, cells[i].first, cells[i].second,
                        [&](std::size_t node) { nodeSlots_[fill[node]++] = slot; });
  }
}

void BlockMatchIndex::match(IpNumber number, std::vector<int>& slots) const {
  slots.clear();
  if (!(number > 0) || bounds_.empty()) return;
  const auto at = std::lower_bound(bounds_.begin(), bounds_.end(), number);
  const auto i = static_cast<std::size_t>(at - bounds_.begin());
  const std::size_t cell = (at != bounds_.end() && *at == number) ? 2 * i + 1 : 2 * i;
  int nodesWithSlots = 0;
  for (std::size_t node = cell + cellCount_; node >= 1; node >>= 1) {
    const std::uint32_t begin = nodeStart_[node];
    const std::uint32_t end = nodeStart_[node + 1];
    if (begin == end) continue;
    ++nodesWithSlots;
    slots.insert(slots.end(), nodeSlots_.begin() + begin, nodeSlots_.begin() + end);
  }
  // Each node's slots are in order already; only a merge of several needs a sort.
  if (nodesWithSlots > 1) std::sort(slots.begin(), slots.end());
}

}  // namespace hedgerow

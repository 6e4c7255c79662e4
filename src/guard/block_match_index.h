// Which block entries hold an address. The guard asks this once per
// connection on every scan, so the answer comes from sorted ranges built when
// the table changes rather than from a walk over every entry.
#pragma once

#include <cstdint>
#include <vector>

#include "blocklist/block_table.h"
#include "platform/connection_table.h"

namespace hedgerow {

// The guard's match rule for one slot: number > first - 1,
// number < last + 1 and number > 0. For whole numbers that is
// first <= number <= last with 0.0.0.0 never matching; an entry
// given high to low matches nothing.
inline bool slotMatches(const BlockEntry& entry, IpNumber number) {
  return number > entry.first - 1 && number < entry.last + 1 && number > 0;
}

// The plain walk: slots from 0 up to the first empty one, every slot that
// matches, in slot order. Replaces the contents of slots.
void matchingSlotsLinear(const BlockTable& table, IpNumber number, std::vector<int>& slots);

class BlockMatchIndex {
 public:
  // Rebuilds from table unless it was last built from this table at its
  // current revision. O(n log n) in the entries in use.
  void update(const BlockTable& table);

  // The slots matchingSlotsLinear finds for the table last given to update,
  // in slot order. Replaces the contents of slots; allocates only when slots
  // has to grow.
  void match(IpNumber number, std::vector<int>& slots) const;

  // The whole numbers (0.0.0.0 to 255.255.255.255) that some slot of the
  // table last given to update matches, as the fewest ranges, ascending.
  const std::vector<RemoteRange>& matchedRanges() const { return matchedRanges_; }

 private:
  // Every distinct bound (first - 1 and last + 1 of each entry),
  // ascending. They cut the number line into cells: cell 2i is the open gap
  // below bounds_[i], cell 2i + 1 is bounds_[i] itself, and the last cell is
  // everything above the highest bound. Each entry covers a run of cells.
  std::vector<double> bounds_;
  // A segment tree over the cells (leaves at cellCount_ + cell). Node k keeps
  // the slots in nodeSlots_[nodeStart_[k] .. nodeStart_[k + 1]), in slot
  // order; the entries that hold a cell are those kept on its leaf and every
  // node above it.
  std::size_t cellCount_ = 0;
  std::vector<std::uint32_t> nodeStart_;
  std::vector<std::uint16_t> nodeSlots_;

  std::vector<RemoteRange> matchedRanges_;

  const BlockTable* builtFrom_ = nullptr;
  std::uint64_t builtRevision_ = 0;
};

}  // namespace hedgerow

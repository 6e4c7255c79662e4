/*
 * addEntryText splits an entry text into a name and bounds, and addEntry stores it in the first
 * free slot among 0 to 4095 unless equal bounds are present. setSlot then updates the used count,
 * and each change bumps the revision.
 */
#include "blocklist/block_table.h"

#include <optional>
#include <utility>

namespace hedgerow {

BlockTable programBlockTable;

void BlockTable::setSlot(int index, BlockEntry entry) {
  if (index < 0 || index >= kBlockTableSlots) return;
  slots_[index] = std::move(entry);
  if (slots_[index].text.empty()) {
    if (index < used_) used_ = index;
  } else {
    while (used_ < kBlockTableSlots && !slots_[used_].text.empty()) ++used_;
  }
  ++revision_;
}

void BlockTable::remove(int index) {
  if (index < 0 || index >= used_) return;
  // Each later entry moves down one slot, so row k stays slot k, and the freed last slot is then
  // emptied: removing slot 1 of 3 turns the old slots 0 and 2 into slots 0 and 1.
  for (int i = index; i + 1 < used_; ++i) slots_[i] = std::move(slots_[i + 1]);
  slots_[used_ - 1] = BlockEntry{};
  --used_;
  ++revision_;
}

void BlockTable::clear() {
  for (auto& entry : slots_) entry = BlockEntry{};
  used_ = 0;
  ++revision_;
}

AddResult addEntry(BlockTable& table, std::string_view text, IpNumber first,
                 IpNumber last, std::string_view name) {
  int target = -1;
  for (int i = 0; i < kAddableSlots; ++i) {
    const BlockEntry& entry = table.slot(i);
    if (entry.text.empty()) {
      target = i;
      break;
    }
    if (entry.first == first && entry.last == last) return AddResult::Duplicate;
  }
  if (target < 0) return AddResult::ListFull;
  table.setSlot(target,
                BlockEntry{std::string(text), std::string(name), first, last});
  return AddResult::Stored;
}

AddResult addEntryText(BlockTable& table, std::string_view entryText) {
  // A line break or NUL would split or cut the block list file at the next
  // save and lose every entry after it.
  if (entryText.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return AddResult::RefusedText;
  }
  std::string_view data = entryText;
  std::string_view name = kUnnamedProfile;
  // Only the first colon splits off the name, and any text after a second colon is dropped.
  if (const auto colon = data.find(':'); colon != std::string_view::npos) {
    name = data.substr(0, colon);
    data = data.substr(colon + 1);
    data = data.substr(0, data.find(':'));
  }
  if (const auto dash = data.find('-'); dash != std::string_view::npos) {
    std::string_view last = data.substr(dash + 1);
    last = last.substr(0, last.find('-'));
    const auto first = parseIpNumber(data.substr(0, dash));
    const auto end = parseIpNumber(last);
    // A range with a bound that does not convert would match from 0 or match
    // nothing; it is not stored.
    if (!first || !end) return AddResult::NotAnAddress;
    return addEntry(table, entryText, *first, *end, name);
  }
  const auto address = parseIpNumber(data);
  if (!address) return AddResult::NotAnAddress;
  // A single address is stored as a range whose first and last bounds are equal.
  return addEntry(table, entryText, *address, *address, name);
}

}  // namespace hedgerow

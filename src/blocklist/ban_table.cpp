/*
 * ADDBANRANGE splits an entry text into a name and bounds, ADDBAN picks the first free slot after
 * a duplicate check, and setSlot stores the entry in the shared table. Every change to the table
 * bumps its revision, and remove keeps the used slots a dense prefix.
 */
#include "blocklist/ban_table.h"

#include <optional>
#include <utility>

namespace hedgerow {

BlockTable BanTable;

void BlockTable::setSlot(int index, BanEntry entry) {
  if (index < 0 || index >= kBanTableSlots) return;
  slots_[index] = std::move(entry);
  // Emptying a slot inside the prefix cuts the count back to that slot and leaves later entries in
  // place. Filling a slot lets the count run on over each filled slot after it: with slots 0 to 2
  // used, filling slot 3 gives 4, but filling slot 5 leaves the count at 3.
  if (slots_[index].ListDat.empty()) {
    if (index < used_) used_ = index;
  } else {
    while (used_ < kBanTableSlots && !slots_[used_].ListDat.empty()) ++used_;
  }
  ++revision_;
}

void BlockTable::remove(int index) {
  if (index < 0 || index >= used_) return;
  for (int i = index; i + 1 < used_; ++i) slots_[i] = std::move(slots_[i + 1]);
  slots_[used_ - 1] = BanEntry{};
  --used_;
  ++revision_;
}

void BlockTable::clear() {
  for (auto& entry : slots_) entry = BanEntry{};
  used_ = 0;
  ++revision_;
}

AddResult ADDBAN(BlockTable& table, std::string_view ListDat, IpNumber startrange,
                 IpNumber endrange, std::string_view profilename) {
  int target = -1;
  // The scan stops at the first empty slot, so only entries before it are checked for duplicates,
  // and slot 4096 is never filled here.
  for (int i = 0; i < kAddableSlots; ++i) {
    const BanEntry& entry = table.slot(i);
    if (entry.ListDat.empty()) {
      target = i;
      break;
    }
    if (entry.startrange == startrange && entry.endrange == endrange) return AddResult::Duplicate;
  }
  if (target < 0) return AddResult::ListFull;
  table.setSlot(target,
                BanEntry{std::string(ListDat), std::string(profilename), startrange, endrange});
  return AddResult::Stored;
}

AddResult ADDBANRANGE(BlockTable& table, std::string_view ORIGINALDATA) {
  // A line break or NUL would split or cut the block list file at the next
  // save and lose every entry after it.
  if (ORIGINALDATA.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return AddResult::RefusedText;
  }
  std::string_view data = ORIGINALDATA;
  std::string_view name = kUnnamedProfile;
  if (const auto colon = data.find(':'); colon != std::string_view::npos) {
    name = data.substr(0, colon);
    data = data.substr(colon + 1);
    data = data.substr(0, data.find(':'));
  }
  if (const auto dash = data.find('-'); dash != std::string_view::npos) {
    std::string_view last = data.substr(dash + 1);
    last = last.substr(0, last.find('-'));
    const auto first = IP2LONG(data.substr(0, dash));
    const auto end = IP2LONG(last);
    // A range with a bound that does not convert would match from 0 or match
    // nothing; it is not stored.
    if (!first || !end) return AddResult::NotAnAddress;
    return ADDBAN(table, ORIGINALDATA, *first, *end, name);
  }
  const auto address = IP2LONG(data);
  if (!address) return AddResult::NotAnAddress;
  return ADDBAN(table, ORIGINALDATA, *address, *address, name);
}

}  // namespace hedgerow

// The block table: a fixed array of block entries whose slots in use form a
// dense prefix (slot k is row k of the block list).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "blocklist/ip_number.h"

namespace hedgerow {

struct BlockEntry {
  std::string text;      // the entry text as given; empty marks an unused slot
  std::string name;  // name before the first ":", or the unnamed default
  IpNumber first = 0;
  IpNumber last = 0;
  bool operator==(const BlockEntry&) const = default;
};

inline constexpr int kBlockTableSlots = 4097;  // slots 0 to 4096
inline constexpr int kAddableSlots = 4096;   // additions use slots 0 to 4095 only
inline constexpr std::string_view kUnnamedProfile = "(User Specified IP/Range)";

class BlockTable {
 public:
  // Entries in use: slots 0 to count()-1. O(1).
  int count() const { return used_; }
  const BlockEntry& slot(int index) const { return slots_[index]; }

  // Writes one slot. Callers keep the prefix dense: index <= count(), and an
  // empty text only at the end.
  void setSlot(int index, BlockEntry entry);
  // Removes the entry at index; later entries move down one slot.
  // Out-of-range indexes change nothing.
  void remove(int index);
  // Empties every slot, bounds 0.
  void clear();

  // Changes whenever any slot changes; lets readers rebuild derived indexes.
  std::uint64_t revision() const { return revision_; }

 private:
  std::array<BlockEntry, kBlockTableSlots> slots_{};
  int used_ = 0;
  std::uint64_t revision_ = 0;
};

// The one table of the running program, shared by the main window and the guard.
extern BlockTable programBlockTable;

enum class AddResult {
  Stored,        // written to the first free slot
  Duplicate,     // an entry with the same bounds is already present
  NotAnAddress,  // the address part, or a bound of the range, does not convert
  RefusedText,   // holds a line break or NUL, which would break the block list file
  ListFull,      // slots 0 to 4095 are in use; nothing was overwritten
};

// Takes a block entry text apart ("name:a.b.c.d-e.f.g.h", name and range both
// optional) and adds it with addEntry. text keeps the whole text.
AddResult addEntryText(BlockTable& table, std::string_view entryText);

// Stores one entry at the first free slot among 0..4095 unless the same
// bounds are present. Never overwrites an entry.
AddResult addEntry(BlockTable& table, std::string_view text, IpNumber first,
                 IpNumber last, std::string_view name);

}  // namespace hedgerow

// The block table: a fixed array of block entries whose slots in use form a
// dense prefix (slot k is row k of the block list).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "blocklist/ip_number.h"

namespace hedgerow {

struct BanEntry {
  std::string ListDat;      // the entry text as given; empty marks an unused slot
  std::string profilename;  // name before the first ":", or the unnamed default
  IpNumber startrange = 0;
  IpNumber endrange = 0;
  bool operator==(const BanEntry&) const = default;
};

inline constexpr int kBanTableSlots = 4097;  // slots 0 to 4096
inline constexpr int kAddableSlots = 4096;   // additions use slots 0 to 4095 only
inline constexpr std::string_view kUnnamedProfile = "(User Specified IP/Range)";

class BlockTable {
 public:
  // Entries in use: slots 0 to count()-1. O(1).
  int count() const { return used_; }
  const BanEntry& slot(int index) const { return slots_[index]; }

  // Writes one slot. Callers keep the prefix dense: index <= count(), and an
  // empty ListDat only at the end.
  void setSlot(int index, BanEntry entry);
  // Removes the entry at index; later entries move down one slot.
  // Out-of-range indexes change nothing.
  void remove(int index);
  // Empties every slot, bounds 0.
  void clear();

  // Changes whenever any slot changes; lets readers rebuild derived indexes.
  std::uint64_t revision() const { return revision_; }

 private:
  std::array<BanEntry, kBanTableSlots> slots_{};
  int used_ = 0;
  std::uint64_t revision_ = 0;
};

// The one table of the running program, shared by the main window and the guard.
extern BlockTable BanTable;

enum class AddResult {
  Stored,        // written to the first free slot
  Duplicate,     // an entry with the same bounds is already present
  NotAnAddress,  // the address part, or a bound of the range, does not convert
  RefusedText,   // holds a line break or NUL, which would break the block list file
  ListFull,      // slots 0 to 4095 are in use; nothing was overwritten
};

// Takes a block entry text apart ("name:a.b.c.d-e.f.g.h", name and range both
// optional) and adds it with ADDBAN. ListDat keeps the whole text.
AddResult ADDBANRANGE(BlockTable& table, std::string_view ORIGINALDATA);

// Stores one entry at the first free slot among 0..4095 unless the same
// bounds are present. Never overwrites an entry.
AddResult ADDBAN(BlockTable& table, std::string_view ListDat, IpNumber startrange,
                 IpNumber endrange, std::string_view profilename);

}  // namespace hedgerow

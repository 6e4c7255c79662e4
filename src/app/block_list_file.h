// The block list file Guarding.P2P: one block entry text per line, CR LF
// ended, one line per slot of the block table. Pure functions over bytes; the
// main window does the file access.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "blocklist/block_table.h"

namespace hedgerow {

inline constexpr const char* kBlockListFileName = "Guarding.P2P";
// Beside the list; held while an instance reads, merges and replaces the
// list, so two instances saving at once both keep their entries.
inline constexpr const char* kBlockListLockFileName = "Guarding.P2P.lock";
// How long a save waits for another instance's save to finish; one takes
// milliseconds.
inline constexpr std::chrono::milliseconds kBlockListLockWait{10000};
// Far above any list the program writes (4097 lines of entry texts) or
// reads back, yet small enough to hold in memory.
inline constexpr std::uint64_t kLargestBlockListFile = 256ull << 20;

// Pending events run after every this many single-address lines of a load.
// A count rather than a clock keeps loads repeatable; a full table parses in
// about a millisecond, so at most 17 event runs keep the window painted
// without each line paying for a pass through the event loop.
inline constexpr int kLinesPerEventRun = 256;

struct BlockListLoad {
  int failed = 0;     // lines without ":" (kept in the table all the same)
  int profiles = 0;   // lines loaded as entries
  double ips = 0;     // addresses in them (may go beyond 32 bits); a reversed range counts 0
  int notLoaded = 0;  // entry lines beyond the table's last slot
  std::vector<std::string> lines;  // every non-empty line, loaded or not
};

// Reads block list file bytes into slots 0 upward of table, which must be
// empty with all bounds 0. Empty lines are skipped: entry lines fill the
// slots in file order, up to the table's last slot. A line without ":" counts as failed and stays
// in the table with bounds 0; an address that does not convert leaves its bound at 0 and the line
// still counts as loaded. letEventsRun, when set, runs after the first single-address line and
// after every kLinesPerEventRun-th one after it.
BlockListLoad loadBlockList(std::string_view bytes, BlockTable& table,
                            const std::function<void()>& letEventsRun = {});

// The status pane's load report, each line ended by CR LF, the last followed
// by an empty line.
std::string loadReport(const BlockListLoad& load);

// A counter as a plain decimal integer: no grouping, no leading blank.
std::string formatCount(double count);

// The whole file as written: text of all slots 0 to 4096, each followed by
// CR LF, empty slots included.
std::string blockListFileBytes(const BlockTable& table);

// Every non-empty line of block list file bytes, uncapped.
std::vector<std::string> readEntryLines(std::string_view bytes);

// The texts of the table's entries in slot order.
std::vector<std::string> entryTexts(const BlockTable& table);

struct BlockListMerge {
  int added = 0;    // entries of another instance appended to the table
  int dropped = 0;  // such entries that found no free slot
};

// Brings into table what another instance wrote since this one last read or
// wrote the file: an entry line of fileNow that is neither in base (what this
// instance loaded or last wrote) nor in the table is appended, in file order,
// parsed as the loader parses it. Entries this instance removed since base
// stay removed; entries still in the table are kept even if another instance
// removed them, so a merge never takes anything away.
BlockListMerge mergeBlockList(BlockTable& table, const std::vector<std::string>& base,
                              std::string_view fileNow);

}  // namespace hedgerow

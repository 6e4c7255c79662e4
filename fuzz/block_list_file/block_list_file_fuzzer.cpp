// The block list file reader on any bytes: the counts add up, the table holds
// the lines it read, writing and reading back gives the same table, and a
// merge of another instance's file only appends, as the loader parses.
// Input: the file this instance loads, NUL, the file another instance wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/block_list_file.h"
#include "fuzz_support.h"

namespace hedgerow {
namespace {

using fuzz::require;

// Compares the counts first, so the slot loop reads no slot past the end of either table.
void requireSameEntries(const BlockTable& a, const BlockTable& b) {
  require(a.count() == b.count(), "the table read back has as many entries");
  for (int k = 0; k < a.count(); ++k) require(a.slot(k) == b.slot(k), "read back slot equals");
}

// Each line lands in exactly one of failed, profiles or notLoaded, and only lines past the table's
// end are dropped: with kBlockTableSlots + 5 lines, notLoaded is 5 and the table is full; with
// fewer lines, notLoaded is 0.
void checkLoad(std::string_view bytes, const BlockTable& table, const BlockListLoad& load) {
  require(load.failed >= 0 && load.profiles >= 0 && load.notLoaded >= 0, "counts not negative");
  const auto lines = static_cast<int>(load.lines.size());
  require(load.failed + load.profiles + load.notLoaded == lines, "every line counted once");
  require(load.notLoaded == std::max(0, lines - kBlockTableSlots),
          "only lines past the end dropped");
  require(table.count() == lines - load.notLoaded, "one slot per line read");
  for (int k = 0; k < table.count(); ++k) {
    require(table.slot(k).text == load.lines[k], "slot keeps its line");
    require(load.lines[k].find('\r') == std::string::npos, "no CR inside a line");
  }
  // The loader must split lines exactly as the separate line reader does.
  require(load.lines == readEntryLines(bytes), "loader and line reader agree");
  const std::string report = loadReport(load);
  require(report.ends_with(" profiles.\r\n\r\n"), "report ends with the profile count");
}

void checkMerge(const BlockTable& loaded, const std::vector<std::string>& base,
                std::string_view fileNow) {
  // The merge runs on a copy in scratch table 2, so the loaded table stays as it was for the
  // caller.
  BlockTable& table = fuzz::emptyTable(2);
  for (int k = 0; k < loaded.count(); ++k) table.setSlot(k, loaded.slot(k));
  const std::vector<std::string> before = entryTexts(table);
  const BlockListMerge merge = mergeBlockList(table, base, fileNow);
  const std::vector<std::string> after = entryTexts(table);
  require(merge.added >= 0 && merge.dropped >= 0, "merge counts not negative");
  require(static_cast<int>(after.size()) == table.count(), "merged table stays dense");
  require(after.size() == before.size() + merge.added, "added counts the appended entries");
  require(std::equal(before.begin(), before.end(), after.begin()), "merge takes nothing away");

  // Expected holds the distinct lines of the other file that are neither in base nor already in
  // the table; the set counts a repeated new line once, and each must be either appended or
  // counted as dropped.
  std::set<std::string> expected;
  std::set<std::string> known(base.begin(), base.end());
  known.insert(before.begin(), before.end());
  for (const std::string& line : readEntryLines(fileNow)) {
    if (!known.contains(line)) expected.insert(line);
  }
  require(expected.size() == static_cast<std::size_t>(merge.added + merge.dropped),
          "every new line of the other file is appended or counted as dropped");
  for (std::size_t k = before.size(); k < after.size(); ++k) {
    require(expected.erase(after[k]) == 1, "an appended entry is a new line, once");
    BlockTable& scratch = fuzz::emptyTable(3);
    // Each appended entry, loaded alone into scratch table 3, must give the slot the merge stored.
    loadBlockList(after[k], scratch);
    require(scratch.slot(0) == table.slot(static_cast<int>(k)), "merge parses as the loader");
  }

  // After the first merge every line of the file is known, so merging again must append nothing.
  const BlockListMerge again = mergeBlockList(table, base, fileNow);
  require(again.added == 0, "merging the same file twice adds nothing more");
}

}  // namespace
}  // namespace hedgerow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  // The input is split at the first NUL into at most two parts; the second is the other instance's
  // file.
  const auto parts = fuzz::splitAtNul(fuzz::inputText(data, size), 2);
  const std::string bytes(parts[0]);  // NULs end the first part, so none inside

  BlockTable& table = fuzz::emptyTable(0);
  const BlockListLoad load = loadBlockList(bytes, table);
  checkLoad(bytes, table, load);

  const std::string written = blockListFileBytes(table);
  // A written file holds at least two bytes for each of the kBlockTableSlots slots, used or not.
  require(written.size() >= 2 * kBlockTableSlots, "a written file holds every slot's line");
  BlockTable& reread = fuzz::emptyTable(1);
  loadBlockList(written, reread);
  requireSameEntries(table, reread);
  // Reading the written file back and writing it again must give the same bytes.
  require(blockListFileBytes(reread) == written,
          "writing the read back table gives the same bytes");

  // The lines this instance read serve as the merge's base.
  checkMerge(table, load.lines, parts[1]);
  return 0;
}

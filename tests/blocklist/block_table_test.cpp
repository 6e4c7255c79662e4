/*
 * Checks addEntryText, which parses 'name:start[-end]' text into a BlockEntry in a BlockTable,
 * along with the table's slot bookkeeping. Entries sit in a dense prefix of slots counted by
 * count(). Refused text leaves the table as it was, duplicates are judged by bounds alone, and a
 * full table refuses new text rather than overwrite a slot. remove() shifts later entries down
 * and, for an index outside the entries, changes neither the count nor revision().
 */
#include "blocklist/block_table.h"

#include <gtest/gtest.h>

#include <string>

namespace hedgerow {
namespace {

TEST(addEntryText, StoresNameAndBounds) {
  struct Case {
    const char* text;
    const char* name;
    double start;
    double end;
  } cases[] = {
      {"Evil Corporation:0.0.0.0-255.255.255.255", "Evil Corporation", 0, 4294967295.0},
      {"10.0.0.1", "(User Specified IP/Range)", 167772161, 167772161},
      {":1.2.3.4", "", 16909060, 16909060},
      {"Home:10.0.0.1", "Home", 167772161, 167772161},
      {"X:1.2.3.4-1.2.3.9-1.2.3.20", "X", 16909060, 16909065},
      {"X:1.2.3.9-1.2.3.4", "X", 16909065, 16909060},  // high-to-low kept as given
      {"x:1.2.3.4:junk", "x", 16909060, 16909060},
      {"Acme-West:1.2.3.4", "Acme-West", 16909060, 16909060},
      {"1.2.3.0-1.2.3.255", "(User Specified IP/Range)", 16909056, 16909311},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BlockTable table;
    ASSERT_EQ(addEntryText(table, c.text), AddResult::Stored);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.slot(0), (BlockEntry{c.text, c.name, c.start, c.end}));
  }
}

TEST(addEntryText, RefusesWhatCannotBeStoredSafely) {
  struct Case {
    std::string text;
    AddResult result;
  } cases[] = {
      {"A:B:1.2.3.4", AddResult::NotAnAddress},
      {"hello", AddResult::NotAnAddress},
      {"", AddResult::NotAnAddress},
      {"X:1.2.3.4-", AddResult::NotAnAddress},  // end does not convert
      {"X:-1.2.3.4", AddResult::NotAnAddress},  // start does not convert
      {"X:1.2.3.4- ", AddResult::NotAnAddress},
      // Bounds of infinity or NaN would be kept for this run but read back as 0 at the
      // next start; NaN would never count as a duplicate either.
      {"Huge:1e308.0.0.0", AddResult::NotAnAddress},
      {"Huge:1e308.-1e308.0.0-1.2.3.4", AddResult::NotAnAddress},
      {"Evil\r\nMore:1.2.3.4", AddResult::RefusedText},
      {"Evil\n:1.2.3.4", AddResult::RefusedText},
      {std::string("Evil\0:1.2.3.4", 13), AddResult::RefusedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BlockTable table;
    EXPECT_EQ(addEntryText(table, c.text), c.result);
    // Every refusal leaves count at 0 and slot 0 equal to a default BlockEntry, so nothing is
    // half-written.
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.slot(0), BlockEntry{});
  }
}

TEST(addEntryText, BoundsDecideDuplicatesNotNames) {
  BlockTable table;
  EXPECT_EQ(addEntryText(table, "Evil:1.2.3.4"), AddResult::Stored);
  EXPECT_EQ(addEntryText(table, "Other:1.2.3.4"), AddResult::Duplicate);
  EXPECT_EQ(addEntryText(table, "Other:1.2.3.4-1.2.3.4"), AddResult::Duplicate);
  EXPECT_EQ(addEntryText(table, "Wide:1.2.3.0-1.2.3.255"), AddResult::Stored);
  ASSERT_EQ(table.count(), 2);
  EXPECT_EQ(table.slot(0).text, "Evil:1.2.3.4");
  EXPECT_EQ(table.slot(1).text, "Wide:1.2.3.0-1.2.3.255");
}

TEST(addEntryText, FullTableNeverOverwritesAnEntry) {
  BlockTable table;
  for (int i = 0; i < kAddableSlots; ++i) {
    // Each filler entry has the text 'e' + i and both bounds i, so slot 5 holds the bounds of
    // 0.0.0.5.
    ASSERT_EQ(addEntry(table, std::string("e").append(std::to_string(i)), i, i, "n"),
              AddResult::Stored);
  }
  EXPECT_EQ(table.count(), kAddableSlots);
  EXPECT_EQ(addEntryText(table, "Late:200.0.0.1"), AddResult::ListFull);
  // On a full table, a text whose bounds already exist is reported as Duplicate, not ListFull.
  EXPECT_EQ(addEntryText(table, "Dup:0.0.0.5"), AddResult::Duplicate);
  EXPECT_EQ(table.slot(0).text, "e0");
  EXPECT_EQ(table.slot(kAddableSlots - 1).text, "e4095");
  EXPECT_TRUE(table.slot(kBlockTableSlots - 1).text.empty());  // slot 4096 never chosen
}

TEST(BlockTable, RemoveKeepsThePrefixDense) {
  for (int removed : {0, 2, 4}) {
    SCOPED_TRACE(removed);
    BlockTable table;
    for (int i = 0; i < 5; ++i)
      addEntryText(
          table,
          std::string("e").append(std::to_string(i)).append(":1.1.1.").append(std::to_string(i)));
    // Removing slot 0, a middle slot and the last slot covers each shift case.
    table.remove(removed);
    ASSERT_EQ(table.count(), 4);
    int expected = 0;
    for (int slot = 0; slot < 4; ++slot, ++expected) {
      if (expected == removed) ++expected;
      EXPECT_EQ(table.slot(slot).text, std::string("e")
                                              .append(std::to_string(expected))
                                              .append(":1.1.1.")
                                              .append(std::to_string(expected)));
    }
    // The slot freed behind the four remaining entries is reset to a default BlockEntry.
    EXPECT_EQ(table.slot(4), BlockEntry{});
  }
}

TEST(BlockTable, RemoveOutsideTheEntriesChangesNothing) {
  BlockTable table;
  addEntryText(table, "a:1.1.1.1");
  const auto revision = table.revision();
  table.remove(-1);
  table.remove(1);
  EXPECT_EQ(table.count(), 1);
  // -1 and count() both lie outside the entries, so neither the count nor the revision moves.
  EXPECT_EQ(table.revision(), revision);
}

}  // namespace
}  // namespace hedgerow

/*
 * Tests reading, writing and merging the block list file. loadBlockList splits the bytes into
 * lines, fills a BlockTable and returns counts that loadReport turns into text. blockListFileBytes
 * writes every slot back, padding with empty lines. mergeBlockList folds another instance's
 * changes to the file into this table, taking the lines this instance loaded as the common base.
 */
#include "app/block_list_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hedgerow {
namespace {

constexpr double kIp1234 = 16909060;  // 1.2.3.4

struct LoadCase {
  const char* what;
  std::string bytes;
  std::vector<BlockEntry> entries;
  std::string report;
};

std::string emptyLines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

// count distinct single-address entry lines.
std::string lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.append("n")
        .append(std::to_string(i))
        .append(":10.")
        .append(std::to_string(i / 65536 % 256))
        .append(".")
        .append(std::to_string(i / 256 % 256))
        .append(".")
        .append(std::to_string(i % 256))
        .append("\r\n");
  }
  return out;
}

TEST(BlockListLoadTest, LinesBecomeEntriesAndAReport) {
  const std::vector<LoadCase> cases = {
      {"single address",
       "a:1.2.3.4\r\n",
       {{"a:1.2.3.4", "a", kIp1234, kIp1234}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"range of one",
       "a:1.2.3.4-1.2.3.4\r\n",
       {{"a:1.2.3.4-1.2.3.4", "a", kIp1234, kIp1234}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"range of 256",
       "a:10.0.0.0-10.0.0.255\r\n",
       {{"a:10.0.0.0-10.0.0.255", "a", 167772160, 167772415}},
       "Successfully loaded 256 IPs from 1 profiles.\r\n\r\n"},
      {"count beyond 32 bits",
       "Net:10.0.0.0-10.255.255.255\r\n",
       {{"Net:10.0.0.0-10.255.255.255", "Net", 167772160, 184549375}},
       "Successfully loaded 16777216 IPs from 1 profiles.\r\n\r\n"},
      {"no colon: failed but kept",
       "1.2.3.4\r\nb:1.2.3.5\r\n",
       {{"1.2.3.4", "", 0, 0}, {"b:1.2.3.5", "b", kIp1234 + 1, kIp1234 + 1}},
       "Failed to read 1 lines.\r\nSuccessfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"blanks in the range go, the name keeps its own",
       "Spaced Name : 1.2.3.4 - 1.2.3.5\r\n",
       {{"Spaced Name : 1.2.3.4 - 1.2.3.5", "Spaced Name ", kIp1234, kIp1234 + 1}},
       "Successfully loaded 2 IPs from 1 profiles.\r\n\r\n"},
      // Loaded as it stands, but a range that holds no address adds none to the count.
      {"reversed range counts 0",
       "Wide:300.0.0.1-127.0.0.9\r\nb:1.2.3.4\r\n",
       {{"Wide:300.0.0.1-127.0.0.9", "Wide", 5033164801.0, 2130706441},
        {"b:1.2.3.4", "b", kIp1234, kIp1234}},
       "Successfully loaded 1 IPs from 2 profiles.\r\n\r\n"},
      {"text after a second colon is ignored",
       "x:1.2.3.4:junk\r\n",
       {{"x:1.2.3.4:junk", "x", kIp1234, kIp1234}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"text after a second dash is ignored",
       "x:1.2.3.4-1.2.3.9-1.2.3.20\r\n",
       {{"x:1.2.3.4-1.2.3.9-1.2.3.20", "x", kIp1234, kIp1234 + 5}},
       "Successfully loaded 6 IPs from 1 profiles.\r\n\r\n"},
      // A hand edit may leave blank lines among the entries; stopping there
      // would hide the rest, and the next save would delete them.
      {"blank lines among the entries hide none after them",
       "a:1.2.3.4\r\nb:1.2.3.5\r\n\r\n\r\nc:1.2.3.6\r\n\r\n",
       {{"a:1.2.3.4", "a", kIp1234, kIp1234},
        {"b:1.2.3.5", "b", kIp1234 + 1, kIp1234 + 1},
        {"c:1.2.3.6", "c", kIp1234 + 2, kIp1234 + 2}},
       "Successfully loaded 3 IPs from 3 profiles.\r\n\r\n"},
      {"no line end after the last line",
       "a:1.2.3.4\r\nb:1.2.3.5",
       {{"a:1.2.3.4", "a", kIp1234, kIp1234}, {"b:1.2.3.5", "b", kIp1234 + 1, kIp1234 + 1}},
       "Successfully loaded 2 IPs from 2 profiles.\r\n\r\n"},
      {"a lone CR ends a line",
       "a:1.2.3.4\rb:1.2.3.5\r",
       {{"a:1.2.3.4", "a", kIp1234, kIp1234}, {"b:1.2.3.5", "b", kIp1234 + 1, kIp1234 + 1}},
       "Successfully loaded 2 IPs from 2 profiles.\r\n\r\n"},
      // The LF stays in the single address, which then does not convert.
      {"a lone LF is part of the line",
       "a:1.2.3.4\nb:1.2.3.5\r\n",
       {{"a:1.2.3.4\nb:1.2.3.5", "a", 0, 0}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"empty file of the writer",
       emptyLines(kBlockTableSlots),
       {},
       "Successfully loaded 0 IPs from 0 profiles.\r\n\r\n"},
      {"single address that does not convert still counts",
       "a:hello\r\n",
       {{"a:hello", "a", 0, 0}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      // "-" is looked for before blanks go: the dash makes it a range whose
      // bounds do not convert, so both stay 0.
      {"dash tested before blanks are removed",
       "a: - \r\n",
       {{"a: - ", "a", 0, 0}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
      {"a failed last bound leaves a range that holds nothing",
       "a:1.2.3.4-\r\n",
       {{"a:1.2.3.4-", "a", kIp1234, 0}},
       "Successfully loaded 0 IPs from 1 profiles.\r\n\r\n"},
      {"an address too large for a number stays 0",
       "a:1e300.0.0.0-1e302.0.0.0\r\n",
       {{"a:1e300.0.0.0-1e302.0.0.0", "a", 1e300 * 16777216.0, 0}},
       "Successfully loaded 0 IPs from 1 profiles.\r\n\r\n"},
      {"NUL bytes are ordinary",
       std::string("a\0:1.2.3.4\r\n", 12),
       {{std::string("a\0:1.2.3.4", 10), std::string("a\0", 2), kIp1234, kIp1234}},
       "Successfully loaded 1 IPs from 1 profiles.\r\n\r\n"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = std::make_unique<BlockTable>();
    const BlockListLoad load = loadBlockList(c.bytes, *table);
    // ASSERT ends the case before the slot loop could index expected entries that are not there.
    ASSERT_EQ(table->count(), static_cast<int>(c.entries.size()));
    for (int k = 0; k < table->count(); ++k) EXPECT_EQ(table->slot(k), c.entries[k]) << k;
    EXPECT_EQ(loadReport(load), c.report);
  }
}

// 5000 lines meet 4097 slots. The first 4097 load as one address each, so profiles is 4097 and
// notLoaded is 5000 - 4097 = 903. lines still holds all 5000 lines read.
TEST(BlockListLoadTest, MoreLinesThanSlotsLoadsTheFirst4097AndSaysHowManyWereLeft) {
  auto table = std::make_unique<BlockTable>();
  const BlockListLoad load = loadBlockList(lines(5000), *table);
  EXPECT_EQ(table->count(), kBlockTableSlots);
  EXPECT_EQ(table->slot(4096).text, "n4096:10.0.16.0");
  EXPECT_EQ(load.profiles, 4097);
  EXPECT_EQ(load.notLoaded, 903);
  EXPECT_EQ(load.lines.size(), 5000u);
  EXPECT_EQ(loadReport(load),
            "The list is full: 903 lines were not loaded.\r\n"
            "Successfully loaded 4097 IPs from 4097 profiles.\r\n\r\n");
}

TEST(BlockListLoadTest, EventsRunAfterSingleAddressLinesButNotAfterEachOne) {
  std::string bytes = lines(600);
  // The range line and the colon-less line fill slots 0 and 1, so the expected counts follow the
  // single-address lines and not the slot numbers.
  bytes.insert(0, "r:1.0.0.0-1.0.0.9\r\nnocolon\r\n");
  auto table = std::make_unique<BlockTable>();
  int runs = 0;
  std::vector<int> countAtRun;
  loadBlockList(bytes, *table, [&] {
    ++runs;
    countAtRun.push_back(table->count());
  });
  // After single-address lines 1, 257 and 513, i.e. slots 2, 258 and 514.
  EXPECT_EQ(countAtRun, (std::vector<int>{3, 259, 515}));
}

TEST(BlockListLoadTest, CountsArePlainDecimalIntegers) {
  EXPECT_EQ(formatCount(0), "0");
  EXPECT_EQ(formatCount(4294967296.0 * 4097), "17596481011712");
  EXPECT_EQ(formatCount(-16909059), "-16909059");
  EXPECT_EQ(formatCount(1e20), "100000000000000000000");
}

// The texts include a range with blanks, a colon-less line and a name with a lone LF, which the
// loader keeps inside one line. The file written is each text plus CRLF, then one CRLF for each
// remaining slot up to kBlockTableSlots.
TEST(BlockListWriteTest, WritesEverySlotAndReadsBackTheSameTable) {
  auto table = std::make_unique<BlockTable>();
  const std::vector<std::string> texts = {"Evil Corporation:0.0.0.0-255.255.255.255",
                                          "Home:10.0.0.1", "1.2.3.4", "odd\nname:1.2.3.5",
                                          "Some ISP : 62.4.0.0 - 62.4.255.255"};
  std::string original;
  for (const auto& t : texts) original += t + "\r\n";
  loadBlockList(original, *table);

  const std::string bytes = blockListFileBytes(*table);
  std::string expected = original;
  for (int i = static_cast<int>(texts.size()); i < kBlockTableSlots; ++i) expected += "\r\n";
  EXPECT_EQ(bytes, expected);

  // Loading the written bytes again must give the same slots, so saving and loading loses nothing.
  auto again = std::make_unique<BlockTable>();
  loadBlockList(bytes, *again);
  ASSERT_EQ(again->count(), table->count());
  for (int k = 0; k < table->count(); ++k) EXPECT_EQ(again->slot(k), table->slot(k));
}

TEST(BlockListWriteTest, AnEmptyTableIs4097EmptyLines) {
  BlockTable table;
  const std::string bytes = blockListFileBytes(table);
  // 4097 slots times the two bytes of CRLF gives 8194.
  EXPECT_EQ(bytes.size(), 8194u);
  EXPECT_EQ(bytes.find_first_not_of("\r\n"), std::string::npos);
}

class BlockListMergeTest : public ::testing::Test {
 protected:
  std::vector<std::string> texts() const { return entryTexts(*table); }
  std::unique_ptr<BlockTable> table = std::make_unique<BlockTable>();
};

TEST_F(BlockListMergeTest, KeepsWhatOthersAddedAndWhatThisOneRemovedStaysRemoved) {
  const std::string loaded = "a:1.0.0.1\r\nb:1.0.0.2\r\nc:1.0.0.3\r\n";
  const BlockListLoad load = loadBlockList(loaded, *table);
  table->remove(1);                      // this instance removed b
  addEntryText(*table, "mine:1.0.0.9");  // and added mine
  // Meanwhile another instance removed c and added other.
  const std::string now = "a:1.0.0.1\r\nb:1.0.0.2\r\nother:1.0.0.7-1.0.0.8\r\n\r\n\r\n";
  // Only lines of now that are missing from load.lines count as new, so other is appended with its
  // parsed bounds, 16777216 + 7 and + 8. b is in the base, so its removal here holds. c is missing
  // from now but stays, because this table still has it.
  const BlockListMerge merge = mergeBlockList(*table, load.lines, now);
  EXPECT_EQ(merge.added, 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"a:1.0.0.1", "c:1.0.0.3", "mine:1.0.0.9",
                                               "other:1.0.0.7-1.0.0.8"}));
  EXPECT_EQ(table->slot(3).name, "other");
  EXPECT_EQ(table->slot(3).first, 16777223);
  EXPECT_EQ(table->slot(3).last, 16777224);
}

TEST_F(BlockListMergeTest, NothingChangesWhenTheFileIsAsThisInstanceLeftItOrGone) {
  const std::string loaded = "a:1.0.0.1\r\nb:1.0.0.2\r\n";
  const BlockListLoad load = loadBlockList(loaded, *table);
  table->remove(0);
  // The unchanged file, an empty file and a file of only empty lines hold nothing outside the
  // base. Each therefore adds 0 and leaves a's removal in place.
  for (const std::string& now : {loaded, std::string(), std::string("\r\n\r\n")}) {
    EXPECT_EQ(mergeBlockList(*table, load.lines, now).added, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"b:1.0.0.2"}));
  }
}

TEST_F(BlockListMergeTest, AFullTableDropsOnlyWhatDoesNotFit) {
  loadBlockList(lines(4096), *table);
  const BlockListMerge merge =
      mergeBlockList(*table, entryTexts(*table), "x:9.9.9.1\r\ny:9.9.9.2\r\nx:9.9.9.1\r\n");
  EXPECT_EQ(merge.added, 1);
  EXPECT_EQ(merge.dropped, 1);
  EXPECT_EQ(table->slot(4096).text, "x:9.9.9.1");
}

TEST(BlockListBadInputTest, GarbageNeverCrashesAndNeverReadsPastTheTable) {
  std::string garbage;
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential generator with a fixed seed gives the same 200000 bytes on every run,
    // so a failure can be repeated.
    seed = seed * 1103515245 + 12345;
    garbage.push_back(static_cast<char>(seed >> 16));
  }
  // One 10 MB line with no line end and an address that never completes.
  std::string oneHugeLine(10 * 1024 * 1024, 'x');
  oneHugeLine.replace(0, 10, "big:1.2.3.");
  const std::string manyLines = lines(100000);
  const std::string nuls(5000, '\0');
  const std::string* inputs[] = {&garbage, &oneHugeLine, &manyLines, &nuls};
  for (const std::string* bytes : inputs) {
    auto table = std::make_unique<BlockTable>();
    const BlockListLoad load = loadBlockList(*bytes, *table);
    EXPECT_LE(table->count(), kBlockTableSlots);
    // Each line read lands in exactly one of failed, profiles or notLoaded.
    EXPECT_EQ(load.failed + load.profiles + load.notLoaded, static_cast<int>(load.lines.size()));
    // Whatever was read is written back as read, up to the table's size.
    const std::vector<std::string> back = readEntryLines(blockListFileBytes(*table));
    EXPECT_EQ(back, entryTexts(*table));
  }
}

}  // namespace
}  // namespace hedgerow

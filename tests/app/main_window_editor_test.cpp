// The range dialog, removal and dropped block list files, through the main
// window on the in-memory platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "blocklist/drop_import.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

using fakes::FakeFormView;
using fakes::FakeListBox;
using fakes::FakePlatform;
using fakes::RecordedMessage;

// A block list file whose first line is the right check number for body.
std::string signedFile(const std::string& body) {
  // Starts from the body alone. For a 9-byte body the first guess is 4087, then 4096 - (4 + 2 + 9)
  // = 4081, which still has four digits, so it stays.
  long header = 4096 - static_cast<long>(body.size());
  // The header's own length and line end count too; settle the fixed point.
  for (int i = 0; i < 4; ++i) {
    header = 4096 - static_cast<long>(std::to_string(header).size() + 2 + body.size());
  }
  std::string file = std::to_string(header) + "\r\n" + body;
  // Fails the calling test if the loop did not settle, instead of handing on a wrong header.
  EXPECT_EQ(4096 - static_cast<long>(file.size()), header);
  return file;
}

// Each test has a fresh fake platform, an empty table and a main window. list() and dialog() look
// their controls up on every call, so they follow a dialog that has been destroyed and created
// again.
class EditorTest : public ::testing::Test {
 protected:
  FakeListBox& list() { return fakes::fakeOf(bindMainWindowControls(fake.main()).blockList); }
  FakeFormView* dialog() { return fake.ui.form("rangeDialog"); }
  std::vector<std::string> rows() { return list().rows(); }
  void add(const std::vector<std::string>& texts) {
    // An ASSERT inside a helper only returns from the helper, so the test goes on after a failed
    // add.
    for (const auto& text : texts) ASSERT_EQ(form.addEntryText(text), AddResult::Stored) << text;
  }
  // Drops the files as the user would, onto the list.
  void drop(std::vector<std::string> files) { list().drop(DropData{std::move(files)}); }
  // Fires the newest timer the fake holds, which these tests take to be the one that destroys a
  // closed dialog.
  void releaseClosedDialog() { fake.ui.timers.back()->fire(); }

  FakePlatform fake;
  BlockTable table;
  // Declared after fake and table, so both exist when the window is built and outlive it.
  MainWindow form{fake.platform(), table};
};

// --- The range dialog -------------------------------------------------------

TEST_F(EditorTest, AddNewRangeOpensOneModelessDialogWithItsInitialTexts) {
  ASSERT_EQ(dialog(), nullptr);
  fakes::fakeOf(bindMainWindowControls(fake.main()).addRangeButton).click();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->window().isVisible());
  EXPECT_EQ(dialog()->window().caption(), "Add New IP Range");
  EXPECT_EQ(bindRangeDialogControls(*dialog()).nameBox.text(), "Evil Corporation");
  EXPECT_EQ(bindRangeDialogControls(*dialog()).firstAddressBox.text(), "0.0.0.0");
  EXPECT_EQ(bindRangeDialogControls(*dialog()).lastAddressBox.text(), "255.255.255.255");

  // Pressed again while open: the same dialog comes to the front, typing kept.
  bindRangeDialogControls(*dialog()).nameBox.setText("Typed");
  form.onAddRangeClicked();
  // formsCreated still being 2 shows the second press made no new dialog. activated records the
  // dialog being brought forward by its caption on both presses.
  EXPECT_EQ(fake.ui.formsCreated, 2);  // the main window and one dialog
  EXPECT_EQ(bindRangeDialogControls(*dialog()).nameBox.text(), "Typed");
  EXPECT_EQ(fake.ui.activated, (std::vector<std::string>{"Add New IP Range", "Add New IP Range"}));
}

TEST_F(EditorTest, AddThisRangeStoresTheEntryAndDestroysTheDialog) {
  form.onAddRangeClicked();
  fakes::fakeOf(bindRangeDialogControls(*dialog()).addThisRangeButton).click();
  ASSERT_EQ(table.count(), 1);
  // The full range stores as 0 and 4294967295, which is why the bounds are doubles.
  EXPECT_EQ(table.slot(0), (BlockEntry{"Evil Corporation:0.0.0.0-255.255.255.255",
                                       "Evil Corporation", 0, 4294967295.0}));
  EXPECT_EQ(rows(), std::vector<std::string>{"Evil Corporation:0.0.0.0-255.255.255.255"});
  ASSERT_NE(dialog(), nullptr);  // kept until its own click has returned
  EXPECT_FALSE(dialog()->window().isVisible());
  releaseClosedDialog();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(fake.ui.formsDestroyed, 1);
}

TEST_F(EditorTest, AddThisRangeStoresOnlyValidNewEntriesAndExplainsTheRest) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    BlockEntry stored;    // empty text: nothing stored, the dialog stays open
    const char* problem;  // in the message when nothing is stored
  } cases[] = {
      {"Evil Corporation",
       "10.0.0.1",
       "",
       {"Evil Corporation:10.0.0.1", "Evil Corporation", 167772161, 167772161},
       ""},
      {"", "1.2.3.4", "1.2.3.9", {":1.2.3.4-1.2.3.9", "", 16909060, 16909065}, ""},
      {"Blank end", "1.2.3.4", " ", {}, "not an IPv4 address"},
      {"Bad", "not an address", "", {}, "'not an address' is not an IPv4 address"},
      {"Octet", "300.0.0.1", "127.0.0.9", {}, "'300.0.0.1' is not an IPv4 address"},
      {"Five parts", "127.0.0.1.5", "", {}, "'127.0.0.1.5' is not an IPv4 address"},
      {"Exponent", "1e2.0.0.1", "", {}, "'1e2.0.0.1' is not an IPv4 address"},
      {"Prefix", "127.0.7.0/24", "", {}, "'127.0.7.0/24' is not an IPv4 address"},
      {"Reversed", "127.0.0.9", "127.0.0.1", {}, "127.0.0.9 - 127.0.0.1 starts above its end"},
  };
  // Each case starts from an empty table and no messages. An empty last address gives a
  // single-address entry, but a blank one is refused. An empty name still stores, with a leading
  // colon. Every refusal quotes the text at fault and leaves the dialog open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table.clear();
    fake.ui.messages.clear();
    form.onAddRangeClicked();
    bindRangeDialogControls(*dialog()).nameBox.setText(c.name);
    bindRangeDialogControls(*dialog()).firstAddressBox.setText(c.start);
    bindRangeDialogControls(*dialog()).lastAddressBox.setText(c.end);
    fakes::fakeOf(bindRangeDialogControls(*dialog()).addThisRangeButton).click();
    // When nothing was stored, slot 0 of the cleared table equals the default BlockEntry.
    EXPECT_EQ(table.slot(0), c.stored);
    const bool stored = !c.stored.text.empty();
    EXPECT_EQ(dialog()->window().isVisible(), !stored);
    if (stored) {
      EXPECT_TRUE(fake.ui.messages.empty());
      continue;
    }
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_NE(fake.ui.messages[0].text.find(c.problem), std::string::npos)
        << fake.ui.messages[0].text;
    // What was typed stays for the user to correct.
    EXPECT_EQ(bindRangeDialogControls(*dialog()).firstAddressBox.text(), c.start);
    // Closing lets the next case's press start over with a fresh dialog.
    dialog()->window().close();
  }
}

TEST_F(EditorTest, TheSameRangeTwiceIsStoredOnceAndTheSecondTimeSaysWhy) {
  form.onAddRangeClicked();
  fakes::fakeOf(bindRangeDialogControls(*dialog()).addThisRangeButton).click();
  form.onAddRangeClicked();
  fakes::fakeOf(bindRangeDialogControls(*dialog()).addThisRangeButton).click();
  EXPECT_EQ(table.count(), 1);
  // The three forms are the main window, the first dialog destroyed after its success, and a fresh
  // one that stays open for the duplicate's message.
  EXPECT_EQ(fake.ui.formsCreated, 3);  // a fresh dialog the second time
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_NE(fake.ui.messages[0].text.find("already in the list"), std::string::npos);
  EXPECT_TRUE(dialog()->window().isVisible());
}

TEST_F(EditorTest, ClosingForgetsWhatWasTyped) {
  form.onAddRangeClicked();
  bindRangeDialogControls(*dialog()).nameBox.setText("Typed");
  bindRangeDialogControls(*dialog()).lastAddressBox.setText("");
  dialog()->window().close();
  EXPECT_FALSE(dialog()->window().isVisible());
  EXPECT_EQ(table.count(), 0);

  // Reopened before the release timer ran: the closed one goes first.
  form.onAddRangeClicked();
  // Reopening destroys the closed dialog before creating the new one, so two forms remain and the
  // initial texts are back.
  EXPECT_EQ(fake.ui.formsDestroyed, 1);
  EXPECT_EQ(fake.ui.forms.size(), 2u);
  EXPECT_EQ(bindRangeDialogControls(*dialog()).nameBox.text(), "Evil Corporation");
  EXPECT_EQ(bindRangeDialogControls(*dialog()).lastAddressBox.text(), "255.255.255.255");
  EXPECT_TRUE(dialog()->window().isVisible());
}

// --- Removal ----------------------------------------------------------------

TEST_F(EditorTest, RemoveTakesOutTheSelectedSlotAndShiftsTheRest) {
  const std::vector<std::string> entries = {"A:1.0.0.1", "B:2.0.0.2", "C:3.0.0.3"};
  struct Case {
    int selected;
    std::vector<std::string> left;
  } cases[] = {
      {0, {"B:2.0.0.2", "C:3.0.0.3"}},
      {1, {"A:1.0.0.1", "C:3.0.0.3"}},
      {2, {"A:1.0.0.1", "B:2.0.0.2"}},
      {-1, entries},  // no selection: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    table.clear();
    add(entries);
    list().setSelectedIndex(c.selected);
    fakes::fakeOf(bindMainWindowControls(fake.main()).removeRangeButton).click();
    EXPECT_EQ(rows(), c.left);
    // The Delete key does what the button does.
    table.clear();
    add(entries);
    list().setSelectedIndex(c.selected);
    list().onDeleteKey();
    EXPECT_EQ(rows(), c.left);
    EXPECT_EQ(list().selectedIndex(), -1);
    EXPECT_EQ(table.count(), static_cast<int>(c.left.size()));
    // The slot just past the last entry is empty: later entries moved down and the end was
    // cleared, with no copy left behind.
    EXPECT_TRUE(table.slot(table.count()).text.empty());
  }
  // The removed range is gone for duplicates (and so for the guard) too.
  table.clear();
  add(entries);
  list().setSelectedIndex(1);
  form.onRemoveRangeClicked();
  // An entry over the removed address is accepted again under another name.
  EXPECT_EQ(form.addEntryText("Again:2.0.0.2"), AddResult::Stored);
}

TEST_F(EditorTest, RemovingTheOnlyEntryEmptiesTheList) {
  add({"Only:9.9.9.9"});
  list().setSelectedIndex(0);
  form.onRemoveRangeClicked();
  EXPECT_EQ(table.count(), 0);
  EXPECT_TRUE(rows().empty());
}

// --- Dropped block list files ------------------------------------------------

constexpr const char* kSampleEntry = "Evil Corporation:1.2.3.0-1.2.3.255";

TEST_F(EditorTest, DroppedSampleFileAddsItsEntry) {
  // The check number is 4096 minus the file's size. The entry is 34 bytes, so 4 + 2 + 34 + 2 = 42
  // bytes gives 4054, and the 40-byte file without the last line end gives 4056.
  fake.files.contents["/drop/sample.P2P"] = std::string("4054\r\n") + kSampleEntry + "\r\n";
  fake.files.contents["/drop/short.p2p"] = std::string("4056\r\n") + kSampleEntry;
  for (const char* path : {"/drop/sample.P2P", "/drop/short.p2p"}) {
    SCOPED_TRACE(path);
    table.clear();
    drop({path});
    EXPECT_TRUE(fake.ui.messages.empty());
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.slot(0), (BlockEntry{kSampleEntry, "Evil Corporation", 16909056, 16909311}));
    EXPECT_EQ(rows(), std::vector<std::string>{kSampleEntry});
  }
}

TEST_F(EditorTest, ADroppedFileWithTheWrongCheckNumberAddsNothing) {
  add({"Kept:8.8.8.8"});
  // 4055 is one off the right number for this 42-byte file.
  fake.files.contents["/drop/wrong.P2P"] = std::string("4055\r\n") + kSampleEntry + "\r\n";
  // A block list file of the other kind starts with an entry, not a number.
  fake.files.contents["/drop/Guarding.P2P"] = std::string(kSampleEntry) + "\r\n";
  for (const char* path : {"/drop/wrong.P2P", "/drop/Guarding.P2P"}) {
    SCOPED_TRACE(path);
    fake.ui.messages.clear();
    drop({path});
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_EQ(fake.ui.messages[0].text, "File could not be authenticated.");
    EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow");
    EXPECT_EQ(fake.ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(rows(), std::vector<std::string>{"Kept:8.8.8.8"});
  }
  // The refused file did not stay open: the right one goes in afterwards.
  fake.files.contents["/drop/right.P2P"] = std::string("4054\r\n") + kSampleEntry + "\r\n";
  drop({"/drop/right.P2P"});
  EXPECT_EQ(table.count(), 2);
}

TEST_F(EditorTest, OnlyP2PFilesAreRead) {
  // The signed content is the same under every name, so only the name decides. .p2p is accepted in
  // either case, while a bare "p2p" and a trailing ".bak" are refused.
  const std::string file = signedFile("9.9.9.9\r\n");
  for (const char* path : {"ranges.txt", "p2p", "ranges.p2p.bak"}) {
    SCOPED_TRACE(path);
    fake.files.contents[path] = file;
    fake.ui.messages.clear();
    drop({path});
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    EXPECT_EQ(fake.ui.messages[0].text, "Unrecognized file.");
    EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow");
    EXPECT_EQ(fake.ui.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(table.count(), 0);
  }
  fake.files.contents["ranges.p2p"] = file;
  drop({"ranges.p2p"});
  ASSERT_EQ(table.count(), 1);
  // A line without a name gets this fixed name.
  EXPECT_EQ(table.slot(0).name, "(User Specified IP/Range)");
}

TEST_F(EditorTest, EveryFieldAfterTheCheckNumberIsOneEntry) {
  // Fields end at commas and at CR, LF or CRLF. The double-quoted field keeps its comma, empty
  // fields are skipped, and the repeated Other is dropped without a word. The bad field is quoted
  // in the message without its leading blanks.
  fake.files.contents["/drop/many.P2P"] = signedFile(
      "Evil Corporation:1.2.3.4,Other:5.6.7.8\r\n"
      "\"Evil, Inc:1.2.3.5\"\n"
      "  bad address,,Other:5.6.7.8\r"
      "9.9.9.9");
  add({"Before:7.7.7.7"});
  const int refreshesBefore = list().refreshes;
  drop({"/drop/many.P2P"});
  // The one field that is no entry is named; the rest go in.
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].text.find("1 entry from /drop/many.P2P was not added because it "
                                          "is not valid. The first: 'bad address' is not an IPv4"),
            0u)
      << fake.ui.messages[0].text;
  EXPECT_EQ(rows(), (std::vector<std::string>{"Before:7.7.7.7", "Evil Corporation:1.2.3.4",
                                              "Other:5.6.7.8", "Evil, Inc:1.2.3.5", "9.9.9.9"}));
  EXPECT_EQ(table.slot(3).name, "Evil, Inc");
  // Each stored entry showed at once as the new last row.
  EXPECT_EQ(list().refreshes - refreshesBefore, 4);
}

TEST_F(EditorTest, DroppingTheSameFileTwiceAddsItsEntriesOnce) {
  fake.files.contents["/drop/a.P2P"] = signedFile("A:1.1.1.1\r\nB:2.2.2.2\r\n");
  drop({"/drop/a.P2P"});
  // The second drop finds every entry present, and duplicates from a file raise no message.
  drop({"/drop/a.P2P"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"A:1.1.1.1", "B:2.2.2.2"}));
  EXPECT_TRUE(fake.ui.messages.empty());
}

TEST_F(EditorTest, OnlyTheFirstOfSeveralDroppedFilesIsImported) {
  fake.files.contents["/drop/a.P2P"] = signedFile("A:1.1.1.1\r\n");
  fake.files.contents["/drop/b.P2P"] = signedFile("B:2.2.2.2\r\n");
  // The second .P2P and the .txt are passed over without a message.
  drop({"/drop/a.P2P", "/drop/b.P2P", "notes.txt"});
  EXPECT_EQ(rows(), std::vector<std::string>{"A:1.1.1.1"});
  EXPECT_TRUE(fake.ui.messages.empty());
}

TEST_F(EditorTest, FilesWithNothingToAddStaySilent) {
  // 4092 is 4096 minus its own 4 bytes, so it is a correctly signed file with nothing after the
  // number. The unclosed quote swallows the rest of its file.
  for (const std::string& file : {std::string(), std::string("4092"), signedFile(""),
                                  signedFile(",,,\r\n\r\n"), signedFile("\"never closed\r\n")}) {
    SCOPED_TRACE(testing::PrintToString(file));
    fake.files.contents["/drop/empty.P2P"] = file;
    drop({"/drop/empty.P2P"});
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(fake.ui.messages.empty());
  }
}

TEST_F(EditorTest, ADropThatCannotBeReadChangesNothingAndSaysWhy) {
  add({"Kept:8.8.8.8"});
  // The fake refuses to open the locked file, reports the fifo as not a regular file, and has no
  // entry for vanished. Each message must carry the matching reason.
  fake.files.unopenable.insert("/drop/locked.P2P");
  fake.files.special.insert("/drop/fifo.P2P");
  // One byte above the bound; a list anywhere near it is no block list.
  fake.files.contents["/drop/huge.P2P"] = std::string(kLargestDroppedFile + 1, '1');
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> mentions;
  } cases[] = {
      {{}, {".P2P"}},  // dragged text, not a file
      {{"/drop/locked.P2P"}, {"/drop/locked.P2P", "Permission denied"}},
      {{"/drop/vanished.P2P"}, {"/drop/vanished.P2P", "No such file or directory"}},
      {{"/drop/fifo.P2P"}, {"/drop/fifo.P2P", kNotARegularFile}},
      {{"/drop/huge.P2P"}, {"/drop/huge.P2P", tooLargeReason(kLargestDroppedFile)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions.front());
    fake.ui.messages.clear();
    drop(c.files);
    ASSERT_EQ(fake.ui.messages.size(), 1u);
    const RecordedMessage& message = fake.ui.messages[0];
    EXPECT_EQ(message.title, "Hedgerow");
    for (const auto& part : c.mentions) EXPECT_NE(message.text.find(part), std::string::npos);
    // After every refusal the earlier entry is still the only row.
    EXPECT_EQ(rows(), std::vector<std::string>{"Kept:8.8.8.8"});
  }
}

TEST_F(EditorTest, AnImportThatFillsTheListSaysHowManyWereLeftOut) {
  for (int i = 0; i < kAddableSlots - 3; ++i) {
    table.setSlot(i, BlockEntry{"x", "x", static_cast<double>(i), static_cast<double>(i)});
  }
  // Six new ranges (one twice), a duplicate of the table and a bad field.
  fake.files.contents["/drop/big.P2P"] = signedFile(
      "N:10.0.0.1\r\nN:10.0.0.2\r\nOld:0.0.0.5\r\nN:10.0.0.3\r\nN:10.0.0.4\r\nbad\r\n"
      "N:10.0.0.5\r\nAgain:10.0.0.5\r\nN:10.0.0.6\r\n");
  drop({"/drop/big.P2P"});
  EXPECT_EQ(table.count(), kAddableSlots);
  EXPECT_EQ(table.slot(kAddableSlots - 1).text, "N:10.0.0.3");
  ASSERT_EQ(fake.ui.messages.size(), 2u);
  EXPECT_EQ(fake.ui.messages[0].text,
            "The block list is full: 3 entries from /drop/big.P2P were not added.");
  EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow");
  EXPECT_EQ(fake.ui.messages[1].text.find("1 entry from /drop/big.P2P was not added"), 0u);

  // Full before the drop: every new entry is counted, nothing overwritten.
  fake.ui.messages.clear();
  fake.files.contents["/drop/one.P2P"] = signedFile("One:11.0.0.1");
  // With the list already full, the one new entry is refused and counted, and slot 0 keeps its x.
  drop({"/drop/one.P2P"});
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].text,
            "The block list is full: 1 entry from /drop/one.P2P was not added.");
  EXPECT_EQ(table.slot(0).text, "x");
}

TEST_F(EditorTest, HostileFilesNeitherCrashNorHang) {
  std::string garbage;
  unsigned state = 12345;
  // The same fixed-seed generator, here for 1 MiB, so a failure repeats.
  for (int i = 0; i < 1 << 20; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  std::string distinct;  // 50 MB of different ranges
  for (unsigned i = 0; distinct.size() < 50u << 20; ++i) {
    distinct += "R:" + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                std::to_string(i & 255) + ".0-1.0.0.0\r\n";
  }
  struct Case {
    const char* name;
    std::string file;
    int maxStored;
  } cases[] = {
      {"binary garbage", signedFile(garbage), kAddableSlots},
      {"NUL bytes", signedFile(std::string(1 << 20, '\0')), 0},
      {"a million commas", signedFile(std::string(1'000'000, ',') + "\r\n"), 0},
      {"50 MB of entries", signedFile(distinct), kAddableSlots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table.clear();
    fake.ui.messages.clear();
    fake.files.contents["/drop/hostile.P2P"] = c.file;
    drop({"/drop/hostile.P2P"});
    // NUL bytes and bare commas give no valid field, so their maxStored is 0.
    EXPECT_LE(table.count(), c.maxStored);
    for (int i = 0; i < table.count(); ++i) {
      // Whatever was stored could be saved and read back as one line.
      EXPECT_EQ(table.slot(i).text.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    }
  }
  // The cases run in order, so this checks the table the last case left.
  EXPECT_EQ(table.count(), kAddableSlots);  // the 50 MB file filled the list
  // One message for the full list, one for its ranges that end below their start.
  ASSERT_EQ(fake.ui.messages.size(), 2u);
}

}  // namespace
}  // namespace hedgerow

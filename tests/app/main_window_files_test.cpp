// Start-up and shutdown with the block list file and the settings file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/block_list_file.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

using fakes::FakePlatform;
using fakes::ProcessEnded;

// Drives MainWindow::start and the close of the main window against fake files, checking how the
// block list and settings files are read, created, merged and written. Most tests build a
// MainWindow over FakePlatform and a heap BlockTable, call start, then read results back through
// bindMainWindowControls or the fake's file contents. A close ends the process in the fake by
// throwing ProcessEnded, so each close sits inside EXPECT_THROW or a try block. The two-instance
// tests share one FakeFiles between Instance objects, so one instance's save is checked against
// what other writers put on disk.
const std::string kListPath = "/opt/hedgerow/Guarding.P2P";
const std::string kSettingsPath = "/opt/hedgerow/ZI2Config.p2p";

// Builds a list file the way a save writes it: each entry plus CRLF, then bare CRLF lines until
// there are kBlockTableSlots lines, so fileOf({"a"}) is "a\r\n" followed by kBlockTableSlots − 1
// blank lines; with more entries than slots no padding is added.
std::string fileOf(const std::vector<std::string>& entries) {
  std::string bytes;
  for (const auto& e : entries) bytes += e + "\r\n";
  for (int i = static_cast<int>(entries.size()); i < kBlockTableSlots; ++i) bytes += "\r\n";
  return bytes;
}

// One running instance: its own window and table over a shared FakeFiles.
struct Instance {
  // Each instance gets its own UI, process, connection, tray, opener and registrar fakes but the
  // caller's files, so one instance's writes are what the other reads.
  explicit Instance(fakes::FakeFiles& files)
      : form(Platform{fake.ui, fake.process, files, fake.connectionTable, fake.trayIcon,
                      fake.opener, fake.schemeRegistrar},
             *table) {}
  // The throw is expected, so a test can go on after the save.
  void close() { EXPECT_THROW(fake.main().window_.close(), ProcessEnded); }
  // Rows the block list control shows; after a save they show whether merged entries were read
  // back in.
  std::vector<std::string> rows() {
    return fakes::fakeOf(bindMainWindowControls(fake.main()).blockList).rows();
  }

  FakePlatform fake;
  std::unique_ptr<BlockTable> table = std::make_unique<BlockTable>();
  // Declared after fake and table because members are built in declaration order and the
  // constructor dereferences table and takes parts of fake.
  MainWindow form;
};

class MainWindowFilesTest : public ::testing::Test {
 protected:
  // Status pane text, where start-up writes its header and the load report.
  std::string text2() { return bindMainWindowControls(fake.main()).statusPane.text(); }
  const MainWindowControls controls() { return bindMainWindowControls(fake.main()); }

  FakePlatform fake;
  std::unique_ptr<BlockTable> table = std::make_unique<BlockTable>();
};

// Lines start-up puts at the top of the status pane before any report of the load.
constexpr const char* kHeader = "Hedgerow v2.0 Alpha\r\nhttps://hedgerow.example.org/\r\n\r\n";

// With no list file, start-up creates an empty one, reports no load lines, shows zero counts and
// never refreshes the list control.
TEST_F(MainWindowFilesTest, AMissingListIsCreatedEmptyAndNothingIsReported) {
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_EQ(fake.files.contents.at(kListPath), "");
  EXPECT_EQ(text2(), std::string(kHeader) + kWatchingAnnouncementsLine + "\r\n");
  EXPECT_EQ(controls().rangeCount.caption(), "0");
  EXPECT_EQ(controls().addressCount.caption(), "0");
  EXPECT_EQ(fakes::fakeOf(bindMainWindowControls(fake.main()).blockList).refreshes, 0);
}

// "junk" fails to parse yet still shows as a row; the address count is the range's 2^24 = 16777216
// addresses plus the single one, 16777217, from 2 profiles.
TEST_F(MainWindowFilesTest, TheLoadIsReportedCountedAndListed) {
  fake.files.contents[kListPath] = fileOf({"Net:10.0.0.0-10.255.255.255", "Home:10.0.0.1", "junk"});
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_EQ(text2(), std::string(kHeader) +
                         "Failed to read 1 lines.\r\n"
                         "Successfully loaded 16777217 IPs from 2 profiles.\r\n\r\n" +
                         kWatchingAnnouncementsLine + "\r\n");
  EXPECT_EQ(controls().rangeCount.caption(), "2");
  EXPECT_EQ(controls().addressCount.caption(), "16777217");
  EXPECT_EQ(fakes::fakeOf(bindMainWindowControls(fake.main()).blockList).rows(),
            (std::vector<std::string>{"Net:10.0.0.0-10.255.255.255", "Home:10.0.0.1", "junk"}));
  // Start-up's two, one after the single address, one at the end of the scan.
  EXPECT_EQ(fake.ui.doEventsCalls, 4);
}

// An unopenable list ends start-up with exit code 1 after one message naming the path and error,
// before the guard timer is enabled and with no file written.
TEST_F(MainWindowFilesTest, AListThatCannotBeOpenedEndsStartUpWithAMessage) {
  fake.files.contents[kListPath] = fileOf({"Home:10.0.0.1"});
  fake.files.unopenable.insert(kListPath);
  MainWindow form(fake.platform(), *table);
  try {
    form.start();
    FAIL() << "start-up went on";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1);
  }
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].text,
            "Could not open the block list " + kListPath + ":\nPermission denied");
  EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow");
  EXPECT_FALSE(form.guardTimer().enabled());
  EXPECT_EQ(fake.files.writes, 0);
}

// The close writes the loaded entry, then the added one, then padding; the settings file gets the
// flag between blanks and the label, here the defaults 0 and 90%.
TEST_F(MainWindowFilesTest, ClosingWritesTheWholeTableAndTheSettings) {
  fake.files.contents[kListPath] = fileOf({"Home:10.0.0.1"});
  MainWindow form(fake.platform(), *table);
  form.start();
  form.addEntryText("Evil:1.2.3.4");
  EXPECT_THROW(fake.main().window_.close(), ProcessEnded);
  EXPECT_EQ(fake.files.contents.at(kListPath), fileOf({"Home:10.0.0.1", "Evil:1.2.3.4"}));
  EXPECT_EQ(fake.files.contents.at(kSettingsPath), " 0 \r\n90%\r\n");
}

// With the list unwritable the close shows one message naming the path and the write error and
// exits with 1; the old list bytes stay, and the settings file stays as the empty file start-up
// created.
TEST_F(MainWindowFilesTest, AFailedListSaveKeepsTheOldFileAndSkipsTheSettings) {
  const std::string old = fileOf({"Home:10.0.0.1"});
  fake.files.contents[kListPath] = old;
  MainWindow form(fake.platform(), *table);
  form.start();
  form.addEntryText("Evil:1.2.3.4");
  fake.files.unwritable.insert(kListPath);
  try {
    fake.main().window_.close();
    FAIL() << "did not end";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1);
  }
  EXPECT_EQ(fake.files.contents.at(kListPath), old);
  EXPECT_EQ(fake.files.contents.at(kSettingsPath), "");
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_NE(fake.ui.messages[0].text.find(kListPath), std::string::npos);
  EXPECT_NE(fake.ui.messages[0].text.find("No space left on device"), std::string::npos);
}

// 5000 distinct single addresses; the table takes 4097 and the report names the other 5000 − 4097
// = 903.
TEST_F(MainWindowFilesTest, AFullFileSaysWhatWasNotLoaded) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i)
    bytes += "n:10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\r\n";
  fake.files.contents[kListPath] = bytes;
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_NE(text2().find("The list is full: 903 lines were not loaded.\r\n"), std::string::npos);
  EXPECT_EQ(controls().rangeCount.caption(), "4097");
}

// Both instances load a, b and c from the shared file; the file is then replaced between their
// saves.
TEST(MainWindowTwoInstancesTest, NeitherInstanceLosesTheOthersAdditions) {
  fakes::FakeFiles files;
  files.contents[kListPath] = fileOf({"a:1.0.0.1", "b:1.0.0.2", "c:1.0.0.3"});
  Instance first(files);
  Instance second(files);
  first.form.start();
  second.form.start();

  // The second removes b and adds its own entry, then closes.
  second.table->remove(1);
  second.form.addEntryText("second:2.0.0.1");
  second.close();
  // A block-link start adds one more meanwhile (a third writer).
  files.contents[kListPath] = fileOf({"a:1.0.0.1", "c:1.0.0.3", "second:2.0.0.1", "link:3.0.0.1"});

  // The first removes c and adds its own; its save keeps both others' additions.
  first.table->remove(2);
  // The first save keeps its own rows a, b and first, leaves out c, which it removed from what it
  // loaded, and adds disk entries it never loaded, second and link; b stays because this instance
  // still holds it.
  first.form.addEntryText("first:4.0.0.1");
  first.close();
  EXPECT_EQ(files.contents.at(kListPath),
            fileOf({"a:1.0.0.1", "b:1.0.0.2", "first:4.0.0.1", "second:2.0.0.1", "link:3.0.0.1"}));
  // The merged result is also read back into this instance's table.
  EXPECT_EQ(first.rows().size(), 5u);
}

// A save also updates what the instance counts as loaded, so x, saved and then removed, is not
// taken back from disk as another writer's addition.
TEST(MainWindowTwoInstancesTest, AnEntryRemovedAfterASaveStaysRemoved) {
  fakes::FakeFiles files;
  files.contents[kListPath] = fileOf({"a:1.0.0.1"});
  Instance only(files);
  only.form.start();
  only.form.addEntryText("x:9.0.0.1");
  only.close();  // the file now holds x; so does this instance's base
  only.table->remove(1);
  only.close();
  EXPECT_EQ(files.contents.at(kListPath), fileOf({"a:1.0.0.1"}));
}

// The rename hook records whether the lock file beside the list is held when the list is renamed
// into place; after the close no lock may remain.
TEST(MainWindowTwoInstancesTest, TheSaveReadsMergesAndRenamesUnderTheLock) {
  fakes::FakeFiles files;
  const std::string lockPath = "/opt/hedgerow/Guarding.P2P.lock";
  bool lockedAtRename = false;
  files.beforeRename = [&](const std::string& path) {
    if (path == kListPath) lockedAtRename = files.locked.count(lockPath) > 0;
  };
  Instance only(files);
  only.form.start();
  only.close();
  EXPECT_TRUE(lockedAtRename);
  EXPECT_TRUE(files.locked.empty()) << "the lock outlives the save";
}

// With the lock held elsewhere the save waits, gives up, shows one message and exits with 1,
// leaving the old file bytes.
TEST(MainWindowTwoInstancesTest, ALockThatIsNeverFreedFailsTheSaveWithAMessage) {
  fakes::FakeFiles files;
  const std::string old = fileOf({"a:1.0.0.1"});
  files.contents[kListPath] = old;
  files.heldElsewhere.insert("/opt/hedgerow/Guarding.P2P.lock");
  Instance only(files);
  only.form.start();
  only.form.addEntryText("x:9.0.0.1");
  try {
    only.fake.main().window_.close();
    FAIL() << "did not end";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1);
  }
  EXPECT_EQ(files.contents.at(kListPath), old);
  ASSERT_EQ(only.fake.ui.messages.size(), 1u);
  EXPECT_EQ(only.fake.ui.messages[0].text,
            "Could not save the block list to /opt/hedgerow/Guarding.P2P:\nAnother Hedgerow kept "
            "/opt/hedgerow/Guarding.P2P.lock locked for 10 seconds; it may still be saving\n\n"
            "The file on disk was left as it was.");
}

// Start-up deletes leftover temporaries of its files, numbered ones too, but keeps one the fake
// marks busy and any other file; the settings file, absent before, is listed because start-up
// creates it.
TEST_F(MainWindowFilesTest, StartUpRemovesTemporariesOfSavesThatDied) {
  fake.files.contents[kListPath] = fileOf({"a:1.0.0.1"});
  fake.files.contents[kListPath + ".tmp"] = "half a save";
  fake.files.contents[kSettingsPath + ".tmp"] = "half a save";
  fake.files.contents["/opt/hedgerow/list.HTML.tmp3"] = "half a save";
  fake.files.contents[kListPath + ".tmp1"] = "another instance is writing this";
  fake.files.busyTemporaries.insert(kListPath + ".tmp1");
  fake.files.contents["/opt/hedgerow/notes.txt"] = "not ours";
  MainWindow form(fake.platform(), *table);
  form.start();
  std::vector<std::string> names;
  for (const auto& [name, bytes] : fake.files.contents) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{kListPath, kListPath + ".tmp1", kSettingsPath,
                                             "/opt/hedgerow/notes.txt"}));
}

// Blank lines between entries are skipped on load; the save writes the three entries together with
// all padding after them.
TEST_F(MainWindowFilesTest, BlankLinesInTheListLoseNoEntryAndTheSaveWritesThePaddingAfterThem) {
  fake.files.contents[kListPath] = "a:1.0.0.1\r\n\r\nb:1.0.0.2\r\n\r\n\r\nc:1.0.0.3\r\n";
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_EQ(controls().rangeCount.caption(), "3");
  EXPECT_THROW(fake.main().window_.close(), ProcessEnded);
  EXPECT_EQ(fake.files.contents.at(kListPath), fileOf({"a:1.0.0.1", "b:1.0.0.2", "c:1.0.0.3"}));
}

// Per settings file: expected window visibility, launch-minimised value, slider value, label
// caption and timer interval.
struct SettingsCase {
  const char* file;
  bool windowVisible;
  int check1;
  int slider;
  const char* label2;
  int interval;
};

// In these cases the interval is 105 minus the label's number, with halves going to the even
// integer: 12.5% gives 92.5 → 92 and 13.5% gives 91.5 → 92, while the slider shows 12 and 14. Only
// a first line of 1 or 1.0 hides the window.
TEST(MainWindowSettingsTest, StoredSettingsSetTheWindowTheSliderTheLabelAndTheInterval) {
  const std::vector<SettingsCase> cases = {
      {" 1 \r\n90%\r\n", false, 1, 90, "90%", 15},
      {"1\r\n90\r\n", false, 1, 90, "90%", 15},
      {"1.0\r\n50%", false, 1, 50, "50%", 55},
      {" 2 \r\n90%\r\n", true, 0, 90, "90%", 15},
      {"\r\n90%\r\n", true, 0, 90, "90%", 15},
      {"yes\r\n90%\r\n", true, 0, 90, "90%", 15},
      {" 0 \r\n250%\r\n", true, 0, 100, "100%", 5},
      {" 0 \r\n-7\r\n", true, 0, 10, "10%", 95},
      {" 0 \r\n3%\r\n", true, 0, 90, "3%", 102},
      {" 0 \r\n", true, 0, 90, "0%", 105},
      {" 0 \r\nabc\r\n", true, 0, 90, "0%", 105},
      {" 0 \r\n12.5%\r\n", true, 0, 12, "12.5%", 92},
      {" 0 \r\n13.5%\r\n", true, 0, 14, "13.5%", 92},
      {" 0 \r\n - 0 \r\n", true, 0, 90, "0%", 105},
      {" 0 \r\n\t5\n0 %\r\n", true, 0, 50, "50%", 55},
      {" 0 \r\n2.5e1%\r\nignored\r\n", true, 0, 25, "25%", 80},
      {" 0 \r\n.5e2x\r\n", true, 0, 50, "50%", 55},
      {" 0 \r\n+-5\r\n", true, 0, 90, "0%", 105},
  };
  // A fresh platform and table per case, so nothing carries from one file to the next.
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.file);
    FakePlatform fake;
    fake.files.contents[kSettingsPath] = c.file;
    auto table = std::make_unique<BlockTable>();
    MainWindow form(fake.platform(), *table);
    form.start();
    auto& main = fake.main();
    EXPECT_EQ(main.window_.isVisible(), c.windowVisible);
    EXPECT_EQ(bindMainWindowControls(main).launchMinimisedBox.value(), c.check1);
    EXPECT_EQ(bindMainWindowControls(main).aggressionSlider.value(), c.slider);
    EXPECT_EQ(bindMainWindowControls(main).aggressionLabel.caption(), c.label2);
    EXPECT_EQ(form.guardTimer().interval(), c.interval);
  }
}

// With no settings file start-up writes an empty one and keeps the design values, whose interval
// of 100 differs from the 105 − 90 = 15 a stored 90% gives.
TEST(MainWindowSettingsTest, NoSettingsFileShowsTheWindowWithTheDesignValues) {
  FakePlatform fake;
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_EQ(fake.files.contents.at(kSettingsPath), "");
  EXPECT_TRUE(fake.main().window_.isVisible());
  EXPECT_EQ(bindMainWindowControls(fake.main()).launchMinimisedBox.value(), 0);
  EXPECT_EQ(bindMainWindowControls(fake.main()).aggressionSlider.value(), 90);
  EXPECT_EQ(bindMainWindowControls(fake.main()).aggressionLabel.caption(), "90%");
  EXPECT_EQ(form.guardTimer().interval(), 100);
}

// A settings file that cannot be opened is ignored: its 1 and 50% take no effect.
TEST(MainWindowSettingsTest, AnUnreadableSettingsFileLeavesTheDesignValues) {
  FakePlatform fake;
  fake.files.contents[kSettingsPath] = " 1 \r\n50%\r\n";
  fake.files.unopenable.insert(kSettingsPath);
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_TRUE(fake.main().window_.isVisible());
  EXPECT_EQ(bindMainWindowControls(fake.main()).aggressionLabel.caption(), "90%");
  EXPECT_EQ(form.guardTimer().interval(), 100);
}

// Without a tray, a stored launch-minimised flag leaves the window visible but minimised instead
// of hidden.
TEST(MainWindowSettingsTest, LaunchMinimisedWithoutATrayShowsTheWindowMinimised) {
  FakePlatform fake;
  fake.trayIcon.available_ = false;
  fake.files.contents[kSettingsPath] = " 1 \r\n90%\r\n";
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_TRUE(fake.main().window_.isVisible());
  EXPECT_EQ(fake.main().window_.windowState(), WindowState::Minimized);
  EXPECT_EQ(bindMainWindowControls(fake.main()).launchMinimisedBox.value(), 1);
}

// The first close shows " 0 \r\n3%\r\n" round-trips as read; the second saves the changed checkbox
// and caption in the same layout.
TEST(MainWindowSettingsTest, TheSavedFileHoldsTheFlagBetweenBlanksAndTheLabel) {
  FakePlatform fake;
  fake.files.contents[kSettingsPath] = " 0 \r\n3%\r\n";
  auto table = std::make_unique<BlockTable>();
  MainWindow form(fake.platform(), *table);
  form.start();
  EXPECT_THROW(fake.main().window_.close(), ProcessEnded);
  EXPECT_EQ(fake.files.contents.at(kSettingsPath), " 0 \r\n3%\r\n");

  bindMainWindowControls(fake.main()).launchMinimisedBox.setValue(1);
  bindMainWindowControls(fake.main()).aggressionLabel.setCaption("50%");
  EXPECT_THROW(fake.main().window_.close(), ProcessEnded);
  EXPECT_EQ(fake.files.contents.at(kSettingsPath), " 1 \r\n50%\r\n");
}

}  // namespace
}  // namespace hedgerow

/*
 * Drives MainWindow::start with a link-style command line to check that a qvdat: link adds one
 * block entry, reports the outcome in a single message box and ends the process, while other
 * command lines start the window normally. Each test builds a FakePlatform and a BlockTable, sets
 * the fake process command line before constructing the form, and then reads back what the fakes
 * recorded: messages, written files, opened documents and scheme registrations. The end of the
 * process shows up as a ProcessEnded exception thrown out of start(), so tests catch it or expect
 * it. The last two tests cover exporting the list as an HTML page and opening it.
 */
#include <gtest/gtest.h>

#include "app/block_link.h"
#include "app/main_window.h"
#include "blocklist/html_export.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

using fakes::FakePlatform;
using fakes::ProcessEnded;

// The form under test takes the fake's platform and this table, so entries added through the form
// can be checked directly in table.
class MainWindowLinksTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  BlockTable table;
};

// What the user sees while the block-link message box is open.
struct Seen {
  // Both fields default to true, so a run that never shows a message box fails the EXPECT_FALSE
  // checks instead of passing by accident.
  bool windowVisible = true;
  bool iconInTray = true;
};

TEST_F(MainWindowLinksTest, BlockLinkStartAddsReportsAndEnds) {
  // %20 is a percent-encoded space, so the stored name reads 'Evil Corporation', and the two
  // addresses after @ become the bounds, joined by a dash in the entry.
  fake.process.commandLine_ = "qvdat:Evil%20Corporation@1.2.3.0:1.2.3.255";
  MainWindow form(fake.platform(), table);
  Seen seen;
  // The hook runs while the message box is up, so it records whether the window and tray icon were
  // already hidden at that moment, not after start() ends.
  fake.ui.onMessageBox = [&](const fakes::RecordedMessage&) {
    seen.windowVisible = fake.main().window().isVisible();
    seen.iconInTray = fake.trayIcon.shown;
  };
  // A link start never returns normally: the fake turns the process exit into ProcessEnded, and
  // exit code 0 marks a successful add.
  try {
    form.start();
    FAIL() << "start-up returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
  }
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table.slot(0).text, "Evil Corporation:1.2.3.0-1.2.3.255");
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow Update");
  EXPECT_EQ(fake.ui.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(fake.ui.messages[0].text,
            "Added 'Evil Corporation:1.2.3.0-1.2.3.255' to blocklist.\r\n\r\n"
            "Changes will only be effective once Hedgerow has been restarted.");
  EXPECT_FALSE(seen.windowVisible);
  EXPECT_FALSE(seen.iconInTray);
  // Both files were written before the message, and the next start loads the entry.
  EXPECT_EQ(fake.files.contents["/opt/hedgerow/Guarding.P2P"].substr(0, 36),
            "Evil Corporation:1.2.3.0-1.2.3.255\r\n");
  // The config file is compared whole, while the list file is checked only on its first 36
  // characters: the 34-character entry plus its CRLF.
  EXPECT_EQ(fake.files.contents["/opt/hedgerow/ZI2Config.p2p"], " 0 \r\n90%\r\n");
  // The guard ran as on any start.
  EXPECT_TRUE(form.guardTimer().enabled());
  // Scheme registration still happens once in link mode, and the fake records each call as a
  // single string.
  EXPECT_EQ(fake.schemeRegistrar.registrations,
            (std::vector<std::string>{"/opt/hedgerow|hedgerow"}));
}

// Each case runs on its own FakePlatform and table. stored says whether the entry should be added,
// and why is a fragment that the refusal message must contain.
TEST_F(MainWindowLinksTest, EveryLinkFormAddsItsEntryOrSaysWhyNot) {
  struct Case {
    const char* commandLine;
    const char* entry;
    bool stored;
    const char* why;
  };
  const Case cases[] = {
      {"qvdat://Evil Corporation@1.2.3.0:1.2.3.255/", "Evil Corporation:1.2.3.0-1.2.3.255", true,
       ""},
      {"QVDAT://Home@10.0.0.1", "Home:10.0.0.1", true, ""},
      {"qvdat:Acme:West@1.2.3.4", "Acme-West:1.2.3.4", true, ""},
      {"qvdat://1.2.3.4", "1.2.3.4", true, ""},
      {"qvdat://a@b@1.2.3.4", "a:b:1.2.3.4", false, "'b:1.2.3.4' is not an IPv4 address"},
      {"qvdat:///", "", false, "names no address"},
      {"qvdat:Wide@300.0.0.1:127.0.0.9", "Wide:300.0.0.1-127.0.0.9", false,
       "'300.0.0.1' is not an IPv4 address"},
      {"qvdat:Net@127.0.7.0/24", "Net:127.0.7.0/24", false, "'127.0.7.0/24' is not an IPv4"},
      {"qvdat:Back@127.0.0.9:127.0.0.1", "Back:127.0.0.9-127.0.0.1", false, "starts above its end"},
      {"qvdat:Dup@5.5.5.5", "Dup:5.5.5.5", false, "already in the list"},
      {"qvdat:Line%0ABreak@1.2.3.4", "Line\nBreak:1.2.3.4", false, "line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    FakePlatform platform;
    platform.process.commandLine_ = c.commandLine;
    BlockTable localTable;
    MainWindow form(platform.platform(), localTable);
    // The loaded list already holds 5.5.5.5.
    platform.ui.onDoEvents = [&] {
      if (localTable.count() == 0) form.addEntryText("Old:5.5.5.5");
    };
    EXPECT_THROW(form.start(), ProcessEnded);
    ASSERT_EQ(platform.ui.messages.size(), 1u);
    const auto& message = platform.ui.messages[0];
    EXPECT_EQ(message.title, "Hedgerow Update");
    // Both the success and the refusal texts quote the entry in single quotes right after their
    // opening words.
    const std::string quoted = "'" + std::string(c.entry) + "'";
    if (c.stored) {
      EXPECT_EQ(message.text.find("Added " + quoted + " to blocklist."), 0u) << message.text;
      EXPECT_EQ(localTable.slot(localTable.count() - 1).text, c.entry);
    } else {
      EXPECT_EQ(message.text.find("Did not add " + quoted), 0u) << message.text;
      EXPECT_NE(message.text.find(c.why), std::string::npos) << message.text;
      EXPECT_EQ(localTable.count(), 1);
    }
  }
}

// The list file holds one entry but cannot be written. The saved bytes stay as they were, and the
// message uses the Exclamation icon and quotes the path and the fake's write error instead of
// claiming the add.
TEST_F(MainWindowLinksTest, AnEntryThatCouldNotBeSavedIsNotReportedAsAdded) {
  fake.process.commandLine_ = "qvdat:Home@10.0.0.1";
  fake.files.contents["/opt/hedgerow/Guarding.P2P"] = "Old:5.5.5.5\r\n";
  fake.files.unwritable.insert("/opt/hedgerow/Guarding.P2P");
  MainWindow form(fake.platform(), table);
  EXPECT_THROW(form.start(), ProcessEnded);
  EXPECT_EQ(fake.files.contents["/opt/hedgerow/Guarding.P2P"], "Old:5.5.5.5\r\n");
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow Update");
  EXPECT_EQ(fake.ui.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(fake.ui.messages[0].text,
            "Did not add 'Home:10.0.0.1' to blocklist: could not save the block list to "
            "/opt/hedgerow/Guarding.P2P:\nNo space left on device");
}

TEST_F(MainWindowLinksTest, AnOverlongLinkIsRefusedAndQuotedShort) {
  const std::string name(128 * 1024, 'N');
  fake.process.commandLine_ = "qvdat:" + name + "@1.2.3.4";
  MainWindow form(fake.platform(), table);
  EXPECT_THROW(form.start(), ProcessEnded);
  EXPECT_EQ(table.count(), 0);
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(fake.ui.messages[0].text, "Did not add '" + name.substr(0, kLongestQuotedEntry) +
                                          "...' to blocklist: it is 131080 characters long, "
                                          "more than the 1024 a block entry may have.");
}

TEST_F(MainWindowLinksTest, ALinkOfTheLongestAllowedEntryIsAdded) {
  const std::string name(kLongestLinkEntry - 8, 'N');
  fake.process.commandLine_ = "qvdat:" + name + "@1.2.3.4";
  MainWindow form(fake.platform(), table);
  EXPECT_THROW(form.start(), ProcessEnded);
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table.slot(0).text.size(), kLongestLinkEntry);
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  // Only a prefix of the long entry is quoted, which keeps the message under 200 characters.
  EXPECT_LT(fake.ui.messages[0].text.size(), 200u) << "the message quotes a prefix";
}

TEST_F(MainWindowLinksTest, OtherCommandLinesStartNormally) {
  for (const char* commandLine : {"", "qvdat://", "qvdat:/x", "C:\\list.txt"}) {
    SCOPED_TRACE(commandLine);
    FakePlatform platform;
    platform.process.commandLine_ = commandLine;
    BlockTable localTable;
    MainWindow form(platform.platform(), localTable);
    EXPECT_NO_THROW(form.start());
    EXPECT_TRUE(platform.ui.messages.empty());
    // The tray tip being set shows that the ordinary start-up path ran.
    EXPECT_EQ(platform.trayIcon.tip, "Hedgerow v2.0 alpha");
    EXPECT_EQ(platform.schemeRegistrar.registrations.size(), 1u);
  }
}

TEST_F(MainWindowLinksTest, RegistrationFailureNeitherStopsNorInterruptsAStart) {
  // Both a missing privilege and a plain failure are tried as the registrar's answer.
  for (const Outcome& refusal :
       {Outcome::privilegeMissing("Access is denied"), Outcome::failed("Disk full")}) {
    SCOPED_TRACE(refusal.reason());
    FakePlatform platform;
    platform.schemeRegistrar.answer = refusal;
    BlockTable localTable;
    MainWindow form(platform.platform(), localTable);
    EXPECT_NO_THROW(form.start());
    // Registration is still tried exactly once. Its refusal produces no message and does not keep
    // the guard timer from being enabled.
    EXPECT_EQ(platform.schemeRegistrar.registrations.size(), 1u);
    EXPECT_TRUE(platform.ui.messages.empty());
    EXPECT_TRUE(form.guardTimer().enabled());
  }
}

TEST_F(MainWindowLinksTest, SaveAsHtmlWritesTheListAndOpensIt) {
  MainWindow form(fake.platform(), table);
  form.start();
  form.addEntryText("Evil Corporation:1.2.3.0-1.2.3.255");
  form.addEntryText("1.2.3.4");
  // Clicking the bound export menu item is the user's path. exportBlockLinks is called directly
  // further down for the same action.
  fakes::fakeOf(bindMainWindowControls(fake.main()).exportItem).click();
  const std::string path = "/opt/hedgerow/list.HTML";
  // The page is whatever exportHtml makes from the current table. It is written to list.HTML under
  // the program directory and then opened.
  EXPECT_EQ(fake.files.contents.at(path), exportHtml(table));
  EXPECT_EQ(fake.files.contents.at(path).size(), 132u);
  EXPECT_EQ(fake.opener.opened, std::vector<std::string>{path});
  EXPECT_TRUE(fake.ui.messages.empty());

  // An empty table still gives a page, of zero bytes.
  table.clear();
  // A second export overwrites the same path and opens it a second time.
  form.exportBlockLinks();
  EXPECT_EQ(fake.files.contents.at(path), "");
  EXPECT_EQ(fake.opener.opened.size(), 2u);
}

// A failed write shows a message titled 'Hedgerow' that names the path and the error. The page is
// not opened and the table is left untouched.
TEST_F(MainWindowLinksTest, UnwritablePageIsReportedAndNotOpened) {
  MainWindow form(fake.platform(), table);
  form.start();
  form.addEntryText("1.2.3.4");
  fake.files.unwritable.insert("/opt/hedgerow/list.HTML");
  form.exportBlockLinks();
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].title, "Hedgerow");
  EXPECT_NE(fake.ui.messages[0].text.find("/opt/hedgerow/list.HTML"), std::string::npos);
  EXPECT_NE(fake.ui.messages[0].text.find("No space left on device"), std::string::npos);
  EXPECT_TRUE(fake.opener.opened.empty());
  EXPECT_EQ(table.count(), 1);
}

}  // namespace
}  // namespace hedgerow

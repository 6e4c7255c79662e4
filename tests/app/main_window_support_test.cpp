/*
 * Checks that each support menu entry of the main window opens its fixed web address through the
 * platform opener without changing the window. It also checks that an address with no associated
 * application produces a message and then the opener's chooser. Each case reaches a MenuItem
 * through the form's bound controls and clicks it through the fake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

TEST(MainWindowSupportTest, EachSupportEntryOpensItsPageAndLeavesTheWindowAsItWas) {
  struct Case {
    // A captureless lambda converts to this function pointer, which lets each case pick a
    // different MenuItem from the same controls.
    MenuItem& (*entry)(const MainWindowControls&);
    std::string address;
  };
  const std::vector<Case> cases = {
      {[](const MainWindowControls& c) -> MenuItem& { return c.kestrelHomeItem; },
       "https://kestrel.example.org/"},
      {[](const MainWindowControls& c) -> MenuItem& { return c.kestrelMirrorItem; },
       "https://mirror.kestrel.example.net/"},
      {[](const MainWindowControls& c) -> MenuItem& { return c.ipDatabaseItem; },
       "https://ipdb.example.org/uploadertest/zi2.asp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // A fresh platform per case keeps opener.opened down to the one address this click should
    // produce.
    fakes::FakePlatform fake;
    BlockTable table;
    MainWindow form(fake.platform(), table);
    form.start();
    auto& window = fake.main().window_;
    // Visibility and the show count are taken after start, so the click can be checked for neither
    // hiding nor reshowing the window.
    const bool shown = window.isVisible();
    const int shows = window.shows;

    fakes::fakeOf(c.entry(form.controls())).click();

    EXPECT_EQ(fake.opener.opened, std::vector<std::string>{c.address});
    EXPECT_TRUE(fake.ui.messages.empty());
    EXPECT_EQ(window.isVisible(), shown);
    EXPECT_EQ(window.shows, shows);
  }
}

TEST(MainWindowSupportTest, UnassociatedPageTellsTheUserAndOffersTheChooser) {
  fakes::FakePlatform fake;
  // noApplication makes the opener fail for want of a handler.
  fake.opener.answer = Outcome::noApplication();
  BlockTable table;
  MainWindow form(fake.platform(), table);
  form.start();
  fakes::fakeOf(bindMainWindowControls(fake.main()).kestrelMirrorItem).click();
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].text, "Couldn't load the default application");
  EXPECT_EQ(fake.opener.choosersOffered,
            std::vector<std::string>{"https://mirror.kestrel.example.net/"});
}

}  // namespace
}  // namespace hedgerow

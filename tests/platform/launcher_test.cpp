/*
 * Checks OpenDocument against a fake shell and a fake UI. Each case sets the shell's return code,
 * opens the same target once, then checks the single recorded execute call and whether a message
 * box and the Open With chooser followed. Only the no-association code brings the message and then
 * the chooser; success codes, file-not-found, zero and the neighbours 30 and 32 stay silent.
 */
#include "platform/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_shell.h"
#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeShell;
using fakes::FakeUi;

TEST(LauncherTest, OpensWithTheOpenVerbAndTellsOnlyAboutAMissingAssociation) {
  struct Case {
    const char* name;
    std::intptr_t answer;
    bool toldAndOfferedChooser;
  };
  const std::vector<Case> cases = {
      {"success", 42, false},
      {"lowest success", 33, false},
      {"no association", SE_ERR_NOASSOC, true},
      {"file not found", SE_ERR_FNF, false},
      {"other failure", 5, false},
      {"out of resources", 0, false},
      {"just below no association", 30, false},
      {"just above no association", 32, false},
  };
  // A path with a space and an upper-case extension, so any quoting or case change by OpenDocument
  // would show in the recorded target.
  const std::string target = "/home/user/my documents/list.HTML";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell shell;
    FakeUi ui;
    shell.answer = c.answer;
    // The chooser comes only after the message box has been closed.
    std::size_t choosersWhileBoxOpen = 99;
    ui.onMessageBox = [&](const fakes::RecordedMessage&) {
      choosersWhileBoxOpen = shell.openWith.size();
    };
    OpenDocument(shell, ui, target);

    ASSERT_EQ(shell.executed.size(), 1u);
    const FakeShell::Call& call = shell.executed[0];
    EXPECT_EQ(call.verb, "Open");
    EXPECT_EQ(call.target, target);
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.showCommand, SW_SHOWNORMAL);
    if (c.toldAndOfferedChooser) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Couldn't load the default application");
      EXPECT_EQ(ui.messages[0].title, "Hedgerow");
      EXPECT_EQ(choosersWhileBoxOpen, 0u);
      // The target goes to the chooser as it is, spaces and all.
      EXPECT_EQ(shell.openWith, std::vector<std::string>{target});
    } else {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_TRUE(shell.openWith.empty());
    }
  }
}

}  // namespace
}  // namespace hedgerow

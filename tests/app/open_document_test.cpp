#include "app/open_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_opener.h"
#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeOpener;
using fakes::FakeUi;

TEST(OpenDocumentTest, OpensTheTargetAsGivenAndSpeaksOnlyWhenItDidNotOpen) {
  struct Case {
    const char* name;
    Outcome answer;
    std::vector<std::string> messages;
    MessageIcon icon;
    bool chooserOffered;
  };
  const std::string target = "/home/user/my documents/list.HTML";
  const std::vector<Case> cases = {
      {"opened", Outcome::done(), {}, MessageIcon::None, false},
      {"no application",
       Outcome::noApplication("no handler for text/html"),
       {"Couldn't load the default application"},
       MessageIcon::None,
       true},
      // A vanished file or a broken handler would otherwise leave a menu
      // command that silently does nothing.
      {"missing file",
       Outcome::failed("No such file or directory"),
       {"Could not open " + target + ":\nNo such file or directory"},
       MessageIcon::Exclamation,
       false},
      {"refused",
       Outcome::privilegeMissing("Access is denied"),
       {"Could not open " + target + ":\nAccess is denied"},
       MessageIcon::Exclamation,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOpener opener;
    FakeUi ui;
    opener.answer = c.answer;
    // The chooser comes only after the message box has been closed.
    std::size_t choosersWhileBoxOpen = 99;
    ui.onMessageBox = [&](const fakes::RecordedMessage&) {
      choosersWhileBoxOpen = opener.choosersOffered.size();
    };
    openDocument(opener, ui, target);

    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
    std::vector<std::string> shown;
    for (const auto& message : ui.messages) {
      EXPECT_EQ(message.title, "Hedgerow");
      EXPECT_EQ(message.icon, c.icon);
      shown.push_back(message.text);
    }
    EXPECT_EQ(shown, c.messages);
    if (c.chooserOffered) {
      EXPECT_EQ(choosersWhileBoxOpen, 0u);
      // The target goes to the chooser as it is, spaces and all.
      EXPECT_EQ(opener.choosersOffered, std::vector<std::string>{target});
    } else {
      EXPECT_TRUE(opener.choosersOffered.empty());
    }
  }
}

}  // namespace
}  // namespace hedgerow

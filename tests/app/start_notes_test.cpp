// What start-up says under the header: where the files are, what the process
// gave up, and whether connections can be closed at all.
#include "app/start_notes.h"
#include "app/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "blocklist/ip_number.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

// Start-up writes this header first, and both tests expect everything else to follow it directly.
constexpr const char* kHeader = "Hedgerow v2.0 Alpha\r\nhttps://hedgerow.example.org/\r\n\r\n";

class StartNotesTest : public ::testing::Test {
 protected:
  std::string pane() { return bindMainWindowControls(fake.main()).statusPane.text(); }

  fakes::FakePlatform fake;
  BlockTable table;
};

TEST_F(StartNotesTest, NotesAndTheClosingAdviceFollowTheHeaderAndTheAdviceIsNotRepeated) {
  fake.process.dataDirectory = "/home/u/.local/share/hedgerow";
  // The process notes are written one per line in the order given. The reason text of
  // closingAnswer follows them as the closing advice.
  fake.process.notes = {"Files are kept in /home/u/.local/share/hedgerow.",
                        "Capabilities dropped."};
  fake.connectionTable.closingAnswer =
      Outcome::privilegeMissing("Hedgerow cannot close connections: fix it with: this");
  fake.files.contents["/home/u/.local/share/hedgerow/Guarding.P2P"] = "Evil:10.0.0.5\r\n";
  MainWindow form(fake.platform(), table);
  form.start();
  const std::string notes = std::string(kHeader) +
                            "Files are kept in /home/u/.local/share/hedgerow.\r\n"
                            "Capabilities dropped.\r\n"
                            "Hedgerow cannot close connections: fix it with: this\r\n";
  ASSERT_TRUE(pane().starts_with(notes)) << pane();
  EXPECT_EQ(table.count(), 1) << "the list is read from the data directory";

  // A later close failure adds only a line for that connection, with the address, the entry name
  // and the reason. The start-up advice is not written again.
  fake.connectionTable.closeAnswer = Outcome::privilegeMissing("Operation not permitted");
  fake.connectionTable.connect(10, 0, 0, 5);
  const std::string before = pane();
  form.scanConnections();
  EXPECT_EQ(pane().substr(before.size()),
            "Could not close the connection to 10.0.0.5 - Evil: Operation not permitted\r\n");
}

// With no notes and no refusals, only the header and the watching line appear.
TEST_F(StartNotesTest, NothingIsAddedWhenAllIsWell) {
  MainWindow form(fake.platform(), table);
  form.start();
  EXPECT_EQ(pane(), std::string(kHeader) + kWatchingAnnouncementsLine + "\r\n");
}

}  // namespace
}  // namespace hedgerow

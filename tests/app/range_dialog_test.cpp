/*
 * Tests the add-range dialog. rangeEntryText builds the entry text from the name, start and end
 * fields, and RangeDialog hands that text to an add callback and unloads itself through a second
 * callback. The fixture records both callbacks, so tests can check what was added and how often
 * the dialog unloaded.
 */
#include "app/range_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeFormView;
using fakes::FakeUi;

// The end and its dash are appended only when the end field is non-empty, and an empty name still
// leaves the leading colon.
TEST(RangeEntryText, JoinsTheFieldsUntrimmed) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* text;
  } cases[] = {
      {"Evil Corporation", "0.0.0.0", "255.255.255.255",
       "Evil Corporation:0.0.0.0-255.255.255.255"},
      {"Evil Corporation", "10.0.0.1", "", "Evil Corporation:10.0.0.1"},
      {"", "1.2.3.4", "", ":1.2.3.4"},
      {" A ", " 1.2.3.4", " ", " A : 1.2.3.4- "},  // only exactly empty counts as empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rangeEntryText(c.name, c.start, c.end), c.text);
  }
}

class RangeDialogTest : public ::testing::Test {
 protected:
  RangeDialogTest()
      : form(
            ui,
            [this](const std::string& text) {
              added.push_back(text);
              return AddResult::Stored;
            },
            [this] { ++unloads; }) {}
  FakeFormView& view() { return *ui.form("rangeDialog"); }

  FakeUi ui;
  std::vector<std::string> added;
  int unloads = 0;
  // Declared last, so that ui, added and unloads exist before the dialog's constructor receives ui
  // and the callbacks that write to them.
  RangeDialog form;
};

TEST_F(RangeDialogTest, StartsHiddenAndShowsModelessAtTheFront) {
  EXPECT_FALSE(view().window().isVisible());
  form.show();
  EXPECT_TRUE(view().window().isVisible());
  EXPECT_EQ(ui.activated, std::vector<std::string>{"Add New IP Range"});
}

// Only the first address is set and the name is left alone, so the added text carries the dialog's
// default name and no end part.
TEST_F(RangeDialogTest, AddThisRangePassesTheTextOnAndCloses) {
  form.show();
  bindRangeDialogControls(view()).lastAddressBox.setText("");
  bindRangeDialogControls(view()).firstAddressBox.setText("10.0.0.1");
  fakes::fakeOf(bindRangeDialogControls(view()).addThisRangeButton).click();
  EXPECT_EQ(added, std::vector<std::string>{"Evil Corporation:10.0.0.1"});
  // Adding both hides the dialog and unloads it, exactly once.
  EXPECT_FALSE(view().window().isVisible());
  EXPECT_EQ(unloads, 1);
}

TEST_F(RangeDialogTest, CloseBoxUnloadsWithoutAdding) {
  form.show();
  view().window().close();
  EXPECT_TRUE(added.empty());
  EXPECT_FALSE(view().window().isVisible());
  EXPECT_EQ(unloads, 1);
  // A second close report from the window system does not unload twice.
  view().window().close();
  EXPECT_EQ(unloads, 1);
  // Nor does a click that arrives late add anything.
  fakes::fakeOf(bindRangeDialogControls(view()).addThisRangeButton).click();
  EXPECT_TRUE(added.empty());
}

}  // namespace
}  // namespace hedgerow

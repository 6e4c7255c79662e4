/*
 * Tests the "Add New IP Range" editor in three parts: the static layout from rangeEditorLayout,
 * the rangeEntryText join of its three fields, and Form1, which drives that layout through a fake
 * UI. Form1 receives two callbacks, one taking the joined entry text and one reporting that the
 * form unloaded. The fixture records both, so each test can check what the form passed on and how
 * often it unloaded. Once the form has unloaded, later close reports and late button clicks must
 * have no effect.
 */
#include "blocklist/range_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeFormView;
using fakes::FakeUi;

TEST(RangeEditorLayout, IsASmallToolWindowOfFourBands) {
  const FormSpec& layoutSpec = rangeEditorLayout();
  EXPECT_EQ(layoutSpec.name, "Form1");
  EXPECT_EQ(layoutSpec.caption, "Add New IP Range");
  EXPECT_EQ(layoutSpec.border, WindowBorder::FixedToolWindow);
  EXPECT_EQ(layoutSpec.clientWidth, 213);
  EXPECT_EQ(layoutSpec.clientHeight, 173);
  EXPECT_FALSE(layoutSpec.centered);
  EXPECT_TRUE(layoutSpec.menus.empty());
  EXPECT_EQ(layoutSpec.tabOrder, (std::vector<std::string>{"Text1", "Text2", "Text3", "Command1"}));

  struct Expected {
    const char* name;
    ControlKind kind;
    const char* parent;
    Rect rect;
    const char* caption;
  } expected[] = {
      {"Picture1", ControlKind::Panel, "", {0, 0, 213, 45}, ""},
      {"Label1", ControlKind::Label, "Picture1", {4, 0, 201, 17}, "Profile Name"},
      {"Text1", ControlKind::TextBox, "Picture1", {4, 16, 201, 21}, "Evil Corporation"},
      {"Picture2", ControlKind::Panel, "", {0, 48, 213, 45}, ""},
      {"Label2", ControlKind::Label, "Picture2", {4, 0, 201, 17}, "Start of IP Range"},
      {"Text2", ControlKind::TextBox, "Picture2", {4, 16, 201, 21}, "0.0.0.0"},
      {"Picture3", ControlKind::Panel, "", {0, 96, 213, 45}, ""},
      {"Label3", ControlKind::Label, "Picture3", {4, 0, 201, 17}, "End of IP Range"},
      {"Text3", ControlKind::TextBox, "Picture3", {4, 16, 201, 21}, "255.255.255.255"},
      {"Picture4", ControlKind::Panel, "", {0, 144, 213, 29}, ""},
      {"Command1", ControlKind::Button, "Picture4", {0, 0, 209, 25}, "Add This Range"},
  };
  // The count is asserted first so that the loop below never indexes past either array.
  ASSERT_EQ(layoutSpec.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < layoutSpec.controls.size(); ++i) {
    const ControlSpec& c = layoutSpec.controls[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.parent, e.parent);
    EXPECT_EQ(c.rect.left, e.rect.left);
    EXPECT_EQ(c.rect.top, e.rect.top);
    EXPECT_EQ(c.rect.width, e.rect.width);
    EXPECT_EQ(c.rect.height, e.rect.height);
    EXPECT_EQ(c.caption, e.caption);
    // Inputs and the button are bold "MS Sans Serif"; labels keep the default font.
    const bool bold = e.kind == ControlKind::TextBox || e.kind == ControlKind::Button;
    EXPECT_EQ(c.bold, bold);
    EXPECT_EQ(c.font, bold ? "MS Sans Serif" : "");
    EXPECT_EQ(c.fontPoints, bold ? 8.25 : 0);
  }
}

// The end field and its dash are left out only when that field is exactly empty; no field is
// trimmed, so blanks stay where they were typed.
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

class Form1Test : public ::testing::Test {
 protected:
  // Members are built in declaration order, so ui, added and unloads exist before form, whose
  // constructor uses ui and whose callbacks capture this.
  Form1Test()
      : form(
            ui, [this](const std::string& text) { added.push_back(text); }, [this] { ++unloads; }) {
  }
  FakeFormView& view() { return *ui.form("Form1"); }

  FakeUi ui;
  std::vector<std::string> added;
  int unloads = 0;
  Form1 form;
};

TEST_F(Form1Test, StartsHiddenAndShowsModelessAtTheFront) {
  EXPECT_FALSE(view().window().isVisible());
  form.show();
  EXPECT_TRUE(view().window().isVisible());
  EXPECT_EQ(ui.activated, std::vector<std::string>{"Add New IP Range"});
}

TEST_F(Form1Test, AddThisRangePassesTheTextOnAndCloses) {
  form.show();
  view().textBox("Text3").setText("");
  view().textBox("Text2").setText("10.0.0.1");
  view().buttons.at("Command1")->click();
  EXPECT_EQ(added, std::vector<std::string>{"Evil Corporation:10.0.0.1"});
  EXPECT_FALSE(view().window().isVisible());
  EXPECT_EQ(unloads, 1);
}

TEST_F(Form1Test, CloseBoxUnloadsWithoutAdding) {
  form.show();
  view().window().close();
  EXPECT_TRUE(added.empty());
  EXPECT_FALSE(view().window().isVisible());
  EXPECT_EQ(unloads, 1);
  // A second close report from the window system does not unload twice.
  view().window().close();
  EXPECT_EQ(unloads, 1);
  // Nor does a click that arrives late add anything.
  view().buttons.at("Command1")->click();
  EXPECT_TRUE(added.empty());
}

}  // namespace
}  // namespace hedgerow

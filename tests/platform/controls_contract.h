// What every binding's windows and controls do alike, run against the fake
// and each binding on a small form of one control of each kind. What a user's
// gesture raises is binding-specific and tested with each binding.
//
// A binding's test instantiates the suite with a harness type:
//   struct Harness {
//     Ui& ui();
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace hedgerow {

// Each test gets its own harness and a form built from sampleLayout through that harness's Ui.
// Members initialise in declaration order, so harness must stay declared before view, or
// createForm would run on a harness not yet constructed.
template <typename Harness>
class ControlsContract : public ::testing::Test {
 protected:
  // Fills only name, kind, rectangle and caption, with the caption empty by default. Value and
  // range fields keep ControlSpec's defaults until the caller sets them on the returned copy, as
  // the check box, slider and pictures below do.
  static ControlSpec control(const char* name, ControlKind kind, Rect rect,
                             const char* caption = "") {
    ControlSpec layoutSpec;
    layoutSpec.name = name;
    layoutSpec.kind = kind;
    layoutSpec.rect = rect;
    layoutSpec.caption = caption;
    return layoutSpec;
  }

  // The names given here are the ones every test looks up, so renaming a control here breaks those
  // lookups. The values (check 1, slider 90 within 5 to 100, text "Evil") are what the first test
  // expects to read back.
  static FormSpec sampleLayout() {
    FormSpec form;
    form.name = "Sample";
    form.caption = "Hedgerow sample";
    form.clientWidth = 300;
    form.clientHeight = 200;
    form.controls.push_back(control("title", ControlKind::Label, {4, 4, 120, 17}, "Name:"));
    form.controls.push_back(control("name", ControlKind::TextBox, {4, 24, 140, 21}, "Evil"));
    // The log starts with a CR LF so the read-back test shows line ends survive construction, not
    // only setText.
    form.controls.push_back(
        control("log", ControlKind::MultiLineTextBox, {4, 50, 140, 60}, "started\r\n"));
    ControlSpec check = control("launchMinimised", ControlKind::CheckBox, {150, 4, 140, 17}, "On");
    check.value = 1;
    form.controls.push_back(check);
    ControlSpec slider = control("aggression", ControlKind::Slider, {150, 24, 140, 24});
    slider.minimum = 5;
    slider.maximum = 100;
    slider.largeChange = 5;
    slider.value = 90;
    form.controls.push_back(slider);
    form.controls.push_back(control("ranges", ControlKind::ListBox, {150, 50, 140, 60}));
    form.controls.push_back(control("add", ControlKind::Button, {4, 120, 80, 25}, "Add"));
    ControlSpec picture = control("indicator", ControlKind::PictureBox, {100, 120, 118, 46});
    // A picture's value carries its image as an int cast from ImageId, and image() must give the
    // same ImageId back.
    picture.value = static_cast<int>(ImageId::GuardOn);
    form.controls.push_back(picture);
    // The holder sits at negative coordinates outside the client area. The visibility test expects
    // it to stay invisible even after setVisible(true).
    ControlSpec holder = control("offImage", ControlKind::ImageHolder, {-200, -200, 118, 46});
    holder.value = static_cast<int>(ImageId::GuardOff);
    form.controls.push_back(holder);
    // The item captions hold a doubled ampersand and a lone "-". The first test expects both to
    // read back exactly as written here.
    form.menus = {{"fileMenu", "&File", {{"save", "&Save && Close"}, {"divider", "-"}}}};
    return form;
  }

  // A RowSource over a plain vector that the list test edits between refreshes. rowText indexes
  // the vector without a bounds check, so it is the list that must answer "" for rows outside the
  // source.
  struct Rows : RowSource {
    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::string rowText(int row) const override { return rows[static_cast<std::size_t>(row)]; }
    std::vector<std::string> rows;
  };

  Harness harness;
  // The close test's handler resets this pointer. Only that test's fixture sees it null, since
  // each test builds its own.
  std::unique_ptr<FormView> view = harness.ui().createForm(sampleLayout());
};

TYPED_TEST_SUITE_P(ControlsContract);

// After the built values are read back, a caption and a text are set and read again. The text
// holds multi-byte UTF-8, "&" and "<b>", and it must survive byte for byte, as must an empty
// string.
TYPED_TEST_P(ControlsContract, CaptionsTextsAndValuesReadBackAsBuiltAndAsSet) {
  FormView& view = *this->view;
  EXPECT_EQ(view.label("title").caption(), "Name:");
  EXPECT_EQ(view.textBox("name").text(), "Evil");
  EXPECT_EQ(view.textBox("log").text(), "started\r\n");
  EXPECT_EQ(view.checkBox("launchMinimised").value(), 1);
  EXPECT_EQ(view.slider("aggression").value(), 90);
  EXPECT_EQ(view.menuItem("save").caption(), "&Save && Close");
  EXPECT_EQ(view.menuItem("divider").caption(), "-");

  view.label("title").setCaption("90%");
  EXPECT_EQ(view.label("title").caption(), "90%");
  const std::string accented = "Caf\xC3\xA9 \xE2\x9C\x93 & <b>";
  view.textBox("name").setText(accented);
  EXPECT_EQ(view.textBox("name").text(), accented);
  view.textBox("name").setText("");
  EXPECT_EQ(view.textBox("name").text(), "");
}

// Runs on both the single-line and the multi-line box. Appending an empty string leaves the text
// unchanged.
TYPED_TEST_P(ControlsContract, AppendTextAddsAtTheEndWithoutReplacing) {
  for (const char* name : {"name", "log"}) {
    SCOPED_TRACE(name);
    TextBox& box = this->view->textBox(name);
    box.setText("first");
    box.appendText(" second");
    box.appendText("");
    box.appendText(" caf\xC3\xA9");
    EXPECT_EQ(box.text(), "first second caf\xC3\xA9");
  }
  // The status pane keeps its line ends byte for byte.
  TextBox& log = this->view->textBox("log");
  log.setText("one\r\n");
  // The CR and LF of one line end arrive in separate appends. They must join into a single CR LF,
  // giving exactly "one\r\ntwo\r\nthree\r\n".
  log.appendText("two\r");
  log.appendText("\nthree\r\n");
  EXPECT_EQ(log.text(), "one\r\ntwo\r\nthree\r\n");
}

// Both handlers count into clicks, and the window is shown and events are pumped before the check.
// A binding that queues a click for a programmatic change therefore still fails here.
TYPED_TEST_P(ControlsContract, SettingACheckBoxOrSliderNeverRaisesClick) {
  CheckBox& check = this->view->checkBox("launchMinimised");
  Slider& slider = this->view->slider("aggression");
  int clicks = 0;
  check.onClick = [&] { ++clicks; };
  slider.onClick = [&] { ++clicks; };
  this->view->window().show();
  // The sequence repeats 1 so that setting a value a control already holds is covered too.
  for (const int value : {0, 1, 1, 0}) {
    check.setValue(value);
    EXPECT_EQ(check.value(), value);
  }
  // Both ends of the range, 5 and 100, are accepted, as is a middle value.
  EXPECT_TRUE(slider.setValue(50));
  EXPECT_TRUE(slider.setValue(5));
  EXPECT_TRUE(slider.setValue(100));
  this->harness.ui().doEvents();
  EXPECT_EQ(clicks, 0);
}

TYPED_TEST_P(ControlsContract, ASliderRefusesValuesOutsideItsRangeAndKeepsItsPosition) {
  Slider& slider = this->view->slider("aggression");
  ASSERT_TRUE(slider.setValue(50));
  // The values 4 and 101 lie one step past the minimum 5 and the maximum 100. Each refusal returns
  // false and leaves the position at 50.
  for (const int outside : {4, 0, -1, 101, 1000}) {
    EXPECT_FALSE(slider.setValue(outside)) << outside;
    EXPECT_EQ(slider.value(), 50) << outside;
  }
  EXPECT_TRUE(slider.setValue(5));
  EXPECT_EQ(slider.value(), 5);
  EXPECT_TRUE(slider.setValue(100));
  EXPECT_EQ(slider.value(), 100);
}

TYPED_TEST_P(ControlsContract, AListShowsItsRowsAsOfTheLastRefreshWhichLosesTheSelection) {
  ListBox& list = this->view->listBox("ranges");
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(list.selectedIndex(), -1);
  // Rows is a member of the dependent fixture type, so a typed test must name it through
  // TestFixture with typename.
  typename TestFixture::Rows rows;
  rows.rows = {"Lab:127.0.0.5-127.0.0.9", "Caf\xC3\xA9:10.0.0.0-10.0.0.255"};
  // rows lives until the test ends. The later refresh reading three rows shows that the list keeps
  // reading through this source.
  list.setRowSource(&rows);
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.rowText(0), rows.rows[0]);
  EXPECT_EQ(list.rowText(1), rows.rows[1]);
  EXPECT_EQ(list.selectedIndex(), -1);
  list.setSelectedIndex(1);
  EXPECT_EQ(list.selectedIndex(), 1);

  rows.rows.push_back("Third:1.2.3.0-1.2.3.255");
  EXPECT_EQ(list.rowCount(), 2) << "the list changes only when refreshed";
  // A refresh rereads the row count and clears the selection, which was 1, back to -1.
  list.refresh();
  EXPECT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.rowText(2), "Third:1.2.3.0-1.2.3.255");
  EXPECT_EQ(list.selectedIndex(), -1);
  // The list still counts 3 rows, but the source now has 2. Row 2 and row -1 both read as ""
  // instead of reaching the vector.
  rows.rows.pop_back();  // shrunk since the refresh: the lost row reads empty
  EXPECT_EQ(list.rowText(2), "");
  EXPECT_EQ(list.rowText(-1), "");

  list.setSelectedIndex(0);
  // With three rows, index 3 is past the end. It clears the selection instead of keeping the
  // earlier 0.
  list.setSelectedIndex(3);  // past the end: nothing selected
  EXPECT_EQ(list.selectedIndex(), -1);
  list.setSelectedIndex(2);
  list.setSelectedIndex(-1);
  EXPECT_EQ(list.selectedIndex(), -1);

  rows.rows.clear();
  list.refresh();
  EXPECT_EQ(list.rowCount(), 0);
  // With no rows at all, even index 0 leaves nothing selected.
  list.setSelectedIndex(0);
  EXPECT_EQ(list.selectedIndex(), -1);
}

// The first pass runs with the window hidden yet expects true. isVisible therefore reports each
// control's own flag, not whether anything is on screen.
TYPED_TEST_P(ControlsContract, ControlsKeepTheirOwnVisibilityWhileTheWindowIsHidden) {
  FormView& view = *this->view;
  std::vector<Control*> controls = {&view.label("title"),       &view.textBox("name"),
                                    &view.textBox("log"),       &view.checkBox("launchMinimised"),
                                    &view.slider("aggression"), &view.listBox("ranges"),
                                    &view.button("add"),        &view.picture("indicator")};
  for (const bool windowShown : {false, true}) {
    if (windowShown) view.window().show();
    for (Control* control : controls) {
      EXPECT_TRUE(control->isVisible());
      control->setVisible(false);
      EXPECT_FALSE(control->isVisible());
      control->setVisible(true);
      EXPECT_TRUE(control->isVisible());
    }
  }
  // An image holder keeps an image and is never shown.
  PictureBox& holder = view.picture("offImage");
  // The holder reports invisible from construction, and setVisible(true) leaves it that way.
  EXPECT_FALSE(holder.isVisible());
  holder.setVisible(true);
  EXPECT_FALSE(holder.isVisible());
}

// The description starts empty. setImage accepts every ImageId, None included, and the holder
// keeps a description even though it is never shown.
TYPED_TEST_P(ControlsContract, PicturesKeepTheirImageAndDescription) {
  PictureBox& picture = this->view->picture("indicator");
  PictureBox& holder = this->view->picture("offImage");
  EXPECT_EQ(picture.image(), ImageId::GuardOn);
  EXPECT_EQ(holder.image(), ImageId::GuardOff);
  EXPECT_EQ(picture.description(), "");
  for (const ImageId image : {ImageId::GuardOff, ImageId::Icon, ImageId::None, ImageId::GuardOn}) {
    picture.setImage(image);
    EXPECT_EQ(picture.image(), image);
  }
  picture.setImage(holder.image());
  EXPECT_EQ(picture.image(), ImageId::GuardOff);
  picture.setDescription("Guard off: connections are not closed");
  EXPECT_EQ(picture.description(), "Guard off: connections are not closed");
  holder.setDescription("kept");
  EXPECT_EQ(holder.description(), "kept");
}

TYPED_TEST_P(ControlsContract, AWindowShowsHidesAndMinimisesRaisingResize) {
  Window& window = this->view->window();
  EXPECT_EQ(window.caption(), "Hedgerow sample");
  EXPECT_FALSE(window.isVisible());
  std::vector<WindowState> resized;
  // The handler reads windowState when it runs, so each entry records the state after that change.
  window.onResize = [&] { resized.push_back(window.windowState()); };

  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  window.setWindowState(WindowState::Minimized);
  // doEvents lets a binding that applies state changes asynchronously finish before the state is
  // checked.
  this->harness.ui().doEvents();
  EXPECT_EQ(window.windowState(), WindowState::Minimized);
  window.setWindowState(WindowState::Normal);
  this->harness.ui().doEvents();
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  EXPECT_TRUE(window.isVisible());
  // The expected list has exactly two entries, so the first show raises no resize, and each state
  // change raises one.
  EXPECT_EQ(resized, (std::vector<WindowState>{WindowState::Minimized, WindowState::Normal}));

  window.hide();
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  window.hide();
}

// How a program that cannot hide to a tray starts minimised.
TYPED_TEST_P(ControlsContract, AHiddenWindowShownWithAMinimisedWishIsShownMinimised) {
  // On a hidden window, setting Minimized only records the state; it does not show the window.
  Window& window = this->view->window();
  window.setWindowState(WindowState::Minimized);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Minimized);
  window.show();
  this->harness.ui().doEvents();
  EXPECT_TRUE(window.isVisible()) << "minimised is on the taskbar, not hidden";
  EXPECT_EQ(window.windowState(), WindowState::Minimized);

  // Hidden while minimised, as the tray does: it stays minimised, and the
  // state alone does not show it again.
  window.hide();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Minimized);
  // Setting Normal while hidden does not show the window. The later show brings it up Normal, not
  // Minimized.
  window.setWindowState(WindowState::Normal);
  this->harness.ui().doEvents();
  EXPECT_FALSE(window.isVisible());
  window.show();
  this->harness.ui().doEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  window.hide();
}

// A single close calls onClose once and leaves the window hidden.
TYPED_TEST_P(ControlsContract, CloseRaisesOnCloseAndHidesTheWindow) {
  Window& window = this->view->window();
  window.show();
  int closes = 0;
  window.onClose = [&] { ++closes; };
  window.close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window.isVisible());

  // The form may be destroyed from inside the handler.
  window.show();
  // The handler destroys the form, and the window with it, while its own close is running. After
  // this only closes and the view pointer are checked, and the doEvents that follows must run with
  // the form gone.
  window.onClose = [&] {
    ++closes;
    this->view.reset();
  };
  window.close();
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(this->view, nullptr);
  this->harness.ui().doEvents();
}

// The list must name every TYPED_TEST_P of the suite above, or registration fails.
REGISTER_TYPED_TEST_SUITE_P(ControlsContract, CaptionsTextsAndValuesReadBackAsBuiltAndAsSet,
                            AppendTextAddsAtTheEndWithoutReplacing,
                            SettingACheckBoxOrSliderNeverRaisesClick,
                            ASliderRefusesValuesOutsideItsRangeAndKeepsItsPosition,
                            AListShowsItsRowsAsOfTheLastRefreshWhichLosesTheSelection,
                            ControlsKeepTheirOwnVisibilityWhileTheWindowIsHidden,
                            PicturesKeepTheirImageAndDescription,
                            AWindowShowsHidesAndMinimisesRaisingResize,
                            AHiddenWindowShownWithAMinimisedWishIsShownMinimised,
                            CloseRaisesOnCloseAndHidesTheWindow);

}  // namespace hedgerow

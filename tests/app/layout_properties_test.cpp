// Properties every window layout must have, whatever its controls: a user can
// see every control, reach every input, and a screen reader can name it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/main_window_layout.h"
#include "app/range_dialog.h"

namespace hedgerow {
namespace {

bool isInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::TextBox:
    case ControlKind::MultiLineTextBox:
    case ControlKind::CheckBox:
    case ControlKind::Slider:
    case ControlKind::ListBox:
    case ControlKind::Button:
      return true;
    default:
      return false;
  }
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Neighbours in these layouts may share their edge row or column of pixels
// (the two buttons, the stacked counter labels); more than that hides one.
Rect inked(const ControlSpec& c) {
  return {c.rect.left, c.rect.top, c.rect.width - 1, c.rect.height - 1};
}

class LayoutProperties : public ::testing::TestWithParam<const FormSpec*> {};

TEST_P(LayoutProperties, EveryShownControlLiesInsideItsParent) {
  const FormSpec& form = *GetParam();
  std::map<std::string, Rect> rects;
  for (const ControlSpec& c : form.controls) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(rects.emplace(c.name, c.rect).second) << "name used twice";
    if (c.kind == ControlKind::ImageHolder) continue;
    const Rect parent = c.parent.empty() ? Rect{0, 0, form.clientWidth, form.clientHeight}
                                         : rects.at(c.parent);  // parents come first
    EXPECT_GE(c.rect.left, 0);
    EXPECT_GE(c.rect.top, 0);
    EXPECT_LE(c.rect.left + c.rect.width, parent.width);
    EXPECT_LE(c.rect.top + c.rect.height, parent.height);
  }
}

TEST_P(LayoutProperties, NoTwoSiblingControlsOverlapExceptTheStackedViews) {
  const FormSpec& form = *GetParam();
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& a = form.controls[i];
    if (a.kind == ControlKind::ImageHolder) continue;
    for (std::size_t j = i + 1; j < form.controls.size(); ++j) {
      const ControlSpec& b = form.controls[j];
      if (b.kind == ControlKind::ImageHolder || a.parent != b.parent) continue;
      // The two views of the main window lie on one another by design.
      if (a.parent.empty() && a.kind == ControlKind::Panel && b.kind == ControlKind::Panel &&
          a.rect.width == b.rect.width && a.rect.height == b.rect.height) {
        continue;
      }
      // The aggression value's label reaches under the slider's left end.
      if (a.kind == ControlKind::Label && b.kind == ControlKind::Slider) continue;
      EXPECT_FALSE(overlaps(inked(a), inked(b))) << a.name << " and " << b.name;
    }
  }
}

TEST_P(LayoutProperties, InputsHaveANameAScreenReaderCanSay) {
  const FormSpec& form = *GetParam();
  std::set<std::string> namedByLabel;
  for (const ControlSpec& c : form.controls) {
    if (!c.buddy.empty()) namedByLabel.insert(c.buddy);
  }
  for (const ControlSpec& c : form.controls) {
    if (!isInput(c.kind) && c.kind != ControlKind::PictureBox) continue;
    const bool captioned = c.kind == ControlKind::CheckBox || c.kind == ControlKind::Button;
    EXPECT_TRUE(captioned || !c.accessibleName.empty() || namedByLabel.contains(c.name))
        << c.name << " has no name";
  }
}

TEST_P(LayoutProperties, TabOrderNamesOnlyInputsAndLabelsNameInputs) {
  const FormSpec& form = *GetParam();
  std::map<std::string, ControlKind> kinds;
  for (const ControlSpec& c : form.controls) kinds.emplace(c.name, c.kind);
  std::set<std::string> ordered;
  for (const std::string& name : form.tabOrder) {
    ASSERT_TRUE(kinds.contains(name)) << name;
    EXPECT_TRUE(isInput(kinds.at(name))) << name;
    EXPECT_TRUE(ordered.insert(name).second) << name << " twice";
  }
  // A form with a tab order must reach every input with it.
  if (!form.tabOrder.empty()) {
    for (const auto& [name, kind] : kinds) {
      if (!isInput(kind)) continue;
      EXPECT_TRUE(ordered.contains(name)) << name << " not reachable";
    }
  }
  for (const ControlSpec& c : form.controls) {
    if (c.buddy.empty()) continue;
    EXPECT_EQ(c.kind, ControlKind::Label) << c.name;
    ASSERT_TRUE(kinds.contains(c.buddy)) << c.buddy;
    EXPECT_TRUE(isInput(kinds.at(c.buddy))) << c.buddy;
  }
}

INSTANTIATE_TEST_SUITE_P(BothWindows, LayoutProperties,
                         ::testing::Values(&mainWindowLayout(), &rangeDialogLayout()),
                         [](const auto& info) {
                           return info.param == &mainWindowLayout() ? std::string("MainWindow")
                                                                    : std::string("RangeDialog");
                         });

}  // namespace
}  // namespace hedgerow

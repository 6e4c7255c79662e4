// What every TrayIcon promises, run against the fake and each binding.
//
// A binding's test instantiates the suite with a harness type:
//   struct Harness {
//     TrayIcon& icon();
//     bool shown();             // the icon as the binding last handed it on
//     std::string shownTip();   // the tip it handed on with it
//     void click();             // the user's gestures, delivered as the
//     void doubleClick();       // system delivers them
//     void contextClick();
//     void middleClick();
//   };
// A harness watches the binding, not the desktop: where no notification
// area exists (available() false) the icon is still handed on and kept.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tray_icon.h"

namespace hedgerow {

template <typename Harness>
class TrayIconContract : public ::testing::Test {
 protected:
  Harness harness;
};

TYPED_TEST_SUITE_P(TrayIconContract);

TYPED_TEST_P(TrayIconContract, ShowAddsOneIconThatUpdatesInPlaceAndHideRemovesIt) {
  TrayIcon& icon = this->harness.icon();
  (void)icon.available();
  EXPECT_FALSE(this->harness.shown());
  icon.hide();
  EXPECT_FALSE(this->harness.shown());

  icon.show(ImageId::Icon, "");
  EXPECT_TRUE(this->harness.shown());
  EXPECT_EQ(this->harness.shownTip(), "");
  icon.show(ImageId::Icon, "Hedgerow v2.0 alpha");
  EXPECT_TRUE(this->harness.shown());
  EXPECT_EQ(this->harness.shownTip(), "Hedgerow v2.0 alpha");

  // One hide takes it away: the second show updated the icon, added none.
  icon.hide();
  EXPECT_FALSE(this->harness.shown());
  icon.hide();
  EXPECT_FALSE(this->harness.shown());

  icon.show(ImageId::Icon, "back");
  EXPECT_TRUE(this->harness.shown());
  EXPECT_EQ(this->harness.shownTip(), "back");
  icon.hide();
}

TYPED_TEST_P(TrayIconContract, ALongTipKeepsAtLeastItsFirst63Characters) {
  std::string tip;
  for (int i = 0; i < 100; ++i) tip += static_cast<char>('a' + i % 26);
  this->harness.icon().show(ImageId::Icon, tip);
  const std::string shown = this->harness.shownTip();
  EXPECT_GE(shown.size(), 63u);
  EXPECT_EQ(tip.substr(0, shown.size()), shown);
  this->harness.icon().hide();
}

TYPED_TEST_P(TrayIconContract, GesturesArriveAsActivations) {
  using Harness = TypeParam;
  using Gesture = void (Harness::*)();
  struct Case {
    const char* name;
    Gesture gesture;
    std::vector<TrayActivation> expected;
  };
  using A = TrayActivation;
  const std::vector<Case> cases = {
      {"click", &Harness::click, {A::Click}},
      {"double click", &Harness::doubleClick, {A::Click, A::DoubleClick}},
      {"context click", &Harness::contextClick, {A::Context}},
      {"middle click", &Harness::middleClick, {}},
  };
  Harness& harness = this->harness;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TrayActivation> seen;
    harness.icon().onActivated = [&](TrayActivation activation) { seen.push_back(activation); };
    (harness.*c.gesture)();
    EXPECT_EQ(seen, c.expected);
  }
  // Two double clicks in a row are two, not one and a stray click.
  std::vector<TrayActivation> seen;
  harness.icon().onActivated = [&](TrayActivation activation) { seen.push_back(activation); };
  harness.doubleClick();
  harness.doubleClick();
  EXPECT_EQ(seen, (std::vector<A>{A::Click, A::DoubleClick, A::Click, A::DoubleClick}));

  // Without a handler the gestures go nowhere.
  harness.icon().onActivated = nullptr;
  harness.click();
  harness.doubleClick();
  harness.contextClick();
}

REGISTER_TYPED_TEST_SUITE_P(TrayIconContract, ShowAddsOneIconThatUpdatesInPlaceAndHideRemovesIt,
                            ALongTipKeepsAtLeastItsFirst63Characters, GesturesArriveAsActivations);

}  // namespace hedgerow

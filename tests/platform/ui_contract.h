// What every Ui promises (timers, message boxes, the event loop, activation),
// run against the fake and each binding.
//
// A binding's test instantiates the suite with a harness type:
//   struct Harness {
//     Ui& ui();
//     // Time passes while the event loop runs (the fake: its clock).
//     void letTimePass(int milliseconds);
//     // Time passes while the event loop is blocked.
//     void passTimeWithoutEvents(int milliseconds);
//     // Runs whileOpen from inside the next message box, then closes the
//     // box with its OK button as the user would.
//     void whileNextMessageBoxOpen(std::function<void()> whileOpen);
//     // The caption of the window that has the focus ("" when none).
//     std::string activeWindowTitle();
//   };
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui.h"

namespace hedgerow {

template <typename Harness>
class UiContract : public ::testing::Test {
 protected:
  // Lets time pass in small steps until done() holds; false when it never did.
  bool runUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    for (int waited = 0; !done(); waited += 10) {
      if (waited >= milliseconds) return false;
      harness.letTimePass(10);
    }
    return true;
  }

  static FormSpec windowWithCaption(const std::string& caption) {
    FormSpec form;
    form.name = "Plain";
    form.caption = caption;
    form.clientWidth = 120;
    form.clientHeight = 40;
    return form;
  }

  Harness harness;
};

TYPED_TEST_SUITE_P(UiContract);

TYPED_TEST_P(UiContract, ATimerFiresRepeatedlyOnlyWhileEnabledWithAnInterval) {
  auto timer = this->harness.ui().createTimer();
  EXPECT_FALSE(timer->enabled());
  EXPECT_EQ(timer->interval(), 0);
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };

  timer->setInterval(20);
  EXPECT_EQ(timer->interval(), 20);
  this->harness.letTimePass(120);
  EXPECT_EQ(ticks, 0) << "created disabled";

  timer->setEnabled(true);
  EXPECT_TRUE(timer->enabled());
  EXPECT_TRUE(this->runUntil([&] { return ticks >= 3; }));

  timer->setEnabled(false);
  EXPECT_FALSE(timer->enabled());
  const int stopped = ticks;
  this->harness.letTimePass(120);
  EXPECT_EQ(ticks, stopped) << "fired while disabled";

  timer->setInterval(0);
  timer->setEnabled(true);
  this->harness.letTimePass(120);
  EXPECT_EQ(ticks, stopped) << "an interval of 0 never fires";
}

TYPED_TEST_P(UiContract, SettingTheIntervalWhileRunningStartsTheWaitAfresh) {
  auto timer = this->harness.ui().createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(20);
  timer->setEnabled(true);
  ASSERT_TRUE(this->runUntil([&] { return ticks >= 1; }));

  timer->setInterval(60000);
  const int slowed = ticks;
  this->harness.letTimePass(150);
  EXPECT_EQ(ticks, slowed);
  EXPECT_TRUE(timer->enabled());

  timer->setInterval(20);
  EXPECT_TRUE(this->runUntil([&] { return ticks >= slowed + 2; }));
  timer->setEnabled(false);
}

TYPED_TEST_P(UiContract, ATimerMayDestroyItselfInItsHandler) {
  auto timer = this->harness.ui().createTimer();
  int ticks = 0;
  timer->onTimer = [&] {
    ++ticks;
    timer.reset();
  };
  timer->setInterval(15);
  timer->setEnabled(true);
  EXPECT_TRUE(this->runUntil([&] { return timer == nullptr; }));
  this->harness.letTimePass(60);
  EXPECT_EQ(ticks, 1);
}

TYPED_TEST_P(UiContract, DoEventsRunsTheTimersThatFellDueAndReturns) {
  Ui& ui = this->harness.ui();
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(15);
  timer->setEnabled(true);
  this->harness.passTimeWithoutEvents(60);
  EXPECT_EQ(ticks, 0);
  ui.doEvents();
  EXPECT_GE(ticks, 1);
  timer->setEnabled(false);
  ui.doEvents();  // nothing pending: returns at once
}

TYPED_TEST_P(UiContract, AMessageBoxReturnsOnceClosedAndTimersRunWhileItIsOpen) {
  Ui& ui = this->harness.ui();
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(15);
  timer->setEnabled(true);
  for (const MessageIcon icon : {MessageIcon::None, MessageIcon::Information,
                                 MessageIcon::Exclamation, MessageIcon::Critical}) {
    SCOPED_TRACE(static_cast<int>(icon));
    int opened = 0;
    bool ticked = false;
    this->harness.whileNextMessageBoxOpen([&] {
      ++opened;
      const int before = ticks;
      ticked = this->runUntil([&] { return ticks >= before + 2; });
    });
    ui.messageBox("The file could not be read.\r\nTry again: <b>caf\xC3\xA9</b>",
                  "Hedgerow contract", icon);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ticked) << "timers stop while the box is open";
  }
}

TYPED_TEST_P(UiContract, ActivatesTheShownWindowWithTheTitle) {
  Ui& ui = this->harness.ui();
  auto first = ui.createForm(this->windowWithCaption("Hedgerow first"));
  auto second = ui.createForm(this->windowWithCaption("Hedgerow second"));
  first->window().show();
  second->window().show();

  for (const char* title : {"Hedgerow first", "Hedgerow second", "Hedgerow first"}) {
    ui.activateWindowByTitle(title);
    EXPECT_TRUE(this->runUntil([&] { return this->harness.activeWindowTitle() == title; }))
        << title << " is not active; " << this->harness.activeWindowTitle() << " is";
  }
  // No window has the title: nothing changes.
  ui.activateWindowByTitle("No such window");
  this->harness.letTimePass(50);
  EXPECT_EQ(this->harness.activeWindowTitle(), "Hedgerow first");
}

TYPED_TEST_P(UiContract, AFormStartsHiddenWithItsCaption) {
  auto form = this->harness.ui().createForm(this->windowWithCaption("Add New IP Range"));
  EXPECT_FALSE(form->window().isVisible());
  EXPECT_EQ(form->window().caption(), "Add New IP Range");
  EXPECT_EQ(form->window().windowState(), WindowState::Normal);
}

REGISTER_TYPED_TEST_SUITE_P(UiContract, ATimerFiresRepeatedlyOnlyWhileEnabledWithAnInterval,
                            SettingTheIntervalWhileRunningStartsTheWaitAfresh,
                            ATimerMayDestroyItselfInItsHandler,
                            DoEventsRunsTheTimersThatFellDueAndReturns,
                            AMessageBoxReturnsOnceClosedAndTimersRunWhileItIsOpen,
                            ActivatesTheShownWindowWithTheTitle, AFormStartsHiddenWithItsCaption);

}  // namespace hedgerow

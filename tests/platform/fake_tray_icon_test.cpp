// The in-memory tray keeps the promises of the real ones.
#include "fakes/fake_tray_icon.h"

#include "platform/tray_icon_contract.h"

namespace hedgerow {
namespace {

struct FakeTrayHarness {
  TrayIcon& icon() { return tray; }
  bool shown() { return tray.shown; }
  std::string shownTip() { return tray.tip; }
  void click() { tray.activate(TrayActivation::Click); }
  void doubleClick() {
    tray.activate(TrayActivation::Click);
    tray.activate(TrayActivation::DoubleClick);
  }
  void contextClick() { tray.activate(TrayActivation::Context); }
  void middleClick() {}

  fakes::FakeTrayIcon tray;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TrayIconContract, FakeTrayHarness);

}  // namespace
}  // namespace hedgerow

// The in-memory windowing against the contracts the real bindings meet.
#include <functional>
#include <string>
#include <utility>

#include "fakes/fake_ui.h"
#include "platform/controls_contract.h"
#include "platform/ui_contract.h"

namespace hedgerow {
namespace {

struct FakeUiHarness {
  FakeUiHarness() {
    fake.onMessageBox = [this](const fakes::RecordedMessage&) {
      // std::exchange clears the stored callback before it runs. The callback then runs for one
      // message box only, even if it opens another box or stores a new callback.
      if (auto run = std::exchange(whileOpen_, nullptr)) run();
    };
  }
  Ui& ui() { return fake; }
  void letTimePass(int milliseconds) { fake.advance(milliseconds); }
  void passTimeWithoutEvents(int milliseconds) { fake.passTime(milliseconds); }
  void whileNextMessageBoxOpen(std::function<void()> whileOpen) {
    whileOpen_ = std::move(whileOpen);
  }
  std::string activeWindowTitle() {
    // With no active window the title is an empty string.
    return fake.activeWindow ? fake.activeWindow->caption() : std::string();
  }

  fakes::FakeUi fake;

 private:
  std::function<void()> whileOpen_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, UiContract, FakeUiHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ControlsContract, FakeUiHarness);

}  // namespace hedgerow

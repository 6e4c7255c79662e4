// The notification area in memory: one icon, its tip and image as last
// shown, and the window menus popped up.
#pragma once

#include <string>

#include "platform/tray_icon.h"

namespace hedgerow::fakes {

class FakeTrayIcon : public TrayIcon {
 public:
  bool available() const override { return available_; }
  void show(ImageId image, const std::string& tip) override {
    if (!shown) ++adds;
    shown = true;
    this->image = image;
    this->tip = tip;
  }
  void hide() override { shown = false; }
  void showWindowMenu() override { ++windowMenus; }

  // The user acts on the icon.
  void activate(TrayActivation activation) {
    if (auto handler = onActivated) handler(activation);
  }

  bool available_ = true;
  bool shown = false;
  int adds = 0;
  ImageId image = ImageId::None;
  std::string tip;
  int windowMenus = 0;
};

}  // namespace hedgerow::fakes

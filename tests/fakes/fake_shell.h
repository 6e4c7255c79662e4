// The shell, the notification area and URL scheme registration in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/notify_icon.h"
#include "platform/shell.h"
#include "platform/url_scheme.h"

namespace hedgerow::fakes {

class FakeShell : public Shell {
 public:
  std::intptr_t ShellExecuteA(const std::string& verb, const std::string& target,
                              const std::string& parameters, const std::string& directory,
                              int showCommand) override {
    executed.push_back({verb, target, parameters, directory, showCommand});
    return answer;
  }
  void showOpenWith(const std::string& target) override { openWith.push_back(target); }

  struct Call {
    std::string verb, target, parameters, directory;
    int showCommand;
  };
  std::vector<Call> executed;
  std::vector<std::string> openWith;
  std::intptr_t answer = 42;
};

class FakeNotifyIcon : public NotifyIcon {
 public:
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) override {
    calls.push_back({message, data});
    return true;
  }
  bool available() const override { return available_; }
  Point GetCursorPos() override { return cursor; }
  void showSystemMenu(Point at) override { systemMenus.push_back(at); }
  // The shell reports a mouse message over the icon.
  void send(std::uint32_t mouseMessage) {
    if (onCallbackMessage) onCallbackMessage(mouseMessage);
  }

  struct Call {
    std::uint32_t message;
    NotifyIconData data;
  };
  std::vector<Call> calls;
  std::vector<Point> systemMenus;
  Point cursor{100, 200};
  bool available_ = true;
};

class FakeUrlScheme : public UrlSchemeRegistrar {
 public:
  void registerScheme(const std::string& directory, const std::string& name) override {
    registrations.push_back(directory + "|" + name);
  }
  std::vector<std::string> registrations;
};

}  // namespace hedgerow::fakes

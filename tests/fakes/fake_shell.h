// The shell and URL scheme registration in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

class FakeUrlScheme : public UrlSchemeRegistrar {
 public:
  void registerScheme(const std::string& directory, const std::string& name) override {
    registrations.push_back(directory + "|" + name);
  }
  std::vector<std::string> registrations;
};

}  // namespace hedgerow::fakes

// Opening documents and web pages in their default application.
#pragma once

#include <cstdint>
#include <string>

namespace hedgerow {

constexpr std::intptr_t SE_ERR_NOASSOC = 31;
constexpr std::intptr_t SE_ERR_FNF = 2;
constexpr int SW_SHOWNORMAL = 1;

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens target with verb ("Open"). Returns a value greater than 32 on
  // success, SE_ERR_NOASSOC when no application is associated with the
  // target, another value of 32 or less for any other failure.
  virtual std::intptr_t ShellExecuteA(const std::string& verb, const std::string& target,
                                      const std::string& parameters, const std::string& directory,
                                      int showCommand) = 0;
  // Shows the system's application chooser for target where the desktop
  // offers one; its outcome is not reported.
  virtual void showOpenWith(const std::string& target) = 0;
};

}  // namespace hedgerow

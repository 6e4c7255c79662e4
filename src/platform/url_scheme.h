// Makes the system start this program with a qvdat link as its command line.
#pragma once

#include <string>

namespace hedgerow {

class UrlSchemeRegistrar {
 public:
  virtual ~UrlSchemeRegistrar() = default;
  // Registers (again) the program at programPath as the qvdat handler.
  // Failures stay silent.
  virtual void registerScheme(const std::string& programDirectory,
                              const std::string& programName) = 0;
};

}  // namespace hedgerow

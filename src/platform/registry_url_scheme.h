// Registers the qvdat scheme under HKEY_CLASSES_ROOT through RegWrite, so the
// system starts "<directory>\<name>.exe" with the link as its command line.
// Overwrites what is there; failures stay silent.
#pragma once

#include <string>

#include "platform/reg_write.h"
#include "platform/url_scheme.h"

namespace hedgerow {

// "\"" + directory + "\\" + name + ".exe\" %1": the system puts the link in
// place of %1, unquoted.
std::string openCommand(const std::string& programDirectory, const std::string& programName);

class RegistryUrlScheme : public UrlSchemeRegistrar {
 public:
  RegistryUrlScheme(Registry& registry, Ui& ui) : regWrite_(registry, ui) {}
  void registerScheme(const std::string& programDirectory, const std::string& programName) override;

 private:
  RegWrite regWrite_;
};

}  // namespace hedgerow

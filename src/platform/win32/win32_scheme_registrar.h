// Registers the qvdat scheme in the registry, so the system starts
// "<directory>\<name>.exe" with the link as its command line: four keys and
// four values under HKEY_CLASSES_ROOT, written again on every start over
// what is there. A user without the right to write there (writing under
// HKEY_CLASSES_ROOT needs elevation) gets the same keys under
// HKEY_CURRENT_USER\Software\Classes, which Windows merges into the classes
// root for that user.
#pragma once

#include <string>

#include "platform/scheme_registrar.h"
#include "platform/win32/registry_writer.h"

namespace hedgerow {

// "\"" + directory + "\\" + name + ".exe\" %1": the system puts the link in
// place of %1, unquoted.
std::string openCommand(const std::string& programDirectory, const std::string& programName);

class Win32SchemeRegistrar : public SchemeRegistrar {
 public:
  Win32SchemeRegistrar(Registry& registry, Ui& ui) : writer_(registry, ui) {}
  // The first failing write ends a pass; the per-user pass runs only after the
  // machine-wide one was refused, and its outcome is the answer.
  Outcome registerScheme(const std::string& programDirectory,
                         const std::string& programName) override;

 private:
  // The eight writes under classesRoot ("HKEY_CLASSES_ROOT" ...).
  Outcome registerUnder(const std::string& classesRoot, const std::string& command);

  RegistryWriter writer_;
};

}  // namespace hedgerow

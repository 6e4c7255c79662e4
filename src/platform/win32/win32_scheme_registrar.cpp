/*
 * Registers the qvdat link handler. openCommand builds the command, and registerScheme tries the
 * machine-wide classes root first and falls back to the per-user one. registerUnder runs the eight
 * writes through the RegistryWriter in a fixed order.
 */
#include "platform/win32/win32_scheme_registrar.h"

#include <functional>
#include <vector>

namespace hedgerow {

std::string openCommand(const std::string& programDirectory, const std::string& programName) {
  // Example: directory "C:\Apps" and name "hub" give "C:\Apps\hub.exe" in quotes, followed by "
  // %1".
  return "\"" + programDirectory + "\\" + programName + ".exe\" %1";
}

Outcome Win32SchemeRegistrar::registerScheme(const std::string& programDirectory,
                                             const std::string& programName) {
  const std::string command = openCommand(programDirectory, programName);
  const Outcome machineWide = registerUnder("HKEY_CLASSES_ROOT", command);
  // Success and every failure other than a missing privilege end here; only a refusal for lack of
  // rights tries the per-user root.
  if (machineWide.kind() != Outcome::Kind::PrivilegeMissing) return machineWide;
  return registerUnder("HKEY_CURRENT_USER\\Software\\Classes", command);
}

Outcome Win32SchemeRegistrar::registerUnder(const std::string& classesRoot,
                                            const std::string& command) {
  const std::string scheme = classesRoot + "\\qvdat";
  const std::string commandKey = scheme + "\\shell\\open\\command";
  // Parent keys come before their children. The lambdas hold references to locals, which stay
  // valid because the lambdas run only inside this call. An empty value name addresses the key's
  // default value.
  const std::vector<std::function<Outcome()>> writes = {
      [&] { return writer_.createKey(scheme); },
      [&] { return writer_.createKey(scheme + "\\shell"); },
      [&] { return writer_.createKey(scheme + "\\shell\\open"); },
      [&] { return writer_.createKey(commandKey); },
      [&] { return writer_.writeString(scheme, "", "URL: Tarn Hub Address"); },
      [&] { return writer_.writeString(scheme, "URL Protocol", ""); },
      [&] { return writer_.writeBinary(scheme, "EditFlags", std::string("\x02\0\0\0", 4)); },
      [&] { return writer_.writeString(commandKey, "", command); },
  };
  for (const auto& write : writes) {
    if (Outcome written = write(); !written.ok()) return written;
  }
  return Outcome::done();
}

}  // namespace hedgerow

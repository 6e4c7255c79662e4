/*
 * Writes the qvdat scheme's keys and values through RegWrite. Every key is created before any
 * value is written, because the value writers only open keys that already exist.
 */
#include "platform/registry_url_scheme.h"

namespace hedgerow {

std::string openCommand(const std::string& programDirectory, const std::string& programName) {
  // Example: directory "D" and name "p" give "D\p.exe" %1, with the quotes included.
  return "\"" + programDirectory + "\\" + programName + ".exe\" %1";
}

void RegistryUrlScheme::registerScheme(const std::string& programDirectory,
                                       const std::string& programName) {
  const std::string command = openCommand(programDirectory, programName);
  regWrite_.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat");
  regWrite_.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat\\shell");
  regWrite_.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat\\shell\\open");
  regWrite_.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat\\shell\\open\\command");
  regWrite_.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat", "", "URL: Tarn Hub Address");
  regWrite_.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat", "URL Protocol", "");
  // The length argument keeps all four bytes; without it the string would end at the first
  // embedded NUL.
  regWrite_.WriteBinaryValue("HKEY_CLASSES_ROOT\\qvdat", "EditFlags", std::string("\x02\0\0\0", 4));
  regWrite_.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat\\shell\\open\\command", "", command);
}

}  // namespace hedgerow

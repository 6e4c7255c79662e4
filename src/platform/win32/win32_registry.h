// The registry's write calls on Windows, through the wide API. A RegKey holds
// an HKEY; the root numbers 0x80000000 to 0x80000006 stand for the predefined
// root keys.
#pragma once

#include "platform/win32/registry.h"

namespace hedgerow {

class Win32Registry : public Registry {
 public:
  long createKey(RegKey root, const std::string& subKey, RegKey& key) override;
  long openKey(RegKey root, const std::string& subKey, std::uint32_t access, RegKey& key) override;
  // The text is stored in UTF-16 with its terminating NUL, as REG_SZ wants.
  long setString(RegKey key, const std::string& valueName, const std::string& text) override;
  long setBinary(RegKey key, const std::string& valueName, const std::string& bytes) override;
  long closeKey(RegKey key) override;
};

}  // namespace hedgerow

// The registry's write calls on Windows. A RegKey holds an HKEY; the root
// numbers 0x80000000 to 0x80000006 stand for the predefined root keys.
#pragma once

#include "platform/registry.h"

namespace hedgerow {

class Win32Registry : public Registry {
 public:
  long RegCreateKeyA(RegKey root, const std::string& subKey, RegKey& key) override;
  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t access, RegKey& key) override;
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t reserved,
                      std::uint32_t type, const unsigned char* data, std::uint32_t size) override;
  long RegCloseKey(RegKey key) override;
};

}  // namespace hedgerow

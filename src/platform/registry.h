// The system registry's write calls, as the registry module uses them.
#pragma once

#include <cstdint>
#include <string>

namespace hedgerow {

using RegKey = std::uint64_t;  // a root key's predefined handle or an open key

constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t KEY_WRITE = 0x20006;

class Registry {
 public:
  virtual ~Registry() = default;
  // Each returns 0 on success, as the system does.
  virtual long RegCreateKeyA(RegKey root, const std::string& subKey, RegKey& key) = 0;
  virtual long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                             std::uint32_t access, RegKey& key) = 0;
  virtual long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t reserved,
                              std::uint32_t type, const unsigned char* data,
                              std::uint32_t size) = 0;
  virtual long RegCloseKey(RegKey key) = 0;
};

}  // namespace hedgerow

// The registry's write calls, as the registry writer uses them. Names and
// texts are UTF-8; the binding hands them to the system in UTF-16.
#pragma once

#include <cstdint>
#include <string>

namespace hedgerow {

// A root key's predefined number (0x80000000 HKEY_CLASSES_ROOT to 0x80000006
// HKEY_DYN_DATA) or an open key.
using RegKey = std::uint64_t;

class Registry {
 public:
  virtual ~Registry() = default;
  // Each returns the system's status: ERROR_SUCCESS (0), ERROR_ACCESS_DENIED
  // when the user may not write there, another error code otherwise.

  // Creates subKey under root and every missing key above it, or opens it.
  virtual long createKey(RegKey root, const std::string& subKey, RegKey& key) = 0;
  // Opens an existing key with the access asked for; never creates it.
  virtual long openKey(RegKey root, const std::string& subKey, std::uint32_t access,
                       RegKey& key) = 0;
  // Stores text as a string value (REG_SZ); "" names the default value.
  virtual long setString(RegKey key, const std::string& valueName, const std::string& text) = 0;
  // Stores bytes as they are as a binary value (REG_BINARY).
  virtual long setBinary(RegKey key, const std::string& valueName, const std::string& bytes) = 0;
  virtual long closeKey(RegKey key) = 0;
};

}  // namespace hedgerow

// The registry in memory: keys as paths under the root handles, values with
// their type and bytes, every call logged and every open handle tracked.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace hedgerow::fakes {

constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_BAD_PATHNAME = 161;

class FakeRegistry : public Registry {
 public:
  long RegCreateKeyA(RegKey root, const std::string& subKey, RegKey& key) override;
  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t access, RegKey& key) override;
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t reserved,
                      std::uint32_t type, const unsigned char* data, std::uint32_t size) override;
  long RegCloseKey(RegKey key) override;

  struct Value {
    std::uint32_t type;
    std::string bytes;
    bool operator==(const Value&) const = default;
    // Readable in test failures.
    friend std::ostream& operator<<(std::ostream& out, const Value& v) {
      out << "type " << v.type << " bytes";
      for (unsigned char c : v.bytes) out << ' ' << static_cast<int>(c);
      return out;
    }
  };
  using KeyName = std::pair<RegKey, std::string>;  // root handle, sub-key path ("" = the root)

  bool hasKey(RegKey root, const std::string& subKey) const { return keys.count({root, subKey}); }
  // The value, or nullptr when the key or the value is missing.
  const Value* value(RegKey root, const std::string& subKey, const std::string& name) const;

  std::map<KeyName, std::map<std::string, Value>> keys;
  std::map<RegKey, KeyName> openKeys;  // handles not yet closed
  // One line per call: "create <root hex> <sub>", "open <root hex> <sub> <access hex>",
  // "set <sub> <name> <type> <size>", "close <sub>".
  std::vector<std::string> calls;
  bool refuseWrites = false;  // create and open-for-write answer ERROR_ACCESS_DENIED
  bool failSetValue = false;  // RegSetValueExA answers ERROR_ACCESS_DENIED

 private:
  RegKey nextHandle_ = 0x1000;
};

}  // namespace hedgerow::fakes

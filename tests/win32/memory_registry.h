// The registry in memory: keys as paths under the root numbers, values with
// their type and data, every call logged and every open key tracked. Answers
// with the system's status codes, so the registry writer and the scheme
// registrar can be driven through refusals the real registry under Wine
// never gives.
#pragma once

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

class MemoryRegistry : public Registry {
 public:
  struct Value {
    unsigned long type;  // REG_SZ or REG_BINARY
    std::string data;    // the text, or the bytes
    bool operator==(const Value&) const = default;
    // Readable in test failures.
    friend std::ostream& operator<<(std::ostream& out, const Value& v) {
      out << "type " << v.type << " data";
      for (unsigned char c : v.data) out << ' ' << static_cast<int>(c);
      return out;
    }
  };
  using KeyName = std::pair<RegKey, std::string>;  // root number, sub-key path ("" = the root)

  long createKey(RegKey root, const std::string& subKey, RegKey& key) override {
    calls.push_back("create " + hex(root) + " " + subKey);
    if (!isRoot(root)) return ERROR_INVALID_HANDLE;
    if (refusedRoots.count(root)) return ERROR_ACCESS_DENIED;
    if (subKey.starts_with('\\')) return ERROR_BAD_PATHNAME;
    keys[{root, ""}];
    // Every missing key on the way down is created.
    for (std::size_t end = subKey.find('\\'); end != std::string::npos;
         end = subKey.find('\\', end + 1)) {
      keys[{root, subKey.substr(0, end)}];
    }
    keys[{root, subKey}];
    return openAs(root, subKey, key);
  }

  long openKey(RegKey root, const std::string& subKey, std::uint32_t access, RegKey& key) override {
    calls.push_back("open " + hex(root) + " " + subKey + " " + hex(access));
    if (!isRoot(root)) return ERROR_INVALID_HANDLE;
    if (refusedRoots.count(root) && (access & KEY_WRITE)) return ERROR_ACCESS_DENIED;
    if (!subKey.empty() && !hasKey(root, subKey)) return ERROR_FILE_NOT_FOUND;
    keys[{root, ""}];
    return openAs(root, subKey, key);
  }

  long setString(RegKey key, const std::string& valueName, const std::string& text) override {
    return set(key, valueName, REG_SZ, text);
  }
  long setBinary(RegKey key, const std::string& valueName, const std::string& bytes) override {
    return set(key, valueName, REG_BINARY, bytes);
  }

  long closeKey(RegKey key) override {
    const auto open = openKeys.find(key);
    calls.push_back("close " + (open == openKeys.end() ? "?" : open->second.second));
    if (open == openKeys.end()) return ERROR_INVALID_HANDLE;
    openKeys.erase(open);
    return ERROR_SUCCESS;
  }

  bool hasKey(RegKey root, const std::string& subKey) const { return keys.count({root, subKey}); }
  // The value, or nullptr when the key or the value is missing.
  const Value* value(RegKey root, const std::string& subKey, const std::string& name) const {
    const auto key = keys.find({root, subKey});
    if (key == keys.end()) return nullptr;
    const auto found = key->second.find(name);
    return found == key->second.end() ? nullptr : &found->second;
  }

  std::map<KeyName, std::map<std::string, Value>> keys;
  std::map<RegKey, KeyName> openKeys;  // handles not yet closed
  // One line per call: "create <root hex> <sub>", "open <root hex> <sub> <access hex>",
  // "set <sub> <name> <type>", "close <sub>".
  std::vector<std::string> calls;
  std::set<RegKey> refusedRoots;   // creating and opening for writing there: ERROR_ACCESS_DENIED
  long setStatus = ERROR_SUCCESS;  // what storing a value answers

 private:
  static std::string hex(std::uint64_t number) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(number));
    return text;
  }
  static bool isRoot(RegKey key) { return key >= 0x80000000 && key <= 0x80000006; }

  long openAs(RegKey root, const std::string& subKey, RegKey& key) {
    key = nextHandle_++;
    openKeys[key] = {root, subKey};
    return ERROR_SUCCESS;
  }

  long set(RegKey key, const std::string& valueName, unsigned long type, const std::string& data) {
    const auto open = openKeys.find(key);
    calls.push_back("set " + (open == openKeys.end() ? "?" : open->second.second) + " " +
                    valueName + " " + std::to_string(type));
    if (open == openKeys.end()) return ERROR_INVALID_HANDLE;
    if (setStatus != ERROR_SUCCESS) return setStatus;
    keys[open->second][valueName] = Value{type, data};
    return ERROR_SUCCESS;
  }

  RegKey nextHandle_ = 0x1000;
};

}  // namespace hedgerow

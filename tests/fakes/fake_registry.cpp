/*
 * Keeps an in-memory registry behind the Registry calls. Keys live in a map keyed by root handle
 * and sub-key path, and open handles live in a second map. Each call appends its line to calls
 * before any check, so failed calls are logged too. A handle comes from create or open, values are
 * written through it, and closing forgets it; hasKey and value read the map directly.
 */
#include "fakes/fake_registry.h"

#include <cstdio>

namespace hedgerow::fakes {
namespace {

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// Handles this fake gives out start at 0x1000, so passing one as a root fails with
// ERROR_INVALID_HANDLE.
bool isRoot(RegKey key) {
  return key >= 0x80000000 && key <= 0x80000006;
}

}  // namespace

long FakeRegistry::RegCreateKeyA(RegKey root, const std::string& subKey, RegKey& key) {
  calls.push_back("create " + hex(root) + " " + subKey);
  if (!isRoot(root)) return ERROR_INVALID_HANDLE;
  if (refuseWrites) return ERROR_ACCESS_DENIED;
  if (subKey.starts_with('\\')) return ERROR_BAD_PATHNAME;
  keys[{root, ""}];
  // Every missing key on the way down is created.
  for (std::size_t end = subKey.find('\\'); end != std::string::npos;
       end = subKey.find('\\', end + 1)) {
    keys[{root, subKey.substr(0, end)}];
  }
  keys[{root, subKey}];
  // Handles only count up and are never reused, so a closed handle cannot come back as a live one.
  key = nextHandle_++;
  openKeys[key] = {root, subKey};
  return 0;
}

long FakeRegistry::RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                                 std::uint32_t access, RegKey& key) {
  calls.push_back("open " + hex(root) + " " + subKey + " " + hex(options) + " " + hex(access));
  if (!isRoot(root)) return ERROR_INVALID_HANDLE;
  if (refuseWrites && (access & KEY_WRITE)) return ERROR_ACCESS_DENIED;
  // An empty sub-key opens the root itself, which need not exist first.
  if (!subKey.empty() && !hasKey(root, subKey)) return ERROR_FILE_NOT_FOUND;
  keys[{root, ""}];
  key = nextHandle_++;
  openKeys[key] = {root, subKey};
  return 0;
}

long FakeRegistry::RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t,
                                  std::uint32_t type, const unsigned char* data,
                                  std::uint32_t size) {
  const auto it = openKeys.find(key);
  calls.push_back("set " + (it == openKeys.end() ? "?" : it->second.second) + " " + valueName +
                  " " + std::to_string(type) + " " + std::to_string(size));
  if (it == openKeys.end()) return ERROR_INVALID_HANDLE;
  if (failSetValue) return ERROR_ACCESS_DENIED;
  // A value of the same name is replaced. Null data stores no bytes whatever size says.
  keys[it->second][valueName] =
      Value{type, data ? std::string(reinterpret_cast<const char*>(data), size) : std::string()};
  return 0;
}

long FakeRegistry::RegCloseKey(RegKey key) {
  const auto it = openKeys.find(key);
  calls.push_back("close " + (it == openKeys.end() ? "?" : it->second.second));
  // Closing a handle twice logs "close ?" and fails the second time.
  if (it == openKeys.end()) return ERROR_INVALID_HANDLE;
  openKeys.erase(it);
  return 0;
}

const FakeRegistry::Value* FakeRegistry::value(RegKey root, const std::string& subKey,
                                               const std::string& name) const {
  const auto key = keys.find({root, subKey});
  if (key == keys.end()) return nullptr;
  const auto found = key->second.find(name);
  return found == key->second.end() ? nullptr : &found->second;
}

}  // namespace hedgerow::fakes

/*
 * Splits "ROOT\sub" paths into a predefined root handle and a sub-key, then creates keys or writes
 * values through the Registry interface. Each writer opens the key, sets one value and closes it
 * again. A malformed path is reported in SplitKeyPath, while an unknown root name is dropped
 * without a message.
 */
#include "platform/reg_write.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace hedgerow {
namespace {

// Searched linearly and case-sensitively by RootKeyHandle; these handles are what the Registry
// calls receive as root.
constexpr std::array<std::pair<std::string_view, RegKey>, 7> kRootKeys{{
    {"HKEY_CLASSES_ROOT", 0x80000000},
    {"HKEY_CURRENT_USER", 0x80000001},
    {"HKEY_LOCAL_MACHINE", 0x80000002},
    {"HKEY_USERS", 0x80000003},
    {"HKEY_PERFORMANCE_DATA", 0x80000004},
    {"HKEY_CURRENT_CONFIG", 0x80000005},
    {"HKEY_DYN_DATA", 0x80000006},
}};

}  // namespace

RegKey RootKeyHandle(const std::string& rootName) {
  for (const auto& [name, handle] : kRootKeys) {
    if (rootName == name) return handle;
  }
  return 0;
}

bool RegWrite::SplitKeyPath(std::string& path, RegKey& root) {
  if (!path.starts_with("HKEY_") || path.ends_with('\\')) {
    ui_.messageBox("Incorrect Format:\n\n" + path, "Hedgerow", MessageIcon::None);
    return false;
  }
  // Example: "HKEY_CLASSES_ROOT\qvdat\shell" gives the handle for HKEY_CLASSES_ROOT and path
  // "qvdat\shell"; "HKEY_USERS" alone gives its handle and an empty path.
  const auto slash = path.find('\\');
  if (slash == std::string::npos) {
    root = RootKeyHandle(path);
    path.clear();
  } else {
    root = RootKeyHandle(path.substr(0, slash));
    path.erase(0, slash + 1);
  }
  return true;
}

void RegWrite::CreateRegistryKey(const std::string& path) {
  std::string subKey = path;
  RegKey root = 0;
  // An unknown root (0) has already passed the format check, so it ends here with no message.
  if (!SplitKeyPath(subKey, root) || root == 0) return;
  RegKey key = 0;
  if (registry_.RegCreateKeyA(root, subKey, key) == 0) registry_.RegCloseKey(key);
}

// Taken by value because SplitKeyPath rewrites it into the sub-key.
bool RegWrite::openForWrite(std::string path, RegKey& key) {
  RegKey root = 0;
  if (!SplitKeyPath(path, root) || root == 0) return false;
  return registry_.RegOpenKeyExA(root, path, 0, KEY_WRITE, key) == 0;
}

void RegWrite::WriteStringValue(const std::string& path, const std::string& valueName,
                                const std::string& text) {
  RegKey key = 0;
  if (!openForWrite(path, key)) return;
  // The stored size counts the terminating NUL.
  registry_.RegSetValueExA(key, valueName, 0, REG_SZ,
                           reinterpret_cast<const unsigned char*>(text.c_str()),
                           static_cast<std::uint32_t>(text.size() + 1));
  registry_.RegCloseKey(key);
}

void RegWrite::WriteBinaryValue(const std::string& path, const std::string& valueName,
                                const std::string& text) {
  RegKey key = 0;
  if (!openForWrite(path, key)) return;
  // Each char becomes one unsigned byte, and no terminating NUL is added, unlike in the string
  // writer.
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  registry_.RegSetValueExA(key, valueName, 0, REG_BINARY, bytes.data(),
                           static_cast<std::uint32_t>(bytes.size()));
  registry_.RegCloseKey(key);
}

}  // namespace hedgerow

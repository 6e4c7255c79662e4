/*
 * Creates registry keys and writes string or binary values, each named by one text path. Every
 * public call goes through split, which uses splitKeyPath and kRootKeys to map the root name to
 * its predefined key and keep the rest as the sub key. It then asks the Registry binding for one
 * action, closes any key it opened, and turns the status into an Outcome with registryOutcome, so
 * no key stays open between calls.
 */
#include "platform/win32/registry_writer.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"

namespace hedgerow {
namespace {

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

RegKey rootKeyHandle(const std::string& rootName) {
  for (const auto& [name, handle] : kRootKeys) {
    if (rootName == name) return handle;
  }
  // 0 is no predefined root, so split reports it as an unknown root name.
  return 0;
}

Outcome registryOutcome(long status, const std::string& path) {
  if (status == ERROR_SUCCESS) return Outcome::done();
  // The reason starts with the full path, so the user sees which key failed.
  const std::string reason = path + ": " + systemErrorText(static_cast<unsigned long>(status));
  if (status == ERROR_ACCESS_DENIED) return Outcome::privilegeMissing(reason);
  return Outcome::failed(reason);
}

bool RegistryWriter::splitKeyPath(std::string& path, RegKey& root) {
  // "HKEY_CURRENT_USER\Software\" is rejected here, while "HKEY_CURRENT_USER" alone passes with an
  // empty sub key.
  if (!path.starts_with("HKEY_") || path.ends_with('\\')) {
    ui_.messageBox("Incorrect Format:\n\n" + path, "Hedgerow", MessageIcon::None);
    return false;
  }
  const auto slash = path.find('\\');
  if (slash == std::string::npos) {
    root = rootKeyHandle(path);
    path.clear();
  } else {
    root = rootKeyHandle(path.substr(0, slash));
    // "HKEY_CLASSES_ROOT\qvdat\shell" gives root 0x80000000 and sub key "qvdat\shell".
    path.erase(0, slash + 1);
  }
  return true;
}

Outcome RegistryWriter::split(const std::string& path, std::string& subKey, RegKey& root) {
  // Works on a copy, so the messages below can still quote the whole path.
  subKey = path;
  if (!splitKeyPath(subKey, root)) return Outcome::failed("Incorrect Format: " + path);
  if (root == 0) return Outcome::failed(path + ": no such registry root");
  return Outcome::done();
}

Outcome RegistryWriter::createKey(const std::string& path) {
  std::string subKey;
  RegKey root = 0;
  if (Outcome parsed = split(path, subKey, root); !parsed.ok()) return parsed;
  RegKey key = 0;
  const long status = registry_.createKey(root, subKey, key);
  // key is set only on success, so only then is there a key to close.
  if (status == ERROR_SUCCESS) registry_.closeKey(key);
  return registryOutcome(status, path);
}

Outcome RegistryWriter::openForWrite(const std::string& path, RegKey& key) {
  std::string subKey;
  RegKey root = 0;
  if (Outcome parsed = split(path, subKey, root); !parsed.ok()) return parsed;
  return registryOutcome(registry_.openKey(root, subKey, KEY_WRITE, key), path);
}

Outcome RegistryWriter::writeString(const std::string& path, const std::string& valueName,
                                    const std::string& text) {
  RegKey key = 0;
  if (Outcome opened = openForWrite(path, key); !opened.ok()) return opened;
  const long status = registry_.setString(key, valueName, text);
  // Closed before the status is read, whatever setString answered.
  registry_.closeKey(key);
  return registryOutcome(status, path);
}

Outcome RegistryWriter::writeBinary(const std::string& path, const std::string& valueName,
                                    const std::string& bytes) {
  RegKey key = 0;
  if (Outcome opened = openForWrite(path, key); !opened.ok()) return opened;
  const long status = registry_.setBinary(key, valueName, bytes);
  registry_.closeKey(key);
  return registryOutcome(status, path);
}

}  // namespace hedgerow

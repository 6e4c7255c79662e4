#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_api.h"

namespace hedgerow {
namespace {

// The predefined keys are 32-bit numbers sign-extended to a handle's width.
HKEY handleOf(RegKey key) {
  if (key >= 0x80000000 && key <= 0x80000006) {
    return reinterpret_cast<HKEY>(
        static_cast<LONG_PTR>(static_cast<std::int32_t>(static_cast<std::uint32_t>(key))));
  }
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(key));
}

RegKey keyOf(HKEY handle) {
  return static_cast<RegKey>(reinterpret_cast<ULONG_PTR>(handle));
}

}  // namespace

long Win32Registry::RegCreateKeyA(RegKey root, const std::string& subKey, RegKey& key) {
  HKEY created = nullptr;
  const LONG status = ::RegCreateKeyA(handleOf(root), subKey.c_str(), &created);
  if (status == ERROR_SUCCESS) key = keyOf(created);
  return status;
}

long Win32Registry::RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                                  std::uint32_t access, RegKey& key) {
  HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExA(handleOf(root), subKey.c_str(), options, access, &opened);
  if (status == ERROR_SUCCESS) key = keyOf(opened);
  return status;
}

long Win32Registry::RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t reserved,
                                   std::uint32_t type, const unsigned char* data,
                                   std::uint32_t size) {
  return ::RegSetValueExA(handleOf(key), valueName.c_str(), reserved, type, data, size);
}

long Win32Registry::RegCloseKey(RegKey key) {
  return ::RegCloseKey(handleOf(key));
}

}  // namespace hedgerow

/*
 * Each registry call maps onto its wide Win32 counterpart. Names and texts go from UTF-8 to UTF-16
 * on the way in, and a RegKey becomes an HKEY through handleOf and turns back through keyOf, so
 * opened handles round-trip through the integer type. Every call returns the Win32 status
 * unchanged.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// The predefined keys are 32-bit numbers sign-extended to a handle's width.
HKEY handleOf(RegKey key) {
  // Example: 0x80000001 becomes the int32 -2147483647, which widens to 0xFFFFFFFF80000001 on a
  // 64-bit build.
  if (key >= 0x80000000 && key <= 0x80000006) {
    return reinterpret_cast<HKEY>(
        static_cast<LONG_PTR>(static_cast<std::int32_t>(static_cast<std::uint32_t>(key))));
  }
  // Any other number is taken as the handle bits that keyOf stored.
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(key));
}

RegKey keyOf(HKEY handle) {
  return static_cast<RegKey>(reinterpret_cast<ULONG_PTR>(handle));
}

}  // namespace

long Win32Registry::createKey(RegKey root, const std::string& subKey, RegKey& key) {
  HKEY created = nullptr;
  const LONG status = RegCreateKeyW(handleOf(root), wideFromUtf8(subKey).c_str(), &created);
  // The out key is written only on success; after a failure it keeps what the caller had.
  if (status == ERROR_SUCCESS) key = keyOf(created);
  return status;
}

long Win32Registry::openKey(RegKey root, const std::string& subKey, std::uint32_t access,
                            RegKey& key) {
  HKEY opened = nullptr;
  const LONG status =
      RegOpenKeyExW(handleOf(root), wideFromUtf8(subKey).c_str(), 0, access, &opened);
  // As with createKey, a failed open leaves the caller's key untouched and hands back the system's
  // status.
  if (status == ERROR_SUCCESS) key = keyOf(opened);
  return status;
}

long Win32Registry::setString(RegKey key, const std::string& valueName, const std::string& text) {
  const std::wstring wide = wideFromUtf8(text);
  // The byte count includes the terminator: "ab" is three UTF-16 units, six bytes.
  return RegSetValueExW(handleOf(key), wideFromUtf8(valueName).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wide.c_str()),
                        static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

long Win32Registry::setBinary(RegKey key, const std::string& valueName, const std::string& bytes) {
  // The size comes from the string's length, not from a NUL, so the bytes may contain zeros.
  return RegSetValueExW(handleOf(key), wideFromUtf8(valueName).c_str(), 0, REG_BINARY,
                        reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
}

long Win32Registry::closeKey(RegKey key) {
  return RegCloseKey(handleOf(key));
}

}  // namespace hedgerow

/*
 * Supplies the Win32 world that the shared OpenerContract typed tests run against. It registers a
 * test document type under HKEY_CLASSES_ROOT whose open command makes cmd copy the handed file to
 * a marker in a scratch directory. It writes two documents that each contain their own path, and
 * removes the registration again on destruction. openedText polls for the marker, so a test can
 * tell whether the shell opened a file, and which one.
 */
#include "platform/win32/win32_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "contracts/opener_contract.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_wide_text.h"
#include "scratch_directory.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// The Wine prefix's shell with one document type of our own, whose
// application is cmd copying the file it is handed to a marker file.
class Win32OpenerWorld {
 public:
  Win32OpenerWorld() {
    // Clears any registration still present before writing a fresh one.
    removeAssociation();
    const std::wstring marker = wideFromUtf8(markerPath());
    setDefault(L".hedgerowdoc", L"HedgerowTest.Document");
    // The command copies to a .part file and then renames it, so the marker appears only once the
    // copy is complete; %1 is the opened file's path.
    setDefault(L"HedgerowTest.Document\\shell\\open\\command",
               L"cmd.exe /c copy /y \"%1\" \"" + marker + L".part\" >nul && move /y \"" + marker +
                   L".part\" \"" + marker + L"\" >nul");
    writeOwnPath(documentWithApplication());
    writeOwnPath(documentWithoutApplication());
  }
  ~Win32OpenerWorld() { removeAssociation(); }
  Win32OpenerWorld(const Win32OpenerWorld&) = delete;
  Win32OpenerWorld& operator=(const Win32OpenerWorld&) = delete;

  std::unique_ptr<Opener> opener() { return std::make_unique<Win32Opener>(); }
  std::string documentWithApplication() {
    return directory_.file("my notes \xe6\x97\xa5\xe6\x9c\xac.hedgerowdoc");
  }
  std::string documentWithoutApplication() { return directory_.file("list.hedgerow-no-such-type"); }
  std::string missingDocument() { return directory_.file("missing.HTML"); }
  // Waits up to 200 tries of 50 ms, ten seconds, for the marker. It returns the marker's contents,
  // which are the opened document's path, or nullopt if nothing arrived in that time.
  std::optional<std::string> openedText() {
    const fs::path marker(wideFromUtf8(markerPath()));
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(marker)) {
        std::ifstream in(marker, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }
      Sleep(50);
    }
    return std::nullopt;
  }

 private:
  std::string markerPath() const { return directory_.file("opened"); }
  static void setDefault(const std::wstring& subKey, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CLASSES_ROOT, subKey.c_str(), &key) != ERROR_SUCCESS) return;
    // The REG_SZ length is in bytes and includes the terminating NUL, hence size plus one, times
    // the width of wchar_t.
    RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  static void removeAssociation() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".hedgerowdoc");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"HedgerowTest.Document");
  }
  // Each document holds its own path, so the marker tells which file arrived.
  static void writeOwnPath(const std::string& path) {
    std::ofstream(fs::path(wideFromUtf8(path)), std::ios::binary) << path;
  }

  ScratchDirectory directory_;
};

// Runs every OpenerContract test against this world.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, OpenerContract, Win32OpenerWorld);

}  // namespace
}  // namespace hedgerow

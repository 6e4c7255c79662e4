/*
 * Tests the Win32 registry binding against the real registry: values are written through
 * RegistryWriter, Win32Registry or Win32SchemeRegistrar, then read back with raw Win32 calls in
 * query and keyExists. Expected strings come from stored, so each check covers both the value type
 * and the exact UTF-16 bytes, terminator included. Fixture tests work in a scratch key under
 * HKEY_CURRENT_USER that TearDown deletes. The scheme test and Win32SchemeRegistrarWorld remove
 * the qvdat key under HKEY_CLASSES_ROOT themselves, and the world runs the shared
 * SchemeRegistrarContract suite on the real registry.
 */
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "contracts/scheme_registrar_contract.h"
#include "fakes/fake_ui.h"
#include "platform/win32/registry_writer.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_scheme_registrar.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

struct StoredValue {
  DWORD type = 0;
  std::string bytes;
};

// Reads a value straight from the system registry, past the binding.
std::optional<StoredValue> query(HKEY root, const std::wstring& subKey, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  StoredValue value;
  DWORD size = 0;
  // The first call passes no buffer and only learns the type and the byte size; the second fills a
  // buffer of that size. A missing value fails here and yields nullopt.
  LONG status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    status = RegQueryValueExW(key, name, nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.bytes.data()), &size);
  }
  // The key is closed before the status is checked, so the failure path also releases the handle.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

bool keyExists(HKEY root, const std::wstring& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A string value's bytes as the registry keeps them: UTF-16 with its NUL.
std::string stored(const std::wstring& text) {
  // Counts size()+1 wide characters to keep the terminating NUL: L"URL: test" has 9 characters, so
  // it gives 20 bytes with the two-byte wchar_t of Windows, and L"" gives 2 zero bytes.
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

// A key of this test's own under HKEY_CURRENT_USER, deleted afterwards.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, wideFromUtf8(scratch_).c_str()); }

  // The process id keeps one test process's scratch key apart from another's.
  const std::string scratch_ = "Software\\HedgerowTest-" + std::to_string(GetCurrentProcessId());
  const std::wstring wideScratch_ = wideFromUtf8(scratch_);
  // RegistryWriter takes paths that begin with the root's name, while the raw helpers take an HKEY
  // plus a subkey.
  const std::string scratchPath_ = "HKEY_CURRENT_USER\\" + scratch_;
  Win32Registry registry_;
  fakes::FakeUi ui_;
  // Members are initialised in declaration order, so registry_ and ui_ exist before the writer
  // that is given them.
  RegistryWriter writer_{registry_, ui_};
};

TEST_F(Win32RegistryTest, WriterCreatesNestedKeysAndStoresTextAndBytes) {
  // One call creates the scratch key and all three levels below it.
  EXPECT_EQ(writer_.createKey(scratchPath_ + "\\shell\\open\\command"), Outcome::done());
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, wideScratch_ + L"\\shell\\open\\command"));

  EXPECT_EQ(writer_.writeString(scratchPath_, "", "URL: test"), Outcome::done());
  EXPECT_EQ(writer_.writeString(scratchPath_, "Empty", ""), Outcome::done());
  EXPECT_EQ(writer_.writeString(scratchPath_, "Wide \xe2\x9c\x93", "\xe6\x97\xa5\xe6\x9c\xac"),
            Outcome::done());
  // The explicit length keeps the embedded NULs; the const char* constructor would stop at the
  // first one.
  EXPECT_EQ(writer_.writeBinary(scratchPath_, "Flags", std::string("\x02\0\xff\0", 4)),
            Outcome::done());

  const auto text = query(HKEY_CURRENT_USER, wideScratch_, L"");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text->bytes, stored(L"URL: test"));
  const auto empty = query(HKEY_CURRENT_USER, wideScratch_, L"Empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, stored(L""));
  // Names and text outside any single-byte code page arrive whole.
  const auto wide = query(HKEY_CURRENT_USER, wideScratch_, L"Wide \u2713");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->bytes, stored(L"\u65e5\u672c"));
  const auto flags = query(HKEY_CURRENT_USER, wideScratch_, L"Flags");
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(flags->bytes, std::string("\x02\0\xff\0", 4));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Win32RegistryTest, ValuesAreNeverWrittenToAKeyThatIsMissing) {
  // Writing a value does not create its key: the missing subkey makes the write fail with a
  // reason, and the key is still absent afterwards.
  const Outcome written = writer_.writeString(scratchPath_ + "\\missing", "", "text");
  EXPECT_EQ(written.kind(), Outcome::Kind::Failed);
  EXPECT_FALSE(written.reason().empty());
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, wideScratch_ + L"\\missing"));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Win32RegistryTest, RootNumbersReachThePredefinedKeysAndOpenedKeysClose) {
  RegKey key = 0;
  // rootKeyHandle turns the root's name into a RegKey number; a status of 0 means success.
  ASSERT_EQ(registry_.createKey(rootKeyHandle("HKEY_CURRENT_USER"), scratch_, key), 0);
  EXPECT_NE(key, 0u);
  EXPECT_EQ(registry_.closeKey(key), 0);
  // Unlike createKey, openKey does not create anything, so a missing subkey comes back as
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(
      registry_.openKey(rootKeyHandle("HKEY_CURRENT_USER"), scratch_ + "\\none", KEY_WRITE, key),
      ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryTest, SchemeRegistrationWritesTheFourKeysAndValuesUnderClassesRoot) {
  Win32SchemeRegistrar scheme(registry_, ui_);
  // A folder outside the code page: the command names it whole.
  EXPECT_EQ(scheme.registerScheme("C:\\Hedgerow \xe6\x97\xa5\xe6\x9c\xac \xe2\x9c\x93", "hedgerow"),
            Outcome::done());

  for (const wchar_t* sub :
       {L"qvdat\\shell", L"qvdat\\shell\\open", L"qvdat\\shell\\open\\command"}) {
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, sub));
  }
  const auto description = query(HKEY_CLASSES_ROOT, L"qvdat", L"");
  ASSERT_TRUE(description);
  EXPECT_EQ(description->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(description->bytes, stored(L"URL: Tarn Hub Address"));
  const auto protocol = query(HKEY_CLASSES_ROOT, L"qvdat", L"URL Protocol");
  ASSERT_TRUE(protocol);
  EXPECT_EQ(protocol->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(protocol->bytes, stored(L""));
  const auto editFlags = query(HKEY_CLASSES_ROOT, L"qvdat", L"EditFlags");
  ASSERT_TRUE(editFlags);
  EXPECT_EQ(editFlags->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(editFlags->bytes, std::string("\x02\0\0\0", 4));
  const auto command = query(HKEY_CLASSES_ROOT, L"qvdat\\shell\\open\\command", L"");
  ASSERT_TRUE(command);
  // The command quotes the folder joined with hedgerow.exe and leaves %1 outside the quotes.
  EXPECT_EQ(command->bytes, stored(L"\"C:\\Hedgerow \u65e5\u672c \u2713\\hedgerow.exe\" %1"));
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qvdat");
}

// The real registry of the Wine prefix. Wine lets anyone write the classes
// root, so the refusal and its per-user fallback are driven through the
// registry in memory instead (win32_scheme_registrar_test.cpp).
struct Win32SchemeRegistrarWorld {
  // Clearing both before and after means each contract test starts without a registration and
  // leaves none behind.
  Win32SchemeRegistrarWorld() { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qvdat"); }
  ~Win32SchemeRegistrarWorld() { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qvdat"); }

  std::unique_ptr<SchemeRegistrar> registrar() {
    return std::make_unique<Win32SchemeRegistrar>(registry, ui);
  }
  std::string programDirectory(const std::string& folder) { return "C:\\Programs\\" + folder; }
  std::string programFile(const std::string& directory, const std::string& name) {
    return directory + "\\" + name + ".exe";
  }
  // The program in the open command the system runs for a link.
  std::optional<std::string> handler() {
    const auto command = query(HKEY_CLASSES_ROOT, L"qvdat\\shell\\open\\command", L"");
    if (!command || command->type != REG_SZ) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(command->bytes.data()),
                      command->bytes.size() / sizeof(wchar_t));
    // Drops the stored terminator so that the suffix check sees the last real character.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    // Text that is not a quoted path followed by %1 is returned whole. Otherwise the opening quote
    // and the four closing characters are cut: the 13-character "C:\a.exe" %1 becomes substr(1,
    // 8), which is C:\a.exe.
    if (!text.starts_with(L"\"") || !text.ends_with(L"\" %1")) return utf8FromWide(text);
    return utf8FromWide(text.substr(1, text.size() - 5));
  }
  // Returns false without touching the registry; refusals are covered by the in-memory registry
  // tests.
  bool breakRegistration() { return false; }

  Win32Registry registry;
  fakes::FakeUi ui;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SchemeRegistrarContract, Win32SchemeRegistrarWorld);

}  // namespace
}  // namespace hedgerow

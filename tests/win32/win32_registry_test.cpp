#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_ui.h"
#include "platform/reg_write.h"
#include "platform/registry_url_scheme.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {
namespace {

struct StoredValue {
  DWORD type = 0;
  std::string bytes;
};

// Reads a value straight from the system registry, past the binding.
std::optional<StoredValue> query(HKEY root, const std::string& subKey, const char* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  StoredValue value;
  DWORD size = 0;
  LONG status = ::RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    status = ::RegQueryValueExA(key, name, nullptr, &value.type,
                                reinterpret_cast<BYTE*>(value.bytes.data()), &size);
  }
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

bool keyExists(HKEY root, const std::string& subKey) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// A key of this test's own under HKEY_CURRENT_USER, deleted afterwards.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str()); }

  const std::string scratch_ = "Software\\HedgerowTest-" + std::to_string(GetCurrentProcessId());
  const std::string scratchPath_ = "HKEY_CURRENT_USER\\" + scratch_;
  Win32Registry registry_;
  fakes::FakeUi ui_;
  RegWrite regWrite_{registry_, ui_};
};

TEST_F(Win32RegistryTest, RegWriteCreatesNestedKeysAndStoresTextAndBytes) {
  regWrite_.CreateRegistryKey(scratchPath_ + "\\shell\\open\\command");
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, scratch_ + "\\shell\\open\\command"));

  regWrite_.WriteStringValue(scratchPath_, "", "URL: test");
  regWrite_.WriteStringValue(scratchPath_, "Empty", "");
  regWrite_.WriteBinaryValue(scratchPath_, "Flags", std::string("\x02\0\xff\0", 4));

  const auto text = query(HKEY_CURRENT_USER, scratch_, "");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, 1u);  // REG_SZ
  EXPECT_EQ(text->bytes, std::string("URL: test\0", 10));
  const auto empty = query(HKEY_CURRENT_USER, scratch_, "Empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, std::string("\0", 1));
  const auto flags = query(HKEY_CURRENT_USER, scratch_, "Flags");
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->type, 3u);  // REG_BINARY
  EXPECT_EQ(flags->bytes, std::string("\x02\0\xff\0", 4));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Win32RegistryTest, ValuesAreNeverWrittenToAKeyThatIsMissing) {
  regWrite_.WriteStringValue(scratchPath_ + "\\missing", "", "text");
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, scratch_ + "\\missing"));
  EXPECT_TRUE(ui_.messages.empty()) << "registry failures stay silent";
}

TEST_F(Win32RegistryTest, RootNumbersReachThePredefinedKeysAndOpenedKeysClose) {
  RegKey key = 0;
  ASSERT_EQ(registry_.RegCreateKeyA(RootKeyHandle("HKEY_CURRENT_USER"), scratch_, key), 0);
  EXPECT_NE(key, 0u);
  EXPECT_EQ(registry_.RegCloseKey(key), 0);
  EXPECT_EQ(registry_.RegOpenKeyExA(RootKeyHandle("HKEY_CURRENT_USER"), scratch_ + "\\none", 0,
                                    KEY_WRITE, key),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryTest, SchemeRegistrationWritesTheFourKeysAndValuesUnderClassesRoot) {
  RegistryUrlScheme scheme(registry_, ui_);
  scheme.registerScheme("C:\\Program Files\\Hedgerow", "hedgerow");

  for (const char* sub : {"qvdat\\shell", "qvdat\\shell\\open", "qvdat\\shell\\open\\command"}) {
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, sub)) << sub;
  }
  const auto description = query(HKEY_CLASSES_ROOT, "qvdat", "");
  ASSERT_TRUE(description);
  EXPECT_EQ(description->type, 1u);
  EXPECT_EQ(description->bytes, std::string("URL: Tarn Hub Address\0", 22));
  const auto protocol = query(HKEY_CLASSES_ROOT, "qvdat", "URL Protocol");
  ASSERT_TRUE(protocol);
  EXPECT_EQ(protocol->type, 1u);
  EXPECT_EQ(protocol->bytes, std::string("\0", 1));
  const auto editFlags = query(HKEY_CLASSES_ROOT, "qvdat", "EditFlags");
  ASSERT_TRUE(editFlags);
  EXPECT_EQ(editFlags->type, 3u);
  EXPECT_EQ(editFlags->bytes, std::string("\x02\0\0\0", 4));
  const auto command = query(HKEY_CLASSES_ROOT, "qvdat\\shell\\open\\command", "");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->bytes, std::string("\"C:\\Program Files\\Hedgerow\\hedgerow.exe\" %1\0", 44));

  // Every start registers again; a moved program takes the entry over.
  scheme.registerScheme("D:\\Tools", "hedgerow");
  EXPECT_EQ(query(HKEY_CLASSES_ROOT, "qvdat\\shell\\open\\command", "")->bytes,
            std::string("\"D:\\Tools\\hedgerow.exe\" %1\0", 27));
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "qvdat");
}

}  // namespace
}  // namespace hedgerow

/*
 * Tests RegistryWriter against MemoryRegistry. splitKeyPath turns "ROOT\sub" paths into a root
 * handle and a sub-key and reports a bad format through the ui's message box. createKey,
 * writeString and writeBinary return an Outcome: Failed for a bad path or a missing key,
 * PrivilegeMissing when the registry answers ERROR_ACCESS_DENIED. The registry's call log fixes
 * the exact order of create, open, set and close, and the open-key map shows every handle was
 * closed.
 */
#include "platform/win32/registry_writer.h"

#include <gtest/gtest.h>

#include "fakes/fake_ui.h"
#include "memory_registry.h"

namespace hedgerow {
namespace {

using fakes::FakeUi;
using Value = MemoryRegistry::Value;

constexpr RegKey kClassesRoot = 0x80000000;
constexpr RegKey kCurrentUser = 0x80000001;

class RegistryWriterTest : public ::testing::Test {
 protected:
  FakeUi ui;
  MemoryRegistry registry;
  RegistryWriter writer{registry, ui};
};

// Only the seven exact upper-case names map to handles. Other case, a trailing space, the bare
// prefix or an empty name all give 0.
TEST(RootKeyHandleTest, SevenNamesExactlyEverythingElseZero) {
  const std::pair<const char*, RegKey> cases[] = {
      {"HKEY_CLASSES_ROOT", 0x80000000},
      {"HKEY_CURRENT_USER", 0x80000001},
      {"HKEY_LOCAL_MACHINE", 0x80000002},
      {"HKEY_USERS", 0x80000003},
      {"HKEY_PERFORMANCE_DATA", 0x80000004},
      {"HKEY_CURRENT_CONFIG", 0x80000005},
      {"HKEY_DYN_DATA", 0x80000006},
      {"HKEY_Classes_Root", 0},
      {"HKEY_CLASSES_ROOT ", 0},
      {"HKEY_", 0},
      {"", 0},
  };
  for (const auto& [name, handle] : cases) EXPECT_EQ(rootKeyHandle(name), handle) << name;
}

TEST_F(RegistryWriterTest, SplitKeyPathCases) {
  struct Case {
    std::string path;
    bool ok;
    RegKey root;
    std::string subKey;
  };
  // The path splits at its first backslash, so a doubled one leaves a sub-key starting with a
  // backslash. A root alone gives an empty sub-key. A name that is not a root still passes, with
  // root 0 and no message. A trailing backslash, a lower-case prefix, a bare "HKEY", an empty path
  // or a prefix further in are format errors.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\qvdat", true, kClassesRoot, "qvdat"},
      {"HKEY_CLASSES_ROOT\\qvdat\\shell\\open\\command", true, kClassesRoot,
       "qvdat\\shell\\open\\command"},
      {"HKEY_CURRENT_USER", true, kCurrentUser, ""},
      {"HKEY_CLASSES_ROOT\\\\qvdat", true, kClassesRoot, "\\qvdat"},
      {"HKEY_Classes_Root\\qvdat", true, 0, "qvdat"},
      {"HKEY_\\x", true, 0, "x"},
      {"HKEY_CLASSES_ROOT\\qvdat\\", false, 0, ""},
      {"hkey_classes_root\\qvdat", false, 0, ""},
      {"HKEY", false, 0, ""},
      {"", false, 0, ""},
      {"SOFTWARE\\HKEY_CLASSES_ROOT", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ui.messages.clear();
    std::string path = c.path;
    // Seeding root with a non-root value makes each successful split prove that it wrote root.
    RegKey root = 0x1234;
    EXPECT_EQ(writer.splitKeyPath(path, root), c.ok);
    if (c.ok) {
      EXPECT_EQ(root, c.root);
      EXPECT_EQ(path, c.subKey);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      // A failed split leaves the path as it was and reports it once, titled "Hedgerow".
      EXPECT_EQ(path, c.path);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Incorrect Format:\n\n" + c.path);
      EXPECT_EQ(ui.messages[0].title, "Hedgerow");
    }
  }
}

TEST_F(RegistryWriterTest, BadPathsNeverReachTheRegistry) {
  struct Case {
    std::string path;
    bool reported;
  };
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\qvdat\\", true},
      {"hkey_classes_root\\qvdat", true},
      {"HKEY_Classes_Root\\qvdat", false},  // passes the prefix test, names no root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ui.messages.clear();
    for (const Outcome& written : {writer.createKey(c.path), writer.writeString(c.path, "", "abc"),
                                   writer.writeBinary(c.path, "EditFlags", "x")}) {
      EXPECT_EQ(written.kind(), Outcome::Kind::Failed);
      EXPECT_NE(written.reason().find(c.path), std::string::npos) << written.reason();
    }
    EXPECT_TRUE(registry.calls.empty());
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(ui.messages.size(), c.reported ? 3u : 0u);
  }
}

TEST_F(RegistryWriterTest, CreateMakesTheMissingKeysAndClosesAtOnce) {
  EXPECT_EQ(writer.createKey("HKEY_CLASSES_ROOT\\qvdat\\shell\\open"), Outcome::done());
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat"));
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat\\shell"));
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat\\shell\\open"));
  // The writer makes one create call and closes the handle straight away; MemoryRegistry adds
  // qvdat and qvdat\shell on the way down.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"create 80000000 qvdat\\shell\\open",
                                                      "close qvdat\\shell\\open"}));
  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistryWriterTest, RootAloneOpensAndWritesTheRootKey) {
  EXPECT_EQ(writer.createKey("HKEY_CURRENT_USER"), Outcome::done());
  EXPECT_EQ(writer.writeString("HKEY_CURRENT_USER", "v", "abc"), Outcome::done());
  // With a root alone, the sub-key in every logged call is empty. A write opens the existing key
  // with access 20006 hex rather than creating it, then sets the value and closes.
  EXPECT_EQ(registry.calls,
            (std::vector<std::string>{"create 80000001 ", "close ", "open 80000001  20006",
                                      "set  v 1", "close "}));
  ASSERT_NE(registry.value(kCurrentUser, "", "v"), nullptr);
  EXPECT_TRUE(registry.openKeys.empty());
}

TEST_F(RegistryWriterTest, WritesStoreTypeAndExactData) {
  struct Case {
    bool binary;
    std::string name, data;
    Value stored;
  };
  // Values must arrive byte for byte: empty data, UTF-8 bytes, embedded NULs and bytes above 0x7F.
  // Strings are stored as REG_SZ and bytes as REG_BINARY.
  const Case cases[] = {
      {false, "", "abc", {REG_SZ, "abc"}},
      {false, "URL Protocol", "", {REG_SZ, ""}},
      {false,
       "",
       "\"C:\\Hedgerow \xe6\x97\xa5\\hedgerow.exe\" %1",
       {REG_SZ, "\"C:\\Hedgerow \xe6\x97\xa5\\hedgerow.exe\" %1"}},
      {true, "EditFlags", std::string("\x02\0\0\0", 4), {REG_BINARY, std::string("\x02\0\0\0", 4)}},
      {true, "high", "\xff\x80", {REG_BINARY, "\xff\x80"}},
  };
  ASSERT_EQ(writer.createKey("HKEY_CLASSES_ROOT\\qvdat"), Outcome::done());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome written = c.binary
                                ? writer.writeBinary("HKEY_CLASSES_ROOT\\qvdat", c.name, c.data)
                                : writer.writeString("HKEY_CLASSES_ROOT\\qvdat", c.name, c.data);
    EXPECT_EQ(written, Outcome::done());
    const Value* stored = registry.value(kClassesRoot, "qvdat", c.name);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, c.stored);
    // Each write logs open, set and close, so the third entry from the end is its open.
    EXPECT_EQ(registry.calls.end()[-3], "open 80000000 qvdat 20006");
  }
  EXPECT_TRUE(registry.openKeys.empty());
}

TEST_F(RegistryWriterTest, RegistryFailuresAreToldAndLeaveNoKeyOpen) {
  // A missing key is not created by a write.
  const Outcome missing = writer.writeString("HKEY_CLASSES_ROOT\\missing", "", "abc");
  EXPECT_EQ(missing.kind(), Outcome::Kind::Failed);
  EXPECT_NE(missing.reason().find("HKEY_CLASSES_ROOT\\missing"), std::string::npos);
  EXPECT_EQ(writer.writeBinary("HKEY_CLASSES_ROOT\\missing", "b", "x").kind(),
            Outcome::Kind::Failed);
  EXPECT_FALSE(registry.hasKey(kClassesRoot, "missing"));

  // A refused store still closes the key.
  ASSERT_EQ(writer.createKey("HKEY_CLASSES_ROOT\\qvdat"), Outcome::done());
  // Each store now answers ERROR_ACCESS_DENIED. The writer turns that into PrivilegeMissing but
  // still closes the key.
  registry.setStatus = ERROR_ACCESS_DENIED;
  EXPECT_EQ(writer.writeString("HKEY_CLASSES_ROOT\\qvdat", "", "abc").kind(),
            Outcome::Kind::PrivilegeMissing);
  EXPECT_EQ(writer.writeBinary("HKEY_CLASSES_ROOT\\qvdat", "b", "x").kind(),
            Outcome::Kind::PrivilegeMissing);
  EXPECT_EQ(registry.calls.back(), "close qvdat");

  // Without the right to write nothing is created, opened or stored.
  registry.setStatus = ERROR_SUCCESS;
  // Creating under this root, or opening it for writing, is refused before any key is made or
  // opened.
  registry.refusedRoots.insert(kClassesRoot);
  EXPECT_EQ(writer.createKey("HKEY_CLASSES_ROOT\\other").kind(), Outcome::Kind::PrivilegeMissing);
  EXPECT_EQ(writer.writeString("HKEY_CLASSES_ROOT\\qvdat", "", "abc").kind(),
            Outcome::Kind::PrivilegeMissing);
  EXPECT_FALSE(registry.hasKey(kClassesRoot, "other"));
  EXPECT_EQ(registry.value(kClassesRoot, "qvdat", ""), nullptr);

  EXPECT_TRUE(registry.openKeys.empty());
  // Registry failures only come back as Outcomes; the message box is kept for format errors.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistryWriterTest, DoubleBackslashIsPassedOnUnchanged) {
  EXPECT_EQ(writer.createKey("HKEY_CLASSES_ROOT\\\\qvdat").kind(), Outcome::Kind::Failed);
  // The sub-key goes to the registry as split, leading backslash included. MemoryRegistry refuses
  // it with ERROR_BAD_PATHNAME, so no key opens and no close is logged.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"create 80000000 \\qvdat"}));
  EXPECT_TRUE(registry.openKeys.empty());
}

}  // namespace
}  // namespace hedgerow

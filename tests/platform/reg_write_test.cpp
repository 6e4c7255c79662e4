/*
 * Tests RegWrite over a fake registry that logs every create, open, set and close as a line of
 * text, and a fake UI that records message boxes. SplitKeyPath turns a full path into a root
 * handle and a sub key, and reports a bad format in a box. The create and write calls split first
 * and reach the registry only when that succeeds with a nonzero root.
 */
#include "platform/reg_write.h"

#include <gtest/gtest.h>

#include "fakes/fake_registry.h"
#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeRegistry;
using fakes::FakeUi;
using Value = FakeRegistry::Value;

// Handles of the two predefined roots the tests use; the fake's log prints them in hex, as in
// "create 80000000 ...".
constexpr RegKey kClassesRoot = 0x80000000;
constexpr RegKey kCurrentUser = 0x80000001;

class RegWriteTest : public ::testing::Test {
 protected:
  FakeUi ui;
  FakeRegistry registry;
  RegWrite reg{registry, ui};
};

// Only the seven exact, case-sensitive root names map to a handle; a different case, a trailing
// space, a bare prefix or an empty string give 0.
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
  for (const auto& [name, handle] : cases) EXPECT_EQ(RootKeyHandle(name), handle) << name;
}

TEST_F(RegWriteTest, SplitKeyPathCases) {
  struct Case {
    std::string path;
    bool ok;
    RegKey root;
    std::string subKey;
  };
  // The path splits at its first backslash, so a doubled one leaves a backslash in the sub key,
  // and an unknown HKEY_ name still splits, with root 0. A trailing backslash, lower case, a
  // missing leading HKEY_ or an empty path fail.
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
    // Seeded with a value no case expects, so a successful split must overwrite it.
    RegKey root = 0x1234;
    EXPECT_EQ(reg.SplitKeyPath(path, root), c.ok);
    if (c.ok) {
      EXPECT_EQ(root, c.root);
      EXPECT_EQ(path, c.subKey);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      // A failed split leaves the path as it was and shows one box with the whole path in its
      // text.
      EXPECT_EQ(path, c.path);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Incorrect Format:\n\n" + c.path);
      EXPECT_EQ(ui.messages[0].title, "Hedgerow");
    }
  }
}

TEST_F(RegWriteTest, BadPathsNeverReachTheRegistry) {
  struct Case {
    std::string path;
    bool reported;
  };
  // The first two fail the split and are reported; the third splits but yields root 0, so every
  // write stops silently before the registry.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\qvdat\\", true},
      {"hkey_classes_root\\qvdat", true},
      {"HKEY_Classes_Root\\qvdat", false},  // passes the prefix test, names no root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ui.messages.clear();
    reg.CreateRegistryKey(c.path);
    reg.WriteStringValue(c.path, "", "abc");
    reg.WriteBinaryValue(c.path, "EditFlags", "x");
    EXPECT_TRUE(registry.calls.empty());
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(ui.messages.size(), c.reported ? 3u : 0u);
  }
}

TEST_F(RegWriteTest, CreateMakesTheMissingKeysAndClosesAtOnce) {
  reg.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat\\shell\\open");
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat"));
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat\\shell"));
  EXPECT_TRUE(registry.hasKey(kClassesRoot, "qvdat\\shell\\open"));
  // One create call with the full sub key makes every missing parent key, and the key is closed
  // straight after.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"create 80000000 qvdat\\shell\\open",
                                                      "close qvdat\\shell\\open"}));
  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegWriteTest, RootAloneOpensAndWritesTheRootKey) {
  reg.CreateRegistryKey("HKEY_CURRENT_USER");
  reg.WriteStringValue("HKEY_CURRENT_USER", "v", "abc");
  // An empty sub key goes to the registry as it is, so the root itself is created, opened and
  // written; hence the empty names in the log.
  EXPECT_EQ(registry.calls,
            (std::vector<std::string>{"create 80000001 ", "close ", "open 80000001  0 20006",
                                      "set  v 1 4", "close "}));
  ASSERT_NE(registry.value(kCurrentUser, "", "v"), nullptr);
  EXPECT_TRUE(registry.openKeys.empty());
}

TEST_F(RegWriteTest, WritesStoreTypeAndExactBytes) {
  struct Case {
    bool binary;
    std::string name, text;
    Value stored;
  };
  const Case cases[] = {
      {false, "", "abc", {REG_SZ, std::string("abc\0", 4)}},
      {false, "URL Protocol", "", {REG_SZ, std::string("\0", 1)}},
      {true, "EditFlags", std::string("\x02\0\0\0", 4), {REG_BINARY, std::string("\x02\0\0\0", 4)}},
      {true, "high", "\xff\x80", {REG_BINARY, "\xff\x80"}},
  };
  reg.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.binary) {
      reg.WriteBinaryValue("HKEY_CLASSES_ROOT\\qvdat", c.name, c.text);
    } else {
      reg.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat", c.name, c.text);
    }
    const Value* stored = registry.value(kClassesRoot, "qvdat", c.name);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, c.stored);
    // Each write ends the log with open, set, close: end()[-2] is the set, carrying the value's
    // type and byte count, and end()[-3] is the open.
    EXPECT_EQ(registry.calls.end()[-2], "set qvdat " + c.name + " " +
                                            std::to_string(c.stored.type) + " " +
                                            std::to_string(c.stored.bytes.size()));
    EXPECT_EQ(registry.calls.end()[-3], "open 80000000 qvdat 0 20006");
  }
  EXPECT_TRUE(registry.openKeys.empty());
}

TEST_F(RegWriteTest, RegistryFailuresAreSilentAndLeaveNoKeyOpen) {
  // A missing key is not created by a write.
  reg.WriteStringValue("HKEY_CLASSES_ROOT\\missing", "", "abc");
  reg.WriteBinaryValue("HKEY_CLASSES_ROOT\\missing", "b", "x");
  EXPECT_FALSE(registry.hasKey(kClassesRoot, "missing"));

  // A refused store still closes the key.
  reg.CreateRegistryKey("HKEY_CLASSES_ROOT\\qvdat");
  // From here every set fails, yet the close still follows it, as the last log line shows.
  registry.failSetValue = true;
  reg.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat", "", "abc");
  reg.WriteBinaryValue("HKEY_CLASSES_ROOT\\qvdat", "b", "x");
  EXPECT_EQ(registry.calls.back(), "close qvdat");

  // Without the right to write nothing is created, opened or stored.
  registry.refuseWrites = true;
  reg.CreateRegistryKey("HKEY_CLASSES_ROOT\\other");
  reg.WriteStringValue("HKEY_CLASSES_ROOT\\qvdat", "", "abc");
  EXPECT_FALSE(registry.hasKey(kClassesRoot, "other"));
  EXPECT_EQ(registry.value(kClassesRoot, "qvdat", ""), nullptr);

  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegWriteTest, DoubleBackslashIsPassedOnUnchanged) {
  reg.CreateRegistryKey("HKEY_CLASSES_ROOT\\\\qvdat");
  // The log holds only the create, with no close, and still no key is left open.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"create 80000000 \\qvdat"}));
  EXPECT_TRUE(registry.openKeys.empty());
}

}  // namespace
}  // namespace hedgerow

/*
 * Drives Win32SchemeRegistrar against MemoryRegistry, which logs each call, keeps keys and values
 * in a map, and can refuse roots or fail value writes. Tests compare the exact call log and the
 * resulting map against what schemeKeys builds. They also check that every opened key was closed
 * and that the UI shows no message. Registration moves to HKEY_CURRENT_USER\Software\Classes only
 * when HKEY_CLASSES_ROOT is refused; other failures come back as an Outcome that names the key.
 */
#include "platform/win32/win32_scheme_registrar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_ui.h"
#include "memory_registry.h"

namespace hedgerow {
namespace {

using Value = MemoryRegistry::Value;
using Values = std::map<std::string, Value>;

// These are the RegKey numbers the registrar uses for the two roots; the call log prints them in
// hex, as in "create 80000000 qvdat".
constexpr RegKey kClassesRoot = 0x80000000;
constexpr RegKey kCurrentUser = 0x80000001;

// The four keys and four values under classes ("" or "Software\Classes\").
std::map<MemoryRegistry::KeyName, Values> schemeKeys(RegKey root, const std::string& classes,
                                                     const std::string& command) {
  // The root itself also appears in the expected map, as a key with an empty name and no values.
  std::map<MemoryRegistry::KeyName, Values> keys = {
      {{root, ""}, {}},
      {{root, classes + "qvdat"},
       {{"", {REG_SZ, "URL: Tarn Hub Address"}},
        {"URL Protocol", {REG_SZ, ""}},
        {"EditFlags", {REG_BINARY, std::string("\x02\0\0\0", 4)}}}},
      {{root, classes + "qvdat\\shell"}, {}},
      {{root, classes + "qvdat\\shell\\open"}, {}},
      {{root, classes + "qvdat\\shell\\open\\command"}, {{"", {REG_SZ, command}}}},
  };
  // The keys above the classes key come into being on the way down.
  if (!classes.empty()) {
    // operator[] adds each parent of the classes key, with no values.
    keys[{root, "Software"}];
    keys[{root, "Software\\Classes"}];
  }
  return keys;
}

class Win32SchemeRegistrarTest : public ::testing::Test {
 protected:
  fakes::FakeUi ui;
  MemoryRegistry registry;
  Win32SchemeRegistrar registrar{registry, ui};
};

TEST(OpenCommandTest, QuotesThePathAndLeavesPercentOneBare) {
  EXPECT_EQ(openCommand("C:\\Tools", "guard"), "\"C:\\Tools\\guard.exe\" %1");
  EXPECT_EQ(openCommand("C:\\Program Files\\Hedgerow", "hedgerow"),
            "\"C:\\Program Files\\Hedgerow\\hedgerow.exe\" %1");
}

TEST_F(Win32SchemeRegistrarTest, EightCallsInOrderLeaveFourKeysAndFourValues) {
  EXPECT_EQ(registrar.registerScheme("C:\\Tools", "guard"), Outcome::done());
  // Each of the four keys is created and closed at once, then each of the four values gets its own
  // open, set and close: 20 entries in all.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{
                                "create 80000000 qvdat",
                                "close qvdat",
                                "create 80000000 qvdat\\shell",
                                "close qvdat\\shell",
                                "create 80000000 qvdat\\shell\\open",
                                "close qvdat\\shell\\open",
                                "create 80000000 qvdat\\shell\\open\\command",
                                "close qvdat\\shell\\open\\command",
                                "open 80000000 qvdat 20006",
                                "set qvdat  1",
                                "close qvdat",
                                "open 80000000 qvdat 20006",
                                "set qvdat URL Protocol 1",
                                "close qvdat",
                                "open 80000000 qvdat 20006",
                                "set qvdat EditFlags 3",
                                "close qvdat",
                                "open 80000000 qvdat\\shell\\open\\command 20006",
                                "set qvdat\\shell\\open\\command  1",
                                "close qvdat\\shell\\open\\command",
                            }));
  const auto expected = schemeKeys(kClassesRoot, "", "\"C:\\Tools\\guard.exe\" %1");
  EXPECT_EQ(registry.keys, expected);
  // An empty openKeys means every open and create was matched by a close.
  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());

  // Every start writes the same again over what is there.
  registry.calls.clear();
  EXPECT_EQ(registrar.registerScheme("C:\\Tools", "guard"), Outcome::done());
  // A second run repeats the same 20 calls and leaves the map unchanged, so an existing
  // registration is not an error.
  EXPECT_EQ(registry.calls.size(), 20u);
  EXPECT_EQ(registry.keys, expected);
}

// Writing under HKEY_CLASSES_ROOT needs elevation; an ordinary user's start
// registers for that user alone.
TEST_F(Win32SchemeRegistrarTest, RefusedClassesRootFallsBackToTheUsersClasses) {
  registry.refusedRoots.insert(kClassesRoot);
  EXPECT_EQ(registrar.registerScheme("C:\\Users\\me\\Hedgerow", "hedgerow"), Outcome::done());
  EXPECT_EQ(registry.keys, schemeKeys(kCurrentUser, "Software\\Classes\\",
                                      "\"C:\\Users\\me\\Hedgerow\\hedgerow.exe\" %1"));
  // The refused create on the classes root is the first call, and the very next one already
  // targets the user's Software\Classes.
  EXPECT_EQ(registry.calls.front(), "create 80000000 qvdat");
  EXPECT_EQ(registry.calls[1], "create 80000001 Software\\Classes\\qvdat");
  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Win32SchemeRegistrarTest, FailuresAreAnsweredNotShown) {
  struct Case {
    const char* name;
    std::set<RegKey> refused;
    long setStatus;
    Outcome::Kind kind;
    const char* where;  // the key the reason names
  };
  const Case cases[] = {
      {"refused everywhere",
       {kClassesRoot, kCurrentUser},
       ERROR_SUCCESS,
       Outcome::Kind::PrivilegeMissing,
       "HKEY_CURRENT_USER\\Software\\Classes\\qvdat"},
      // Anything but a refusal is no reason to register elsewhere.
      {"store fails", {}, ERROR_OUTOFMEMORY, Outcome::Kind::Failed, "HKEY_CLASSES_ROOT\\qvdat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry registry;
    registry.refusedRoots = c.refused;
    registry.setStatus = c.setStatus;
    // A fresh registry for each case keeps one case's refusals and status out of the next; the
    // shared ui lets the final check cover every case.
    const Outcome registered = Win32SchemeRegistrar(registry, ui).registerScheme("C:\\T", "h");
    EXPECT_EQ(registered.kind(), c.kind);
    // rfind at position 0 is a prefix test: the reason must start with the full key path and ": ",
    // as in "HKEY_CLASSES_ROOT\qvdat: ...".
    EXPECT_EQ(registered.reason().rfind(std::string(c.where) + ": ", 0), 0u) << registered.reason();
    // Neither case leaves a per-user key: in one the user's root is refused too, and the other
    // never falls back.
    EXPECT_FALSE(registry.hasKey(kCurrentUser, "Software\\Classes\\qvdat"));
    EXPECT_TRUE(registry.openKeys.empty());
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace hedgerow

/*
 * Tests openCommand, which builds the shell command for an executable from its folder and name,
 * and RegistryUrlScheme::registerScheme, which writes the qvdat scheme's keys and values through a
 * fake registry. The full call log and the final key map are compared. A second registration must
 * repeat the same writes, and a refusing registry must leave nothing and show nothing.
 */
#include "platform/registry_url_scheme.h"

#include <gtest/gtest.h>

#include "fakes/fake_registry.h"
#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeRegistry;
using Value = FakeRegistry::Value;

constexpr RegKey kClassesRoot = 0x80000000;

TEST(RegistryUrlSchemeTest, OpenCommandQuotesThePathAndLeavesPercentOneBare) {
  // The folder and name are joined with a backslash and .exe. The whole path is quoted so spaces
  // survive, and %1 follows it unquoted.
  EXPECT_EQ(openCommand("C:\\Tools", "guard"), "\"C:\\Tools\\guard.exe\" %1");
  EXPECT_EQ(openCommand("C:\\Program Files\\Hedgerow", "hedgerow"),
            "\"C:\\Program Files\\Hedgerow\\hedgerow.exe\" %1");
}

TEST(RegistryUrlSchemeTest, EightCallsInOrderLeaveFourKeysAndFourValues) {
  fakes::FakeUi ui;
  FakeRegistry registry;
  RegistryUrlScheme scheme(registry, ui);
  scheme.registerScheme("C:\\Tools", "guard");

  // Four creates, each closed at once, then four writes that each open, set and close. The set
  // sizes include the terminating zero: 22 for the description and 24 for the command.
  EXPECT_EQ(registry.calls, (std::vector<std::string>{
                                "create 80000000 qvdat",
                                "close qvdat",
                                "create 80000000 qvdat\\shell",
                                "close qvdat\\shell",
                                "create 80000000 qvdat\\shell\\open",
                                "close qvdat\\shell\\open",
                                "create 80000000 qvdat\\shell\\open\\command",
                                "close qvdat\\shell\\open\\command",
                                "open 80000000 qvdat 0 20006",
                                "set qvdat  1 22",
                                "close qvdat",
                                "open 80000000 qvdat 0 20006",
                                "set qvdat URL Protocol 1 1",
                                "close qvdat",
                                "open 80000000 qvdat 0 20006",
                                "set qvdat EditFlags 3 4",
                                "close qvdat",
                                "open 80000000 qvdat\\shell\\open\\command 0 20006",
                                "set qvdat\\shell\\open\\command  1 24",
                                "close qvdat\\shell\\open\\command",
                            }));

  using Values = std::map<std::string, Value>;
  const std::map<FakeRegistry::KeyName, Values> expected = {
      {{kClassesRoot, ""}, {}},
      {{kClassesRoot, "qvdat"},
       {{"", {REG_SZ, std::string("URL: Tarn Hub Address\0", 22)}},
        {"URL Protocol", {REG_SZ, std::string("\0", 1)}},
        {"EditFlags", {REG_BINARY, std::string("\x02\0\0\0", 4)}}}},
      {{kClassesRoot, "qvdat\\shell"}, {}},
      {{kClassesRoot, "qvdat\\shell\\open"}, {}},
      {{kClassesRoot, "qvdat\\shell\\open\\command"},
       {{"", {REG_SZ, std::string("\"C:\\Tools\\guard.exe\" %1\0", 24)}}}},
  };
  EXPECT_EQ(registry.keys, expected);
  EXPECT_TRUE(registry.openKeys.empty());
  EXPECT_TRUE(ui.messages.empty());

  // Every start writes the same again over what is there.
  registry.calls.clear();
  scheme.registerScheme("C:\\Tools", "guard");
  // A repeat gives the same 20 log lines and leaves the map unchanged: existing keys and values
  // are written over, not duplicated.
  EXPECT_EQ(registry.calls.size(), 20u);
  EXPECT_EQ(registry.keys, expected);
}

TEST(RegistryUrlSchemeTest, RefusedRegistryIsSilent) {
  fakes::FakeUi ui;
  FakeRegistry registry;
  registry.refuseWrites = true;
  RegistryUrlScheme(registry, ui).registerScheme("C:\\Tools", "guard");
  EXPECT_TRUE(registry.keys.empty());
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace hedgerow

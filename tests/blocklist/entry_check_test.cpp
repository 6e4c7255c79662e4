/*
 * Checks the two entry validators. parseStrictAddress accepts only a plain dotted IPv4 address and
 * yields its number. newEntryProblem returns an empty string for an entry that may be added, or a
 * message naming what is wrong. Each table is run in a loop, and the input is streamed into any
 * failure message so that a broken case names itself.
 */
#include "blocklist/entry_check.h"

#include <gtest/gtest.h>

#include <string>

namespace hedgerow {
namespace {

TEST(StrictAddressTest, TakesExactlyFourDecimalPartsFrom0To255) {
  struct Case {
    const char* text;
    std::optional<IpNumber> number;
  } cases[] = {
      {"0.0.0.0", 0},
      {"255.255.255.255", 4294967295.0},
      {" 127.0.0.1\t", 2130706433},
      {"010.0.0.1", 167772161},  // decimal, whatever the leading zero
      {"300.0.0.1", std::nullopt},
      {"127.0.0.1.5", std::nullopt},
      {"1e2.0.0.1", std::nullopt},
      {"127.0.7.0/24", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1..2.3", std::nullopt},
      {"1.2.3.4.", std::nullopt},
      {"0001.2.3.4", std::nullopt},
      {"1. 2.3.4", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseStrictAddress(c.text), c.number) << c.text;
  }
}

TEST(NewEntryProblemTest, NamesWhatIsWrongAndAcceptsValidEntries) {
  struct Case {
    const char* entry;
    const char* problem;  // "" when the entry may be added
  } cases[] = {
      {"Evil Corporation:1.2.3.0-1.2.3.255", ""},
      {"Evil Corporation:1.2.3.4", ""},
      {"1.2.3.4", ""},
      {"1.2.3.4-1.2.3.4", ""},
      {"X:300.0.0.1-127.0.0.9", "'300.0.0.1' is not an IPv4 address"},
      {"X:127.0.0.1-127.0.0.300", "'127.0.0.300' is not an IPv4 address"},
      {"X:127.0.0.9-127.0.0.1", "The range 127.0.0.9 - 127.0.0.1 starts above its end."},
      {"X:1.2.3.4-1.2.3.5-1.2.3.6", "'1.2.3.5-1.2.3.6' is not an IPv4 address"},
      {"X:1.2.3.4:junk", "'1.2.3.4:junk' is not an IPv4 address"},
      {"X:", "The entry names no address."},
  };
  for (const Case& c : cases) {
    const std::string problem = newEntryProblem(c.entry);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.entry;
    } else {
      // Only a substring is required, so a message may carry more wording around the quoted part.
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.entry << ": " << problem;
    }
  }
}

// A 100000-digit address must not be echoed whole: the message stays under 200 bytes and marks the
// cut with "...".
TEST(NewEntryProblemTest, QuotesOnlyAShortPrefixOfAHugeAddress) {
  const std::string huge(100000, '9');
  const std::string problem = newEntryProblem("X:" + huge);
  EXPECT_LT(problem.size(), 200u);
  EXPECT_NE(problem.find("..."), std::string::npos);
}

}  // namespace
}  // namespace hedgerow

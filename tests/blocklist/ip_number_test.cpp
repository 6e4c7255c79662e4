#include "blocklist/ip_number.h"

#include <gtest/gtest.h>

namespace hedgerow {
namespace {

TEST(parseIpNumber, ConvertsDottedText) {
  struct Case {
    const char* text;
    double number;
  } cases[] = {
      {"1.2.3.4", 16909060},
      {"0.0.0.0", 0},
      {"255.255.255.255", 4294967295.0},
      {"10.0.0.1", 167772161},
      {"192.168.0.1", 3232235521.0},
      {"128.0.0.0", 2147483648.0},  // no sign wrap
      {"127.255.255.255", 2147483647},
      {"1.2.3.4.5", 16909060},  // fifth piece ignored
      {" 1.2.3.4 ", 16909060},
      {"1 . 2 . 3 . 4", 16909060},
      {"1.2.3.300", 16909356},  // octets not range-checked
      {"256.0.0.0", 4294967296.0},
      {"010.000.000.001", 167772161},  // leading zeros are decimal
      {"-1.0.0.0", -16777216},
      {"+1.2.3.4", 16909060},
      {"1.2.3.4.x", 16909060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto number = parseIpNumber(c.text);
    // ASSERT ends the test on a failed parse, so the dereference below never reads an empty
    // optional.
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, c.number);
  }
}

// Too few parts, an empty part, junk after the fourth number, and non-finite parts or sums all
// give no value.
TEST(parseIpNumber, FailsOnTextThatIsNotAnAddress) {
  for (const char* text : {"1.2.3", "1..3.4", "a.b.c.d", "", "1.2.3.", "1.2.3.4x", "1.2.3.-",
                           "1.2.3.inf", "1.2.3.nan", "....",
                           // The sum overflows to infinity, or to NaN.
                           "1e308.0.0.0", "-1e308.0.0.0", "1e308.-1e308.0.0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseIpNumber(text).has_value());
  }
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {" 1 ", 1},       {"90%", 90},  {"", 0},   {"abc", 0},  {"\t-7", -7}, {"12.5%", 12.5},
      {"1e2x", 100},    {"9 0%", 90}, {"+3", 3}, {".5", 0.5}, {"2\n", 2},   {"%90", 0},
      {"4054\r", 4054}, {"-", 0},     {"1e", 1}, {"inf", 0},
  };
  // Blanks are skipped even between digits ("9 0%" gives 90), a dangling exponent is dropped ("1e"
  // gives 1), and text with no leading number, "inf" included, gives 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leadingNumber(c.text), c.value);
  }
}

}  // namespace
}  // namespace hedgerow

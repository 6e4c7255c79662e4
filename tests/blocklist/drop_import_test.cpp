#include "blocklist/drop_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hedgerow {
namespace {

using namespace std::string_literals;

std::vector<std::string> allFields(std::string_view bytes) {
  FieldReader reader(bytes);
  std::vector<std::string> fields;
  while (auto field = reader.next()) fields.emplace_back(*field);
  return fields;
}

TEST(FieldReader, SplitsAtCommasAndLineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a", {"a"}},
      {"a,b\r\nc\r\n", {"a", "b", "c"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two line ends
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a,,b,", {"a", "", "b"}},
      {"  a ,\t b  \r\n", {"a ", "b  "}},  // blanks before a field only
      {"\"Evil, Inc:1.2.3.4\",x", {"Evil, Inc:1.2.3.4", "x"}},
      {"  \"q\"  \r\nnext", {"q", "next"}},
      {"\"q\"junk,next", {"q", "next"}},
      {"\"two\r\nlines\"", {"two\r\nlines"}},
      {"\"\",a", {"", "a"}},
      {"a\"b\",c", {"a\"b\"", "c"}},  // a quote inside a field is ordinary
      {"a\0b,c"s, {"a\0b"s, "c"}},
      // An unterminated quote is a failed read: the fields before it stand.
      {"a,\"open, never closed\r\nb", {"a"}},
      {"\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(allFields(c.bytes), c.fields);
  }
}

TEST(FieldReader, AMillionCommasAreAMillionEmptyFields) {
  const std::string line(1'000'000, ',');
  FieldReader reader(line);
  int fields = 0;
  while (auto field = reader.next()) {
    ASSERT_TRUE(field->empty());
    ++fields;
  }
  EXPECT_EQ(fields, 1'000'000);
}

TEST(BlockListExtension, IsTheLastFourCharactersInAnyCase) {
  for (const char* path : {"list.p2p", "LIST.P2P", "/tmp/a b/ranges.P2p", ".p2p"}) {
    EXPECT_TRUE(hasBlockListExtension(path)) << path;
  }
  for (const char* path : {"list.txt", "p2p", "", "list.p2p ", "list.p2p.txt", "listp2p"}) {
    EXPECT_FALSE(hasBlockListExtension(path)) << path;
  }
}

TEST(CheckNumber, ReadsThePlainDecimalNumberAtTheStart) {
  struct Case {
    const char* field;
    double value;
  } cases[] = {
      {"4054", 4054},
      {"40 54", 4054},
      {"+4054", 4054},
      {"-904", -904},
      {"12.5x", 12.5},
      {"4054abc", 4054},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".5", 0.5},
      {"4.054e3", 4.054},  // no exponent in a check number
      {"1.2.3.4", 1.2},
      {"Evil Corporation:1.2.3.4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(checkNumberValue(c.field), c.value);
  }
}

TEST(CheckNumber, IsFourThousandNinetySixMinusTheFileSize) {
  struct Case {
    const char* field;
    std::uint64_t size;
    bool matches;
  } cases[] = {
      {"4054", 42, true},  // the two-line sample with its final line end
      {"4055", 42, false},
      {"4056", 40, true},  // the same without the final line end
      {"4054.0", 42, true},
      {"0", 4096, true},
      {"abc", 4096, true},  // no number reads as 0
      {"abc", 4095, false},
      {"-904", 5000, true},  // larger files carry a negative number
      {"-52424704", 52428800, true},
      {"904", 5000, false},
      {"0", std::uint64_t{1} << 40, false},  // beyond 32 bits: nothing matches
      {"0", ~std::uint64_t{0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " / " + std::to_string(c.size));
    EXPECT_EQ(checkNumberMatches(c.field, c.size), c.matches);
  }
}

}  // namespace
}  // namespace hedgerow

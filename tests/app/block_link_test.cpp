/*
 * Tests the block link path. blockLinkFromCommandLine takes the link body out of a command line,
 * entryTextFromLink turns that body into entry text, and blockLinkMessage words the outcome of
 * adding it. roundTrip chains exported link text back through both, so a name survives export
 * unchanged.
 */
#include "app/block_link.h"

#include <gtest/gtest.h>

#include "blocklist/html_export.h"

namespace hedgerow {
namespace {

TEST(BlockLinkTest, RecognisedOnTheCommandLine) {
  struct Case {
    const char* commandLine;
    const char* link;  // "" = not a block link
  };
  const Case cases[] = {
      {"qvdat://Evil Corporation@1.2.3.0:1.2.3.255/", "Evil Corporation@1.2.3.0:1.2.3.255/"},
      {"QVDAT://Home@10.0.0.1", "Home@10.0.0.1"},
      {"QvDaT://MiXeD@1.2.3.4", "MiXeD@1.2.3.4"},
      {"qvdat:Evil%20Corporation@1.2.3.0:1.2.3.255", "Evil%20Corporation@1.2.3.0:1.2.3.255"},
      {"QVDAT:Home@10.0.0.1", "Home@10.0.0.1"},
      {"qvdat:///", "/"},
      {"qvdat://", ""},
      {"qvdat:", ""},
      {"qvdat:/x", ""},
      {"qvdat:/", ""},
      {"C:\\list.txt", ""},
      {"/home/me/list.P2P", ""},
      {"qvda", ""},
      {"", ""},
      {" qvdat:x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blockLinkFromCommandLine(c.commandLine), c.link) << c.commandLine;
  }
}

TEST(BlockLinkTest, LinkBodyToEntryText) {
  struct Case {
    const char* link;
    const char* entry;
  };
  // An unescaped ":" becomes "-" and an unescaped "@" becomes ":". Percent escapes are decoded
  // afterwards, so escaped ones stay literal, and malformed ones such as "%zz", "%4" or a trailing
  // "%" stay as written. For example, "100%25%20sure" becomes "100% sure".
  const Case cases[] = {
      {"Evil Corporation@1.2.3.0:1.2.3.255/", "Evil Corporation:1.2.3.0-1.2.3.255"},
      {"Evil Corporation@1.2.3.0:1.2.3.255", "Evil Corporation:1.2.3.0-1.2.3.255"},
      {"Home@10.0.0.1", "Home:10.0.0.1"},
      {"Acme:West@1.2.3.4", "Acme-West:1.2.3.4"},
      {"1.2.3.4", "1.2.3.4"},
      {"a@b@1.2.3.4", "a:b:1.2.3.4"},
      {"/", ""},
      {"x//", "x/"},  // only one trailing "/" goes
      {"Evil%20Corporation@1.2.3.0:1.2.3.255", "Evil Corporation:1.2.3.0-1.2.3.255"},
      {"100%25%20sure@1.2.3.4", "100% sure:1.2.3.4"},
      {"caf%e9@1.2.3.4", "caf\xe9:1.2.3.4"},
      {"a%40b@1.2.3.4", "a@b:1.2.3.4"},  // an escaped "@" stays in the name
      {"a%3Ab@1.2.3.4", "a:b:1.2.3.4"},
      {"%2Fnet@1.2.3.4", "/net:1.2.3.4"},
      {"bad%zz%4@1.2.3.4%", "bad%zz%4:1.2.3.4%"},
      {"%", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(entryTextFromLink(c.link), c.entry) << c.link;
}

TEST(BlockLinkTest, MessageTellsWhatHappened) {
  EXPECT_EQ(blockLinkMessage("Home:10.0.0.1", AddResult::Stored),
            "Added 'Home:10.0.0.1' to blocklist.\r\n\r\n"
            "Changes will only be effective once Hedgerow has been restarted.");
  struct Case {
    AddResult result;
    const char* why;
  };
  // Each refusal only has to show its reason somewhere after the fixed opening.
  const Case cases[] = {
      {AddResult::Duplicate, "already in the list"},
      {AddResult::NotAnAddress, "not a valid address or range"},
      {AddResult::ListFull, "the list is full"},
      {AddResult::RefusedText, "line break"},
  };
  for (const auto& c : cases) {
    const std::string text = blockLinkMessage("Home:10.0.0.1", c.result);
    EXPECT_TRUE(text.starts_with("Did not add 'Home:10.0.0.1' to blocklist")) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
  }
}

// What the page's link gives back once the system starts us with it.
std::string roundTrip(const std::string& entry) {
  // The one-colon, upper-case prefix is also a form the command line accepts.
  return entryTextFromLink(blockLinkFromCommandLine("QVDAT:" + blockLinkText(entry)));
}

TEST(BlockLinkTest, ExportedEntriesComeBackExactly) {
  // The names include hyphens, percent signs that look like escapes, quotes, markup characters,
  // blanks, slashes, a tab, a high byte, the scheme itself and the empty name. Each is paired with
  // one address and with one range.
  const char* names[] = {
      "Evil Corporation", "Acme-West", "-",        "--a--",      "100%", "%41",  "%zz", "%",
      "say \"hi\"",       "it's",      "a&b<c>d",  "  blanks  ", "/",    "//x/", "x/",  "tab\tname",
      "caf\xe9",          "#frag?q=1", "\\back\\", "qvdat://",   ""};
  const char* addresses[] = {"1.2.3.4", "1.2.3.0-1.2.3.255"};
  for (const char* name : names) {
    for (const char* address : addresses) {
      const std::string entry = std::string(name) + ":" + address;
      EXPECT_EQ(roundTrip(entry), entry);
    }
  }
  EXPECT_EQ(roundTrip("1.2.3.4"), "1.2.3.4");
  EXPECT_EQ(roundTrip("10.0.0.0-10.255.255.255"), "10.0.0.0-10.255.255.255");
  // A name with "@" cannot travel: its "@" reads as the name separator.
  EXPECT_EQ(roundTrip("a@b:1.2.3.4"), "a:b:1.2.3.4");
}

}  // namespace
}  // namespace hedgerow

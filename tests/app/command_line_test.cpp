/*
 * Tests that commandLineRequest asks for usage or version text only when the command line, blanks
 * aside, is exactly one recognised switch in its exact case. Also checks that the usage text
 * starts with its fixed line and names the given program directory and the files kept there.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace hedgerow {
namespace {

TEST(CommandLineTest, OnlyAWholeHelpOrVersionArgumentAsksForText) {
  struct Case {
    const char* commandLine;
    CommandLineRequest request;
  } cases[] = {
      {"--help", CommandLineRequest::ShowUsage},
      {" -h ", CommandLineRequest::ShowUsage},
      {"/?", CommandLineRequest::ShowUsage},
      {"--version", CommandLineRequest::ShowVersion},
      {"", CommandLineRequest::Start},
      {"qvdat:X@127.0.0.1", CommandLineRequest::Start},
      {"--help qvdat:X@127.0.0.1", CommandLineRequest::Start},
      {"qvdat://--help", CommandLineRequest::Start},
      {"--HELP", CommandLineRequest::Start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandLineRequest(c.commandLine), c.request) << c.commandLine;
  }
}

TEST(CommandLineTest, UsageNamesTheLinkArgumentAndWhereTheFilesLive) {
  const std::string usage = usageText("hedgerow", "/opt/hedgerow");
  // rfind from position 0 can only match at the start, so this is a prefix check.
  EXPECT_EQ(usage.rfind("Usage: hedgerow [qvdat:LINK]\n", 0), 0u);
  EXPECT_NE(usage.find("/opt/hedgerow"), std::string::npos);
  EXPECT_NE(usage.find("Guarding.P2P"), std::string::npos);
  EXPECT_NE(usage.find("ZI2Config.p2p"), std::string::npos);
  EXPECT_EQ(versionText(), "Hedgerow 1.95\n");
}

}  // namespace
}  // namespace hedgerow

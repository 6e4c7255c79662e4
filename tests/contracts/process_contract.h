// What every Process does, whichever system is behind it. A binding's test
// instantiates the suite with a World of its own:
//
//   struct World {
//     // The process as the system starts it for a qvdat link clicked in a
//     // browser (an empty link: started with no argument).
//     std::unique_ptr<Process> startedWith(const std::string& link);
//   };
//
// Raising the priority and ending the process change the test runner itself;
// each binding's own tests cover them in a child process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace hedgerow {

template <class World>
class ProcessContract : public ::testing::Test {
 protected:
  World world;
};

TYPED_TEST_SUITE_P(ProcessContract);

TYPED_TEST_P(ProcessContract, TheCommandLineIsTheLinkAsClicked) {
  for (const std::string link :
       {"", "qvdat://Home@10.0.0.1", "QVDAT://Evil Corporation@1.2.3.0:1.2.3.255/",
        "qvdat://Spaced Link@127.9.0.1", "qvdat:Evil%20Corporation@1.2.3.0:1.2.3.255",
        "qvdat://Caf\xc3\xa9 \xe2\x9c\x93@127.0.0.1"}) {
    EXPECT_EQ(this->world.startedWith(link)->commandLine(), link);
  }
}

TYPED_TEST_P(ProcessContract, TheProgramFileLivesInTheProgramDirectory) {
  const auto process = this->world.startedWith("");
  const std::string directory = process->programDirectory();
  const std::string path = process->programPath();
  ASSERT_FALSE(directory.empty());
  ASSERT_GT(path.size(), directory.size() + 1);
  EXPECT_EQ(path.substr(0, directory.size()), directory);
  const char separator = path[directory.size()];
  EXPECT_TRUE(separator == '/' || separator == '\\') << path;
  EXPECT_NE(directory.back(), separator);
  // The file name is the program name, on Windows with its extension after it.
  EXPECT_EQ(path.substr(directory.size() + 1, process->programName().size()),
            process->programName());
  EXPECT_EQ(process->pathInDataDirectory("Guarding.P2P"), directory + separator + "Guarding.P2P");
}

REGISTER_TYPED_TEST_SUITE_P(ProcessContract, TheCommandLineIsTheLinkAsClicked,
                            TheProgramFileLivesInTheProgramDirectory);

}  // namespace hedgerow

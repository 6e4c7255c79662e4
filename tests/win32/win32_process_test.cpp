#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>

#include <string>

namespace hedgerow {
namespace {

TEST(Win32Process, ArgumentsAreTheTextAfterTheProgramPath) {
  struct Case {
    const char* commandLine;
    const char* arguments;
  };
  const Case cases[] = {
      {R"("C:\Program Files\Hedgerow\hedgerow.exe" qvdat://Home@10.0.0.1)",
       "qvdat://Home@10.0.0.1"},
      {R"(C:\Hedgerow\hedgerow.exe qvdat://Home@10.0.0.1)", "qvdat://Home@10.0.0.1"},
      {"hedgerow.exe\t  qvdat://a b  ", "qvdat://a b  "},
      {R"("C:\My Tools\hedgerow.exe"qvdat://x)", "qvdat://x"},
      {R"("C:\My Tools\hedgerow.exe")", ""},
      {R"("C:\unclosed quote\hedgerow.exe qvdat://x)", ""},
      {"hedgerow.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(argumentsAfterProgramPath(c.commandLine), c.arguments) << c.commandLine;
  }
}

TEST(Win32Process, NamesTheProgramFileAndItsDirectory) {
  Win32Process process;
  EXPECT_EQ(process.programName(), "hedgerow_win32_tests");
  EXPECT_EQ(process.programPath(), process.programDirectory() + "\\hedgerow_win32_tests.exe");
  EXPECT_EQ(process.pathInProgramDirectory("Guarding.P2P"),
            process.programDirectory() + "\\Guarding.P2P");
  EXPECT_NE(process.programDirectory().back(), '\\');
}

}  // namespace
}  // namespace hedgerow

/*
 * Tests Win32Process and its command-line helpers. Win32ProcessWorld gives the shared
 * ProcessContract tests a process built from a command line shaped like a registered open command.
 * Table-driven tests pin down how argumentsAfterProgramPath and programArgument split such lines.
 * The last two tests check that the running binary names its own file, including from a copy
 * placed in a folder named outside any single-byte code page, which runs the earlier test in a
 * child process.
 */
#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contracts/process_contract.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// Started through the registered open command; a browser may quote a link
// with blanks in it.
struct Win32ProcessWorld {
  // Appends the link after the quoted program path and quotes it only when it contains a blank.
  // For example, a b goes in as "a b", while a link without blanks stays bare, and an empty link
  // adds nothing.
  std::unique_ptr<Process> startedWith(const std::string& link) {
    std::string commandLine = R"("C:\Program Files\Hedgerow\hedgerow.exe")";
    if (!link.empty()) {
      commandLine += link.find(' ') == std::string::npos ? " " + link : " \"" + link + "\"";
    }
    return std::make_unique<Win32Process>(commandLine);
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ProcessContract, Win32ProcessWorld);

TEST(Win32Process, ArgumentsAreTheTextAfterTheProgramPath) {
  struct Case {
    const char* commandLine;
    const char* arguments;
  };
  // Blanks and tabs right after the program path are skipped, but trailing ones are kept. A quoted
  // path may be followed directly by the arguments, and an unclosed quote yields no arguments.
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

TEST(Win32Process, OneQuotedArgumentLosesItsQuotesAndAnythingElseStaysAsGiven) {
  struct Case {
    const char* commandLine;
    const char* argument;
  };
  // Quotes are removed only when the whole remaining text, trailing blanks aside, is one quoted
  // token. With more text after the closing quote the argument stays exactly as written, and an
  // empty pair of quotes gives an empty argument.
  const Case cases[] = {
      {R"(hedgerow.exe "qvdat://Spaced Link@127.9.0.1")", "qvdat://Spaced Link@127.9.0.1"},
      {R"("C:\Hedgerow\hedgerow.exe" "qvdat://Home@10.0.0.1/"  )", "qvdat://Home@10.0.0.1/"},
      {R"(hedgerow.exe qvdat://Home@10.0.0.1)", "qvdat://Home@10.0.0.1"},
      // Unquoted, as the registered command passes it: the blanks stay.
      {"hedgerow.exe qvdat://Spaced  Link@127.9.0.1", "qvdat://Spaced  Link@127.9.0.1"},
      {R"(hedgerow.exe "qvdat://a b" c)", R"("qvdat://a b" c)"},
      {R"(hedgerow.exe "")", ""},
      {"hedgerow.exe", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(programArgument(c.commandLine), c.argument) << c.commandLine;
  }
}

TEST(Win32Process, NamesTheProgramFileAndItsDirectory) {
  Win32Process process;
  // The name lacks the .exe extension that the full path carries.
  EXPECT_EQ(process.programName(), "hedgerow_win32_tests");
  EXPECT_EQ(process.programPath(), process.programDirectory() + "\\hedgerow_win32_tests.exe");
  // The path is UTF-8 that names the running file, wherever it lies.
  EXPECT_NE(GetFileAttributesW(wideFromUtf8(process.programPath()).c_str()),
            INVALID_FILE_ATTRIBUTES);
  wchar_t expected[1024] = {};
  // The variable is set only when the test below runs this binary as a child; then the directory
  // must match the copy's folder exactly.
  if (GetEnvironmentVariableW(L"HEDGEROW_EXPECTED_DIRECTORY", expected, 1024) > 0) {
    EXPECT_EQ(process.programDirectory(), utf8FromWide(expected));
  }
}

// A copy of this binary in a folder outside any single-byte code page runs
// the test above.
TEST(Win32Process, AFolderOutsideTheCodePageIsNamedWhole) {
  wchar_t temporary[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temporary), 0u);
  // The folder name mixes characters from outside any single-byte code page and adds the process
  // id, so concurrent runs do not share a folder.
  const fs::path folder = fs::path(temporary) / (L"Hedgerow \u65e5\u672c \u2713 " +
                                                 std::to_wstring(GetCurrentProcessId()));
  fs::create_directories(folder);
  wchar_t self[32768] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, 32768), 0u);
  const fs::path copy = folder / L"hedgerow_win32_tests.exe";
  fs::copy_file(self, copy, fs::copy_options::overwrite_existing);

  // CreateProcessW gets no environment block, so the child inherits this variable. It is cleared
  // right after, so this process's own run of the check above does not use it.
  SetEnvironmentVariableW(L"HEDGEROW_EXPECTED_DIRECTORY", folder.wstring().c_str());
  std::wstring commandLine =
      L"\"" + copy.wstring() + L"\" --gtest_filter=Win32Process.NamesTheProgramFileAndItsDirectory";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(L"HEDGEROW_EXPECTED_DIRECTORY", nullptr);
  // 99 stands until the child's real exit code is read, so a child that never started cannot pass.
  DWORD exitCode = 99;
  if (started) {
    WaitForSingleObject(child.hProcess, 60000);
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  // Cleanup comes before the assertions, since a failed ASSERT returns from the test at once and
  // would leave the copied binary behind.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  ASSERT_TRUE(started);
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace hedgerow

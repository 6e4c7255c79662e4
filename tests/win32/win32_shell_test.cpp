/*
 * Checks that Win32Shell's ShellExecuteA tells a missing file apart from an existing file of an
 * unregistered type: both fail, but only the second gives SE_ERR_NOASSOC.
 */
#include "platform/win32/win32_shell.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_directory.h"

namespace hedgerow {
namespace {

TEST(Win32Shell, MissingFileAndUnassociatedTypeAreToldApart) {
  ScratchDirectory dir;
  Win32Shell shell;
  // Results of 32 or less are errors.
  EXPECT_LE(shell.ShellExecuteA("Open", dir.file("missing.HTML"), "", "", SW_SHOWNORMAL), 32);
  EXPECT_NE(shell.ShellExecuteA("Open", dir.file("missing.HTML"), "", "", SW_SHOWNORMAL),
            SE_ERR_NOASSOC);

  const std::string unknown = dir.file("list.hedgerow-no-such-type");
  std::ofstream(unknown) << "x";
  EXPECT_EQ(shell.ShellExecuteA("Open", unknown, "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

}  // namespace
}  // namespace hedgerow

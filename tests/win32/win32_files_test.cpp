#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scratch_directory.h"

namespace hedgerow {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int entriesIn(const std::string& directory) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

TEST(Win32Files, OpenOrCreateMakesAMissingFileEmptyAndMeasuresAnExistingOne) {
  ScratchDirectory dir;
  Win32Files files;
  std::uint64_t length = 99;
  ASSERT_FALSE(files.openOrCreate(dir.file("Guarding.P2P"), length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Guarding.P2P")));

  put(dir.file("Guarding.P2P"), "Home:10.0.0.1\r\n");
  ASSERT_FALSE(files.openOrCreate(dir.file("Guarding.P2P"), length));
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(slurp(dir.file("Guarding.P2P")), "Home:10.0.0.1\r\n");
}

TEST(Win32Files, WriteAtomicallyReplacesTheContentAndLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  Win32Files files;
  const std::string path = dir.file("ZI2Config.p2p");
  put(path, "an older and much longer content than the new one\r\n");
  // Larger than one write call, with every byte value, so nothing is cut or translated.
  std::string bytes;
  for (int i = 0; i < (3 << 20) / 256 + 1; ++i) {
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  }
  ASSERT_FALSE(files.writeAtomically(path, bytes));
  EXPECT_EQ(slurp(path), bytes);

  std::string read;
  ASSERT_FALSE(files.readAll(path, read));
  EXPECT_EQ(read, bytes);
  ASSERT_FALSE(files.writeAtomically(path, ""));
  EXPECT_EQ(slurp(path), "");
  EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(Win32Files, FailuresNameTheFileAndTheSystemsReasonAndKeepTheOldFile) {
  ScratchDirectory dir;
  Win32Files files;
  std::uint64_t length = 0;
  std::string bytes;

  const auto missing = files.readAll(dir.file("missing.P2P"), bytes);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, dir.file("missing.P2P"));
  EXPECT_FALSE(missing->reason.empty());
  EXPECT_NE(missing->reason.back(), '\n');
  EXPECT_NE(missing->reason.back(), '.');

  EXPECT_TRUE(files.openOrCreate(dir.path(), length)) << "a directory is no file";
  EXPECT_TRUE(files.openOrCreate(dir.file("no-such-dir\\Guarding.P2P"), length));
  EXPECT_TRUE(files.writeAtomically(dir.file("no-such-dir\\Guarding.P2P"), "x"));

  // The rename onto a directory fails only after the temporary file is written.
  const std::string blocked = dir.file("Guarding.P2P");
  std::filesystem::create_directory(blocked);
  const auto refused = files.writeAtomically(blocked, "new\r\n");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->path, blocked);
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(entriesIn(dir.path()), 1) << "the temporary file is removed";
}

TEST(Win32Files, ReadOnlyFileCannotBeOpenedForWritingNorReplaced) {
  ScratchDirectory dir;
  Win32Files files;
  const std::string readOnly = dir.file("Guarding.P2P");
  put(readOnly, "kept\r\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE probe =
      CreateFileA(readOnly.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this file system lets the user write read-only files (root under Wine)";
  }
  std::uint64_t length = 0;
  EXPECT_TRUE(files.openOrCreate(readOnly, length));
  EXPECT_TRUE(files.writeAtomically(readOnly, "new\r\n"));
  EXPECT_EQ(slurp(readOnly), "kept\r\n");
  EXPECT_EQ(entriesIn(dir.path()), 1) << "the temporary file is removed";
}

}  // namespace
}  // namespace hedgerow

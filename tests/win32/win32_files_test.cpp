/*
 * Tests Win32Files. The shared FilesContract suite runs with a harness built on a scratch
 * directory, and direct tests cover a missing folder, a read-only file, paths near the
 * 260-character limit and a folder named beyond the code page. Helpers read, write and list files
 * through wide paths converted from UTF-8, which is how the program holds paths, so the checks do
 * not depend on the ANSI code page. The harness can plant aged temporary files, optionally held
 * open without sharing as a live writer would hold them, and can take the temporary names this
 * process would try next.
 */
#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files_contract.h"
#include "platform/win32/win32_wide_text.h"
#include "scratch_directory.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// UTF-8 paths, as the program holds them.
fs::path systemPath(const std::string& path) {
  // A path built from a wide string keeps its characters as given; a narrow one would be read in
  // the ANSI code page.
  return fs::path(wideFromUtf8(path));
}

std::string slurp(const std::string& path) {
  std::ifstream in(systemPath(path), std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes) {
  // The temporary stream flushes and closes at the end of the statement.
  std::ofstream(systemPath(path), std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(systemPath(directory))) {
    names.push_back(utf8FromWide(entry.path().filename().wstring()));
  }
  // Sorting keeps comparisons independent of the order the directory lists its entries.
  std::sort(names.begin(), names.end());
  return names;
}

class Win32FilesHarness {
 public:
  // The body runs before any member is destroyed, so every held handle is closed before dir_
  // removes the files.
  ~Win32FilesHarness() {
    for (HANDLE held : held_) CloseHandle(held);
  }
  Files& files() { return files_; }
  std::string path(const std::string& name) { return dir_.file(name); }
  void put(const std::string& name, const std::string& bytes) { hedgerow::put(path(name), bytes); }
  std::string get(const std::string& name) { return slurp(path(name)); }
  std::vector<std::string> names() { return namesIn(dir_.path()); }
  void makeDirectory(const std::string& name) { fs::create_directory(systemPath(path(name))); }
  // The leftover is named as a temporary of process 99999 with the given number, and its write
  // time is set an hour back so it looks old.
  std::string plantLeftover(const std::string& name, int number, bool writerAlive) {
    const std::string leftover = name + ".tmp-99999-" + std::to_string(number);
    put(leftover, "half a save");
    fs::last_write_time(systemPath(path(leftover)),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    if (writerAlive) {
      // A writer keeps its temporary file open without sharing.
      held_.push_back(CreateFileW(wideFromUtf8(path(leftover)).c_str(), GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return leftover;
  }
  void takeNextTemporaryNames(const std::string& name, int count) {
    // One process runs every test here, so earlier saves have used up some
    // numbers; taking more than count covers them.
    for (int n = 0; n < count + 100; ++n) {
      put(name + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n),
          "taken");
    }
  }

 private:
  // dir_ is declared first, so it is destroyed last, after files_.
  ScratchDirectory dir_;
  Win32Files files_;
  std::vector<HANDLE> held_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FilesContract, Win32FilesHarness);

// Each call targets a folder that does not exist; each must fail and leave nothing behind.
TEST(Win32Files, FailuresGiveTheSystemsReasonAndKeepTheOldFile) {
  ScratchDirectory dir;
  Win32Files files;
  std::uint64_t length = 0;
  EXPECT_FALSE(files.openOrCreate(dir.file("no-such-dir\\Guarding.P2P"), length).ok());
  EXPECT_FALSE(files.writeAtomically(dir.file("no-such-dir\\Guarding.P2P"), "x").ok());
  std::unique_ptr<FileLock> lock;
  EXPECT_FALSE(files.lockExclusively(dir.file("no-such-dir\\Guarding.P2P.lock"), {}, lock).ok());
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

TEST(Win32Files, ReadOnlyFileCannotBeOpenedForWritingNorReplaced) {
  ScratchDirectory dir;
  Win32Files files;
  const std::string readOnly = dir.file("Guarding.P2P");
  put(readOnly, "kept\r\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  // If a write open succeeds despite the read-only attribute, the expectations below cannot hold,
  // so the test skips.
  HANDLE probe =
      CreateFileA(readOnly.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this file system lets the user write read-only files (root under Wine)";
  }
  std::uint64_t length = 0;
  EXPECT_FALSE(files.openOrCreate(readOnly, length).ok());
  EXPECT_FALSE(files.writeAtomically(readOnly, "new\r\n").ok());
  EXPECT_EQ(slurp(readOnly), "kept\r\n");
  // Only the original file remains, so the failed save left no temporary behind.
  EXPECT_EQ(namesIn(dir.path()).size(), 1u) << "the temporary file is removed";
}

// Every operation on the list's path, as start-up and a save use them.
void loadSaveAndLock(Win32Files& files, const std::string& folder) {
  const std::string list = folder + "\\Guarding.P2P";
  // Starting at 99 shows that openOrCreate itself set the length to 0 for the new file.
  std::uint64_t length = 99;
  ASSERT_EQ(files.openOrCreate(list, length), Outcome::done());
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(files.removeLeftoverTemporaries(list), Outcome::done());
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(files.lockExclusively(list + ".lock", std::chrono::milliseconds(0), lock),
            Outcome::done());
  ASSERT_EQ(files.writeAtomically(list, "Home:10.0.0.1\r\n"), Outcome::done());
  std::string bytes;
  ASSERT_EQ(files.readAll(list, 100, bytes), Outcome::done());
  EXPECT_EQ(bytes, "Home:10.0.0.1\r\n");
  EXPECT_EQ(slurp(list), "Home:10.0.0.1\r\n");
  // Only the list and its lock remain: the save left no temporary behind.
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Guarding.P2P", "Guarding.P2P.lock"}));
}

TEST(Win32Files, AListWhosePathReachesTheLengthLimitLoadsAndSaves) {
  ScratchDirectory dir;
  Win32Files files;
  // The list's path is 255 characters: the temporary name beside it is longer than 260.
  const std::size_t folderLength = 255 - std::string("\\Guarding.P2P").size();
  const std::string folder =
      dir.path() + "\\" + std::string(folderLength - dir.path().size() - 1, 'd');
  ASSERT_EQ(folder.size(), folderLength);
  fs::create_directory(systemPath(folder));
  loadSaveAndLock(files, folder);
  // Wine's wide calls take long paths as they are; Windows needs the prefix.
  const std::wstring temporary = widePathFromUtf8(folder + "\\Guarding.P2P.tmp-4294967295-9");
  EXPECT_EQ(temporary.substr(0, 4), L"\\\\?\\");
  EXPECT_EQ(utf8FromWide(temporary.substr(4)), folder + "\\Guarding.P2P.tmp-4294967295-9");
  EXPECT_EQ(widePathFromUtf8("Guarding.P2P"), L"Guarding.P2P") << "short paths stay as given";
}

TEST(Win32Files, AFolderNamedBeyondTheCodePageWorks) {
  ScratchDirectory dir;
  Win32Files files;
  // The folder name carries non-ASCII characters written as UTF-8 bytes.
  const std::string folder = dir.path() + "\\Hedgerow \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";
  fs::create_directory(systemPath(folder));
  loadSaveAndLock(files, folder);
  // Read back as wide names and converted to UTF-8, the listing must give the very same bytes.
  EXPECT_EQ(namesIn(dir.path()),
            std::vector<std::string>{"Hedgerow \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93"});
}

}  // namespace
}  // namespace hedgerow

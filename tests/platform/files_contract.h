// What every Files binding promises, checked the same way against the fake
// and each real binding. A binding's test file defines a harness and
// instantiates the suite:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FilesContract, PosixFilesHarness);
//
// A harness is default-constructible over a fresh, empty directory and has:
//   Files& files();
//   std::string path(const std::string& name);   // name inside the directory
//   void put(const std::string& name, const std::string& bytes);
//   std::string get(const std::string& name);
//   std::vector<std::string> names();            // the directory's entries, sorted
//   void makeDirectory(const std::string& name);
//   // A temporary file of a save of name that died long ago, or (writerAlive)
//   // one whose writer is still at work; returns its name.
//   std::string plantLeftover(const std::string& name, int number, bool writerAlive);
//   // Takes the names the binding's next count saves of name, from this
//   // process, would try first: a process id seen again.
//   void takeNextTemporaryNames(const std::string& name, int count);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace hedgerow {

template <typename Harness>
class FilesContract : public ::testing::Test {
 protected:
  Harness harness;
  Files& files() { return harness.files(); }
  std::string path(const std::string& name) { return harness.path(name); }
};

TYPED_TEST_SUITE_P(FilesContract);

TYPED_TEST_P(FilesContract, OpenOrCreateMakesAMissingFileEmptyAndMeasuresAnExistingOne) {
  std::uint64_t length = 99;
  ASSERT_TRUE(this->files().openOrCreate(this->path("Guarding.P2P"), length).ok());
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(this->harness.names(), std::vector<std::string>{"Guarding.P2P"});
  this->harness.put("Guarding.P2P", "Home:10.0.0.1\r\n");
  ASSERT_TRUE(this->files().openOrCreate(this->path("Guarding.P2P"), length).ok());
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(this->harness.get("Guarding.P2P"), "Home:10.0.0.1\r\n");
}

TYPED_TEST_P(FilesContract, AWriteReplacesEveryByteAndLeavesNoTemporaryFile) {
  this->harness.put("ZI2Config.p2p", "an older and much longer content than the new one\r\n");
  // Larger than any one write call, with every byte value: nothing is cut or translated.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  }
  const std::string file = this->path("ZI2Config.p2p");
  ASSERT_EQ(this->files().writeAtomically(file, bytes), Outcome::done());
  std::string back = "stale";
  ASSERT_EQ(this->files().readAll(file, bytes.size(), back), Outcome::done());
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(this->files().writeAtomically(file, "").ok());
  EXPECT_EQ(this->harness.get("ZI2Config.p2p"), "");
  EXPECT_EQ(this->harness.names(), std::vector<std::string>{"ZI2Config.p2p"});
}

TYPED_TEST_P(FilesContract, ReadsRefuseWhatIsNoFileOrTooLargeAndLeaveTheBytes) {
  this->harness.makeDirectory("folder.P2P");
  this->harness.put("hundred.P2P", std::string(100, 'x'));
  std::string bytes = "kept";
  const Outcome missing = this->files().readAll(this->path("missing.P2P"), 1000, bytes);
  EXPECT_EQ(missing.kind(), Outcome::Kind::Failed);
  ASSERT_FALSE(missing.reason().empty());
  EXPECT_NE(missing.reason().back(), '.') << "reasons go inside the caller's sentence";
  EXPECT_EQ(this->files().readAll(this->path("folder.P2P"), 1000, bytes),
            Outcome::failed(kNotARegularFile));
  EXPECT_EQ(this->files().readAll(this->path("hundred.P2P"), 99, bytes),
            Outcome::failed(tooLargeReason(99)));
  EXPECT_EQ(bytes, "kept");
  EXPECT_TRUE(this->files().readAll(this->path("hundred.P2P"), 100, bytes).ok());
  EXPECT_EQ(bytes, std::string(100, 'x'));
}

TYPED_TEST_P(FilesContract, ADirectoryWhereTheFileShouldBeRefusesOpenAndSaveAndStays) {
  this->harness.makeDirectory("Guarding.P2P");
  std::uint64_t length = 0;
  EXPECT_EQ(this->files().openOrCreate(this->path("Guarding.P2P"), length).kind(),
            Outcome::Kind::Failed);
  EXPECT_EQ(this->files().writeAtomically(this->path("Guarding.P2P"), "x\r\n").kind(),
            Outcome::Kind::Failed);
  EXPECT_EQ(this->harness.names(), std::vector<std::string>{"Guarding.P2P"})
      << "the temporary file is removed";
}

TYPED_TEST_P(FilesContract, TakenTemporaryNamesArePassedOver) {
  this->harness.put("Guarding.P2P", "old\r\n");
  this->harness.takeNextTemporaryNames("Guarding.P2P", 50);
  const std::vector<std::string> before = this->harness.names();
  for (const char* bytes : {"one\r\n", "two\r\n", "three\r\n"}) {
    ASSERT_EQ(this->files().writeAtomically(this->path("Guarding.P2P"), bytes), Outcome::done());
    EXPECT_EQ(this->harness.get("Guarding.P2P"), bytes);
  }
  EXPECT_EQ(this->harness.names(), before) << "only the save's own temporary files went";
}

TYPED_TEST_P(FilesContract, LeftoversOfDeadSavesAreRemovedAndNothingElse) {
  this->harness.put("Guarding.P2P", "a:1.2.3.4\r\n");
  this->harness.put("Guarding.P2P.bak", "a copy the user made\r\n");
  this->harness.put("ZI2Config.p2p", "1\r\n50%\r\n");
  const std::string dead = this->harness.plantLeftover("Guarding.P2P", 3, false);
  const std::string deadToo = this->harness.plantLeftover("Guarding.P2P", 12345, false);
  const std::string busy = this->harness.plantLeftover("Guarding.P2P", 4, true);
  const std::string otherFiles = this->harness.plantLeftover("ZI2Config.p2p", 5, false);
  ASSERT_TRUE(this->files().removeLeftoverTemporaries(this->path("Guarding.P2P")).ok());
  std::vector<std::string> expected = {"Guarding.P2P", "Guarding.P2P.bak", "ZI2Config.p2p", busy,
                                       otherFiles};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(this->harness.names(), expected);
  EXPECT_EQ(this->harness.get("Guarding.P2P"), "a:1.2.3.4\r\n");
  EXPECT_TRUE(this->files().removeLeftoverTemporaries(this->path("nothing-here")).ok());
}

TYPED_TEST_P(FilesContract, TheLockIsExclusiveUntilItsHolderLetsGo) {
  const std::string lockPath = this->path("Guarding.P2P.lock");
  std::unique_ptr<FileLock> first;
  ASSERT_EQ(this->files().lockExclusively(lockPath, std::chrono::milliseconds(0), first),
            Outcome::done());
  ASSERT_TRUE(first);
  std::unique_ptr<FileLock> second;
  EXPECT_EQ(this->files().lockExclusively(lockPath, std::chrono::milliseconds(50), second),
            Outcome::failed(kLockHeldElsewhere));
  EXPECT_FALSE(second);
  first.reset();
  EXPECT_EQ(this->files().lockExclusively(lockPath, std::chrono::milliseconds(0), second),
            Outcome::done());
  EXPECT_EQ(this->harness.names(), std::vector<std::string>{"Guarding.P2P.lock"});
}

REGISTER_TYPED_TEST_SUITE_P(FilesContract,
                            OpenOrCreateMakesAMissingFileEmptyAndMeasuresAnExistingOne,
                            AWriteReplacesEveryByteAndLeavesNoTemporaryFile,
                            ReadsRefuseWhatIsNoFileOrTooLargeAndLeaveTheBytes,
                            ADirectoryWhereTheFileShouldBeRefusesOpenAndSaveAndStays,
                            TakenTemporaryNamesArePassedOver,
                            LeftoversOfDeadSavesAreRemovedAndNothingElse,
                            TheLockIsExclusiveUntilItsHolderLetsGo);

}  // namespace hedgerow

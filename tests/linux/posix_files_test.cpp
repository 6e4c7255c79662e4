/*
 * Tests the POSIX file layer against real files in a fresh /tmp directory per test: it covers
 * refusing pipes, devices and oversized files, holding a lock across processes, atomic saves that
 * keep permissions and symlinks, and saves that fail or are killed partway through. PosixFilesTest
 * creates the directory in SetUp and removes it in TearDown. Tests that need a private mount or a
 * bounded wait fork a child, which reports a complaint through a pipe; an empty string means the
 * check passed. PosixFilesHarness supplies the shared files contract suite, and RealFilesStartTest
 * runs a whole start-up and close of the main window over real files.
 */
#include "platform/linux/posix_files.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/block_list_file.h"
#include "app/main_window.h"
#include "blocklist/drop_import.h"
#include "fakes/fake_platform.h"
#include "platform/files_contract.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes into one string, with no newline translation.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates any old content and is flushed and closed at the end of this
// statement, so the bytes are on disk when put returns.
void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An effective uid of 0 bypasses file mode checks, so tests that rely on modes either skip or use
// a read-only mount instead.
bool isRoot() {
  return ::geteuid() == 0;
}

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the name of the
    // directory it created.
    char pattern[] = "/tmp/hedgerow-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    // Only a path: each test creates the file itself if it needs one.
    file = dir / "Guarding.P2P";
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner rights are restored first so that remove_all can enter and empty a directory a test
    // made read-only; errors are ignored so cleanup never fails a test.
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }
  // Names in the directory other than the file itself: stray temporaries.
  std::vector<std::string> strayFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      // Subdirectories count as well, which is why the linked-file test expects "synced" here.
      if (e.path() != file) names.push_back(e.path().filename());
    }
    return names;
  }

  fs::path dir;
  fs::path file;
  // Shared by the test body; code that runs in a forked child builds its own PosixFiles.
  PosixFiles files;
};

// Runs body in a child process with a mount namespace of its own, so it may
// mount over dir without touching the host. Returns the child's complaint, ""
// when all was well.
std::string inOwnMountNamespace(const std::function<std::string()>& body) {
  // The child writes its complaint into out[1]; the parent reads until end of file, which arrives
  // once the child exits and its write end is closed.
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string result;
    // unshare gives the child its own copy of the mount table, and remounting / recursively as
    // private stops its later mounts from propagating back to the host.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      result = "cannot make a mount namespace";
    } else {
      result = body();
    }
    // Only a non-empty complaint is written, so a passing body reaches the parent as "". _exit
    // skips destructors and gtest teardown in the child, so the fixture's TearDown runs only in
    // the parent.
    if (!result.empty()) (void)!::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string complaint;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) complaint.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gets a suffix, so the comparison with "" fails even when nothing
  // was written.
  if (!WIFEXITED(status)) complaint += " (child crashed)";
  return complaint;
}

// Test harness for the FilesContract typed suite: each instance owns a fresh directory and a
// PosixFiles, and it creates files and names inside that directory for the contract tests.
class PosixFilesHarness {
 public:
  PosixFilesHarness() {
    char pattern[] = "/tmp/hedgerow-contract-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~PosixFilesHarness() {
    // Closing the held descriptors releases the flocks taken by plantLeftover with writerAlive
    // set.
    for (int fd : held_) ::close(fd);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  PosixFilesHarness(const PosixFilesHarness&) = delete;
  PosixFilesHarness& operator=(const PosixFilesHarness&) = delete;

  Files& files() { return files_; }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) { hedgerow::put(dir_ / name, bytes); }
  std::string get(const std::string& name) { return slurp(dir_ / name); }
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  void makeDirectory(const std::string& name) { fs::create_directory(dir_ / name); }
  // Builds a temporary-file name as if from process 99999; for example, name "list" and number 2
  // give ".list.tmp-99999-2". With writerAlive, an exclusive flock stays held on an open
  // descriptor so the file looks mid-save; otherwise its times are set an hour back so it looks
  // abandoned.
  std::string plantLeftover(const std::string& name, int number, bool writerAlive) {
    const std::string leftover = "." + name + ".tmp-99999-" + std::to_string(number);
    put(leftover, "half a save");
    const int fd = ::open(path(leftover).c_str(), O_RDONLY | O_CLOEXEC);
    if (writerAlive) {
      ::flock(fd, LOCK_EX);
      held_.push_back(fd);
    } else {
      // Written an hour ago.
      const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
      ::futimens(fd, times);
      ::close(fd);
    }
    return leftover;
  }
  // Occupies the names ".<name>.tmp-<own pid>-0" up to count-1, so a save from this process finds
  // them already taken.
  void takeNextTemporaryNames(const std::string& name, int count) {
    for (int n = 0; n < count; ++n) {
      put("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n), "taken");
    }
  }

 private:
  fs::path dir_;
  PosixFiles files_;
  std::vector<int> held_;
};

// Runs every FilesContract typed test against real files through PosixFilesHarness, with the
// prefix Posix.
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FilesContract, PosixFilesHarness);

// Runs body in a child process that an alarm ends after five seconds, so a
// call that blocks fails the test instead of hanging it. Returns the
// child's complaint, "" when all was well.
std::string withinFiveSeconds(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t child = ::fork();
  // After alarm(5), the default action of SIGALRM kills the child, and the parent reports that as
  // " (blocked)" rather than a crash.
  if (child == 0) {
    ::close(out[0]);
    ::alarm(5);
    const std::string result = body();
    if (!result.empty()) (void)!::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string complaint;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) complaint.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Tells a body stopped by the alarm apart from one that died from any other signal.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    complaint += " (blocked)";
  else if (!WIFEXITED(status))
    complaint += " (child crashed)";
  return complaint;
}

TEST_F(PosixFilesTest, PipesDevicesAndSocketsAreRefusedWithoutWaitingOrReading) {
  // A FIFO nobody writes to blocks a plain open() for reading forever; a link
  // to /dev/zero reads without end.
  ASSERT_EQ(::mkfifo((dir / "f.P2P").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "z.P2P");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "s.P2P").string();
  // Copies at most sizeof sun_path - 1 bytes, so the zeroed last byte of address always terminates
  // the path.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Runs in a child so that an open on the FIFO that blocks ends with the alarm instead of hanging
  // the whole suite.
  EXPECT_EQ(withinFiveSeconds([&]() -> std::string {
              std::string complaints;
              for (const char* name : {"f.P2P", "z.P2P"}) {
                // Preloaded so that any write into bytes on a refused read shows up as a changed
                // value.
                std::string bytes = "kept";
                std::uint64_t length = 0;
                const Outcome read = files.readAll(dir / name, kLargestDroppedFile, bytes);
                if (read != Outcome::failed(kNotARegularFile))
                  complaints += "read " + std::string(name) + ": " + read.reason() + "; ";
                if (bytes != "kept") complaints += std::string(name) + " was read; ";
                const Outcome opened = files.openOrCreate(dir / name, length);
                if (opened.ok()) complaints += "opened " + std::string(name) + "; ";
              }
              std::string bytes;
              // Only requires that reading the socket fails; the reason it gives is not pinned
              // down.
              if (files.readAll(dir / "s.P2P", 100, bytes).ok()) complaints += "read the socket; ";
              return complaints;
            }),
            "");
  ::close(listener);
}

TEST_F(PosixFilesTest, TheSizeBoundRefusesWithoutReadingAndLetsALargeListThrough) {
  // Sparse files: the sizes cost no disk.
  auto sized = [&](const char* name, std::uint64_t size) {
    // Truncating to empty and then resizing makes a sparse file, so even sizes above the bound
    // cost no disk space.
    put(dir / name, "");
    fs::resize_file(dir / name, size);
    return (dir / name).string();
  };
  std::string bytes;
  // One byte over the bound is refused with the bound's own reason, and bytes stays empty.
  EXPECT_EQ(files.readAll(sized("huge.P2P", kLargestDroppedFile + 1), kLargestDroppedFile, bytes),
            Outcome::failed(tooLargeReason(kLargestDroppedFile)));
  EXPECT_TRUE(bytes.empty());
  // 54u << 20 is 56,623,104 bytes, which must read in full, so the bound is at least that large.
  EXPECT_TRUE(files.readAll(sized("large.P2P", 54u << 20), kLargestDroppedFile, bytes).ok());
  EXPECT_EQ(bytes.size(), 54u << 20);
}

TEST_F(PosixFilesTest, AFreshTemporaryIsKeptEvenWhenNobodyHoldsIt) {
  // A save of an older build that took no lock, caught between its write and its rename.
  put(dir / ".Guarding.P2P.tmp-77-0", "being written");
  EXPECT_TRUE(files.removeLeftoverTemporaries(file).ok());
  EXPECT_EQ(strayFiles(), std::vector<std::string>{".Guarding.P2P.tmp-77-0"});
}

TEST_F(PosixFilesTest, TheLockHoldsAgainstAnotherProcessUntilItEnds) {
  const std::string lockPath = (dir / "Guarding.P2P.lock").string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    PosixFiles own;
    std::unique_ptr<FileLock> lock;
    // The child locks with a zero timeout, reports 'y' or 'n' over the pipe, then holds the lock
    // about 300 ms; _exit skips the unique_ptr's destructor, so only the end of the process
    // releases it.
    const bool locked = own.lockExclusively(lockPath, std::chrono::milliseconds(0), lock).ok();
    (void)!::write(ready[1], locked ? "y" : "n", 1);
    ::usleep(300 * 1000);
    ::_exit(0);  // the system lets go of the lock with the process
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  std::unique_ptr<FileLock> lock;
  // 50 ms is well inside the child's 300 ms hold, so this attempt must give up with
  // kLockHeldElsewhere.
  EXPECT_EQ(files.lockExclusively(lockPath, std::chrono::milliseconds(50), lock),
            Outcome::failed(kLockHeldElsewhere));
  const auto start = std::chrono::steady_clock::now();
  // This attempt must wait for the child to exit. About 250 of the child's 300 ms remain at this
  // point, which is comfortably above the 100 ms lower bound checked next.
  EXPECT_TRUE(files.lockExclusively(lockPath, std::chrono::seconds(5), lock).ok());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
}

TEST_F(PosixFilesTest, AWriteKeepsThePermissions) {
  put(file, "old\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // 307,200 bytes, too many for a single write call.
  const std::string bytes(300 * 1024, 'n');  // several write calls
  EXPECT_TRUE(files.writeAtomically(file, bytes).ok());
  EXPECT_EQ(slurp(file), bytes);
  // Masking with perms::all drops the setuid, setgid and sticky bits, so only the 0640 mode is
  // compared.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(strayFiles().empty());
}

TEST_F(PosixFilesTest, ALinkedFileIsReplacedWhereItLivesAndTheLinkStays) {
  const fs::path elsewhere = dir / "synced";
  fs::create_directory(elsewhere);
  put(elsewhere / "list", "old\r\n");
  // A relative link, resolved against dir, so the real file lives in dir/synced/list.
  fs::create_symlink("synced/list", file);
  EXPECT_TRUE(files.writeAtomically(file, "new\r\n").ok());
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(slurp(elsewhere / "list"), "new\r\n");
  // The target directory holds only "list" afterwards, so no temporary is left beside the real
  // file.
  EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "list");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
  EXPECT_EQ(strayFiles(), std::vector<std::string>{"synced"});
}

TEST_F(PosixFilesTest, AnUnreadableFileIsRefused) {
  if (isRoot()) GTEST_SKIP() << "root reads files whatever their mode";
  put(file, "a:1.2.3.4\r\n");
  fs::permissions(file, fs::perms::none);
  std::uint64_t length = 0;
  std::string bytes;
  // The expected reason is the system's text for EACCES.
  EXPECT_EQ(files.openOrCreate(file, length), Outcome::failed("Permission denied"));
  EXPECT_EQ(files.readAll(file, 1000, bytes), Outcome::failed("Permission denied"));
}

TEST_F(PosixFilesTest, AReadOnlyDirectoryRefusesTheSaveAndKeepsTheOldFile) {
  put(file, "old\r\n");
  auto check = [&]() -> std::string {
    // The check builds its own PosixFiles so that it behaves the same whether it runs in this
    // process or in the forked child.
    PosixFiles local;
    if (local.writeAtomically(file, "new\r\n").ok()) return "the save succeeded";
    if (slurp(file) != "old\r\n") return "the old file changed";
    if (!strayFiles().empty()) return "a temporary file was left";
    return "";
  };
  if (!isRoot()) {
    // Mode r-x on the directory lets the old file be read but lets no temporary be created beside
    // it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(check(), "");
    return;
  }
  // Root ignores modes; a read-only mount refuses root too.
  EXPECT_EQ(inOwnMountNamespace([&]() -> std::string {
              // Bind-mounting dir onto itself makes it a mount point that can then be remounted
              // read-only; because this runs in a private namespace, only the child sees it.
              if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                  ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                          nullptr) != 0) {
                return "cannot mount read-only";
              }
              return check();
            }),
            "");
}

TEST_F(PosixFilesTest, AFullDiskRefusesTheSaveAndKeepsTheOldFile) {
  if (!isRoot()) GTEST_SKIP() << "needs root to mount a small file system";
  EXPECT_EQ(inOwnMountNamespace([&]() -> std::string {
              // The 16 KiB tmpfs hides the host directory from the child, so the files written
              // here never reach the host and TearDown finds it empty.
              if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0) {
                return "cannot mount tmpfs";
              }
              const std::string old(4096, 'o');
              put(file, old);
              PosixFiles local;
              // The 4 KiB old file fits, but the 64 KiB new one cannot, so the save must fail with
              // ENOSPC's text.
              const Outcome saved = local.writeAtomically(file, std::string(64 * 1024, 'n'));
              if (saved.ok()) return "the save succeeded";
              if (saved.reason() != "No space left on device") return "reason: " + saved.reason();
              if (slurp(file) != old) return "the old file changed";
              if (!strayFiles().empty()) return "a temporary file was left";
              return "";
            }),
            "");
}

TEST_F(PosixFilesTest, ASaveThatFailsAtAnyStepLeavesTheOldFile) {
  const std::string old = "old:1.2.3.4\r\n";
  const std::string fresh(200 * 1024, 'n');
  int steps = 0;
  // PosixFiles calls this hook once per step, passing the step's name; returning true lets that
  // step go ahead. This first run only counts the steps.
  PosixFiles counting([&](std::string_view) {
    ++steps;
    return true;
  });
  put(file, old);
  ASSERT_TRUE(counting.writeAtomically(file, fresh).ok());
  ASSERT_GE(steps, 7);  // open, four writes, fsync, close, rename

  for (int failAt = 1; failAt <= steps; ++failAt) {
    SCOPED_TRACE(failAt);
    put(file, old);
    int step = 0;
    // Returns false exactly at step number failAt, and the test expects every such failure to
    // report "Input/output error".
    PosixFiles failing([&](std::string_view) { return ++step != failAt; });
    EXPECT_EQ(failing.writeAtomically(file, fresh), Outcome::failed("Input/output error"));
    EXPECT_EQ(slurp(file), old);
    EXPECT_TRUE(strayFiles().empty());
  }
}

TEST_F(PosixFilesTest, ASaveKilledAtAnyStepLeavesTheOldOrTheCompleteNewFile) {
  const std::string old = "old:1.2.3.4\r\n";
  const std::string fresh(200 * 1024, 'n');
  // The limit is fixed at 9. A killAt past the last step never fires, so that child finishes and
  // the file must be the new one.
  for (int killAt = 1; killAt <= 9; ++killAt) {
    SCOPED_TRACE(killAt);
    put(file, old);
    const pid_t child = ::fork();
    if (child == 0) {
      int step = 0;
      PosixFiles dying([&](std::string_view) {
        if (++step == killAt) ::_exit(3);
        return true;
      });
      dying.writeAtomically(file, fresh);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = slurp(file);
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
    // The file holds the new content exactly when the child ran to the end and exited with 0.
    EXPECT_EQ(now == fresh, WEXITSTATUS(status) == 0);
    // A killed save may leave its temporary behind; it is removed so the next round starts clean,
    // because this test checks only the file's content.
    for (const auto& name : strayFiles()) fs::remove(dir / name);
  }
}

// The whole start-up and close over real files.
class RealFilesStartTest : public PosixFilesTest {
 protected:
  // Starts and closes one instance; returns the exit code of whichever ended it.
  int startAndClose() {
    // The fake supplies every platform service except files, which are the fixture's real
    // PosixFiles, and its process directory points at dir so the list is found there.
    fakes::FakePlatform fake;
    fake.process.directory = dir;
    auto table = std::make_unique<BlockTable>();
    MainWindow form(Platform{fake.ui, fake.process, files, fake.connectionTable, fake.trayIcon,
                             fake.opener, fake.schemeRegistrar},
                    *table);
    try {
      // Both a normal close and a start-up error are expected to end by throwing ProcessEnded; the
      // messages shown so far are copied before the fake goes out of scope.
      form.start();
      loaded = entryTexts(*table);
      fake.main().window_.close();
    } catch (const fakes::ProcessEnded& ended) {
      messages = fake.ui.messages;
      return ended.exitCode;
    }
    // Reached only if closing the window returned normally instead of ending the process.
    ADD_FAILURE() << "close did not end the process";
    return -1;
  }
  std::vector<std::string> loaded;
  std::vector<fakes::RecordedMessage> messages;
};

TEST_F(RealFilesStartTest, BadContentIsLoadedAsFarAsItGoesAndWrittenBackWhole) {
  std::string garbage;
  unsigned seed = 7;
  for (int i = 0; i < 100000; ++i) {
    // A fixed linear congruential sequence starting at seed 7; each byte is bits 16 to 23 of the
    // state, so the garbage is the same on every run.
    seed = seed * 1103515245 + 12345;
    garbage.push_back(static_cast<char>(seed >> 16));
  }
  std::string manyLines;
  // The last octet cycles from 0 to 255, giving 100,000 lines in all.
  for (int i = 0; i < 100000; ++i) manyLines += "n:1.2.3." + std::to_string(i % 256) + "\r\n";
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"binary garbage", garbage},
      {"NUL bytes", std::string(4096, '\0')},
      {"a 10 MB single line", "x:" + std::string(10 * 1024 * 1024, '1')},
      {"100,000 lines", manyLines},
  };
  for (const auto& [what, bytes] : inputs) {
    SCOPED_TRACE(what);
    put(file, bytes);
    EXPECT_EQ(startAndClose(), 0);
    const std::string written = slurp(file);
    // Everything up to the table's size comes back; the rest is reported as not loaded.
    std::vector<std::string> expected = readEntryLines(bytes);
    if (expected.size() > static_cast<std::size_t>(kBlockTableSlots))
      expected.resize(kBlockTableSlots);
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(readEntryLines(slurp(file)), expected);
    // Removes the config and lock files a run may leave, so that only the list remains for
    // strayFiles.
    fs::remove(dir / "ZI2Config.p2p");
    fs::remove(dir / "Guarding.P2P.lock");
    EXPECT_TRUE(strayFiles().empty());
  }
}

TEST_F(RealFilesStartTest, LeftoversOfACrashAndARepeatedProcessIdStopNoSave) {
  put(file, "a:127.0.0.1\r\n");
  // A crash an hour ago, by a process with another id ...
  for (const char* name : {".Guarding.P2P.tmp-4242-0", ".ZI2Config.p2p.tmp-4242-3"}) {
    put(dir / name, "half a save");
    // An hour-old modification time makes these look abandoned by a crashed process.
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // ... and fresh ones under this process's id, as in a PID namespace where
  // ids repeat: too young to remove, so the saves must pass them over.
  std::vector<std::string> taken;
  for (int n = 0; n < 20; ++n) {
    for (const char* stem : {".Guarding.P2P.tmp-", ".ZI2Config.p2p.tmp-"}) {
      taken.push_back(stem + std::to_string(::getpid()) + "-" + std::to_string(n));
      put(dir / taken.back(), "taken");
    }
  }
  EXPECT_EQ(startAndClose(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(readEntryLines(slurp(file)), std::vector<std::string>{"a:127.0.0.1"});
  std::vector<std::string> left = strayFiles();
  std::vector<std::string> expected = taken;
  // What must remain is every fresh name under this process's id plus the lock and config files;
  // the two hour-old leftovers must be gone.
  expected.insert(expected.end(), {"Guarding.P2P.lock", "ZI2Config.p2p"});
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(RealFilesStartTest, ADirectoryWhereTheListShouldBeEndsStartUpWithTheReason) {
  fs::create_directory(file);
  // Exit code 1 with exactly one message; "Is a directory" is the system's text for EISDIR.
  EXPECT_EQ(startAndClose(), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "Could not open the block list " + file.string() + ":\nIs a directory");
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(RealFilesStartTest, AnUnreadableListEndsStartUpAndStaysAsItWas) {
  if (isRoot()) GTEST_SKIP() << "root reads files whatever their mode";
  put(file, "a:1.2.3.4\r\n");
  // Write-only mode: opening for reading fails, but the later restore of owner rights lets the
  // test compare the content.
  fs::permissions(file, fs::perms::owner_write);
  EXPECT_EQ(startAndClose(), 1);
  fs::permissions(file, fs::perms::owner_all);
  EXPECT_EQ(slurp(file), "a:1.2.3.4\r\n");
}

}  // namespace
}  // namespace hedgerow

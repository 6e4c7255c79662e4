#include "platform/linux/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

namespace hedgerow {
namespace {

Outcome failure(int error) {
  return Outcome::failed(std::generic_category().message(error));
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryPrefixFor(const std::string& path) {
  return "." + nameOf(path) + ".tmp-";
}

// "<digits>-<digits>": the rest of a temporary file's name after its prefix.
bool isTemporarySuffix(std::string_view rest) {
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// A file kept elsewhere through a symbolic link stays there: the save
// replaces the link's target, not the link. A dangling link is replaced.
std::string fileBehind(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Outcome PosixFiles::openOrCreate(const std::string& path, std::uint64_t& length) {
  // O_NONBLOCK: a pipe put where the file should be must not hang start-up.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return failure(errno);
  struct stat status {};
  const int statResult = ::fstat(fd, &status);
  const int statError = errno;
  ::close(fd);
  if (statResult != 0) return failure(statError);
  if (!S_ISREG(status.st_mode)) return Outcome::failed(kNotARegularFile);
  length = static_cast<std::uint64_t>(status.st_size);
  return Outcome::done();
}

Outcome PosixFiles::readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
  // Opening a FIFO for reading would wait for a writer; O_NONBLOCK returns at
  // once, and the type check below refuses it before any read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failure(errno);
  auto fail = [fd](Outcome outcome) {
    ::close(fd);
    return outcome;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(failure(errno));
  if (!S_ISREG(status.st_mode)) return fail(Outcome::failed(kNotARegularFile));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > maxBytes) return fail(Outcome::failed(tooLargeReason(maxBytes)));
  std::string content;
  content.reserve(static_cast<std::size_t>(size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(failure(errno));
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // The file may grow while it is read.
    if (content.size() > maxBytes) return fail(Outcome::failed(tooLargeReason(maxBytes)));
  }
  ::close(fd);
  bytes = std::move(content);
  return Outcome::done();
}

Outcome PosixFiles::writeAtomically(const std::string& path, std::string_view bytes) {
  // Every failure before the rename leaves the old file untouched; only the
  // temporary file has to go.
  static std::atomic<unsigned> counter{0};
  const std::string file = fileBehind(path);
  const std::string stem =
      directoryOf(file) + "/" + temporaryPrefixFor(file) + std::to_string(::getpid()) + "-";
  if (!allowed("open")) return failure(EIO);
  std::string temporary;
  int fd = -1;
  // The process id repeats across PID namespaces and after a crash, so a
  // name that is taken is passed over rather than failing the save.
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failure(errno);
  }
  if (fd < 0) return failure(EEXIST);
  // Tells removeLeftoverTemporaries that this file's writer is alive.
  ::flock(fd, LOCK_EX | LOCK_NB);
  auto fail = [&](int error, bool open) {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    return failure(error);
  };

  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    if (!allowed("write")) return fail(EIO, true);
    const std::size_t chunk = std::min(bytes.size() - written, kWriteChunk);
    const ssize_t done = ::write(fd, bytes.data() + written, chunk);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return fail(errno, true);
    written += static_cast<std::size_t>(done);
  }
  if (!allowed("fsync")) return fail(EIO, true);
  if (::fsync(fd) != 0) return fail(errno, true);
  if (!allowed("close")) return fail(EIO, true);
  if (::close(fd) != 0) return fail(errno, false);
  if (!allowed("rename")) return fail(EIO, false);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno, false);

  // The new content is in place; a directory that cannot be synced (some
  // file systems refuse) does not make the save a failure.
  const int directory = ::open(directoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return Outcome::done();
}

Outcome PosixFiles::removeLeftoverTemporaries(const std::string& path) {
  const std::string file = fileBehind(path);
  const std::string directory = directoryOf(file);
  const std::string prefix = temporaryPrefixFor(file);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return errno == ENOENT ? Outcome::done() : failure(errno);
  const int directoryFd = ::dirfd(listing);
  Outcome outcome = Outcome::done();
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !isTemporarySuffix(name.substr(prefix.size()))) continue;
    const int fd =
        ::openat(directoryFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat status {};
    // A writer holds its temporary file locked from creation to rename.
    const bool gone = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      now.tv_sec - status.st_mtim.tv_sec >= kLeftoverAge.count() &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (gone && ::unlinkat(directoryFd, entry->d_name, 0) != 0 && outcome.ok()) {
      outcome = failure(errno);
    }
    ::close(fd);
  }
  ::closedir(listing);
  return outcome;
}

Outcome PosixFiles::lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                                    std::unique_ptr<FileLock>& lock) {
  const int fd =
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return failure(errno);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      ::close(fd);
      return failure(error);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return Outcome::failed(kLockHeldElsewhere);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  lock = std::make_unique<PosixFileLock>(fd);
  return Outcome::done();
}

}  // namespace hedgerow

#include "platform/linux/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace hedgerow {
namespace {

FileError errorFor(const std::string& path, int error) {
  return FileError{path, std::generic_category().message(error)};
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Unique within the process; the pid keeps two instances apart.
std::string temporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::string directory = directoryOf(path);
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter++);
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

}  // namespace

std::optional<FileError> PosixFiles::openOrCreate(const std::string& path, std::uint64_t& length) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errorFor(path, errno);
  struct stat status {};
  const int statResult = ::fstat(fd, &status);
  const int statError = errno;
  ::close(fd);
  if (statResult != 0) return errorFor(path, statError);
  length = static_cast<std::uint64_t>(status.st_size);
  return std::nullopt;
}

std::optional<FileError> PosixFiles::readAll(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errorFor(path, errno);
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return errorFor(path, error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  bytes = std::move(content);
  return std::nullopt;
}

std::optional<FileError> PosixFiles::writeAtomically(const std::string& path,
                                                     std::string_view bytes) {
  // Every failure before the rename leaves the old file untouched; only the
  // temporary file has to go. Errors name the path the caller gave.
  const std::string file = fileBehind(path);
  const std::string temporary = temporaryPathFor(file);
  if (!allowed("open")) return errorFor(path, EIO);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errorFor(path, errno);
  auto fail = [&](int error, bool open) {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    return errorFor(path, error);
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
  return std::nullopt;
}

}  // namespace hedgerow

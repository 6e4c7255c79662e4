/*
 * Implements the Files interface with the wide Win32 file calls: it probes a file's length, reads
 * a file whole under a byte cap, replaces a file through a temporary file and a rename, sweeps
 * stale temporaries, and takes an exclusive byte-range lock. Each path is converted from UTF-8 to
 * UTF-16 before it reaches the system. Failures come back as Outcomes that carry the system's
 * error text. writeAtomically and removeLeftoverTemporaries share the
 * "<path>.tmp-<digits>-<digits>" naming that isTemporarySuffix checks. A granted lock lives in a
 * Win32FileLock, which unlocks and closes its handle when it is destroyed.
 */
#include "platform/win32/win32_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// Wraps the system's text for a code in a failed Outcome.
Outcome failure(DWORD code) {
  return Outcome::failed(systemErrorText(code));
}

// The most one WriteFile call is given (1 MiB), so a chunk's length always fits the call's DWORD
// however large the whole buffer is.
constexpr DWORD kChunk = 1 << 20;

// Disk files only: not a directory, pipe, console or other device.
bool isRegularFile(HANDLE file) {
  // A directory handle can also report a disk type, so the directory attribute is checked as well.
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(file, &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns everything before the last slash or backslash: "C:\d\list.txt" gives "C:\d", and a bare
// "list.txt" gives ".".
std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "<digits>-<digits>": the rest of a temporary file's name after its prefix.
bool isTemporarySuffix(std::string_view rest) {
  const auto dash = rest.find('-');
  // Refuses an empty leading part ("-5"), no dash at all ("12"), and an empty trailing part
  // ("12-"). "1234-7" passes on to the digit checks, and "12-x" then fails them.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Owns the lock file's handle. Copying is deleted, so the unlock and close happen exactly once.
class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE file) : file_(file) {}
  ~Win32FileLock() override {
    OVERLAPPED at{};
    // Releases the same one-byte range at offset 0 that lockExclusively locked.
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  HANDLE file_;
};

}  // namespace

// Opens the file, or creates it empty, only to learn its length; the handle is closed before
// returning, and a new file reports 0.
Outcome Win32Files::openOrCreate(const std::string& path, std::uint64_t& length) {
  // Asking for write access makes a read-only file, or a directory, fail here.
  HANDLE file = CreateFileW(widePathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(GetLastError());
  const bool regular = isRegularFile(file);
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size);
  // Taken straight after GetFileSizeEx, before CloseHandle can change the thread's last error.
  const DWORD sizeError = GetLastError();
  CloseHandle(file);
  // The type is checked before the size result, so a device reports kNotARegularFile rather than a
  // size error.
  if (!regular) return Outcome::failed(kNotARegularFile);
  if (!sized) return failure(sizeError);
  length = static_cast<std::uint64_t>(size.QuadPart);
  return Outcome::done();
}

Outcome Win32Files::readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
  // Backup semantics let a directory open, so that it is refused as what it
  // is rather than as "access denied".
  HANDLE file = CreateFileW(widePathFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(GetLastError());
  // Every return after a successful open goes through this lambda, so the handle is closed on each
  // path.
  auto fail = [file](Outcome outcome) {
    CloseHandle(file);
    return outcome;
  };
  if (!isRegularFile(file)) return fail(Outcome::failed(kNotARegularFile));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return fail(failure(GetLastError()));
  // Checked before any reading, so an oversized file fails without allocating: with maxBytes 1000,
  // a 1001-byte file stops here.
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    return fail(Outcome::failed(tooLargeReason(maxBytes)));
  }
  std::string content;
  // Only a hint taken from the size before reading; the loop below handles a file that has since
  // changed.
  content.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return fail(failure(GetLastError()));
    // Zero bytes on a synchronous read means the end of the file.
    if (got == 0) break;
    content.append(buffer, got);
    // The file may grow while it is read.
    if (content.size() > maxBytes) return fail(Outcome::failed(tooLargeReason(maxBytes)));
  }
  CloseHandle(file);
  bytes = std::move(content);
  return Outcome::done();
}

// Writes the bytes to a fresh temporary file beside the target, flushes and closes it, and then
// renames it over the target.
Outcome Win32Files::writeAtomically(const std::string& path, std::string_view bytes) {
  // Every failure before the rename leaves the old file untouched; only the
  // temporary file has to go.
  static std::atomic<unsigned> counter{0};
  // For "C:\d\list.txt" in process 4120, the names tried are "C:\d\list.txt.tmp-4120-0", then
  // "-1", and so on.
  const std::string stem = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-";
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A process id seen again after a crash left its file behind: a name that
  // is taken is passed over rather than failing the save.
  for (int attempt = 0; attempt < 1000 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = widePathFromUtf8(stem + std::to_string(counter++));
    // CREATE_NEW fails on an existing name instead of truncating it. A share mode of 0 keeps
    // others out, which is what makes removeLeftoverTemporaries' delete fail while this writer
    // works.
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return failure(GetLastError());
    }
  }
  // Reached only after 1000 names in a row were taken.
  if (file == INVALID_HANDLE_VALUE) return failure(ERROR_FILE_EXISTS);
  // The flag says whether the handle still needs closing; after a failed CloseHandle only the
  // delete remains.
  auto fail = [&](DWORD error, bool open) {
    if (open) CloseHandle(file);
    DeleteFileW(temporary.c_str());
    return failure(error);
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    // A 2.5 MiB buffer goes out as 1 MiB, 1 MiB and then 0.5 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kChunk));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) {
      return fail(GetLastError(), true);
    }
    // Advances by what WriteFile reports, so a short write is continued on the next pass.
    written += done;
  }
  // The data reaches the disk before the file takes the target's name.
  if (!FlushFileBuffers(file)) return fail(GetLastError(), true);
  // The handle must be closed before MoveFileExW can rename the file.
  if (!CloseHandle(file)) return fail(GetLastError(), false);
  // The old file is first touched here.
  if (!MoveFileExW(temporary.c_str(), widePathFromUtf8(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(GetLastError(), false);
  }
  return Outcome::done();
}

Outcome Win32Files::removeLeftoverTemporaries(const std::string& path) {
  // The bare file name plus ".tmp-". When the path has no separator, npos + 1 wraps to 0 and the
  // whole path is used: "C:\d\list.txt" gives "list.txt.tmp-".
  const std::string prefix = path.substr(path.find_last_of("\\/") + 1) + ".tmp-";
  const std::string directory = directoryOf(path);
  WIN32_FIND_DATAW found{};
  // The wildcard matches more than the naming does, so each name found is checked again below.
  HANDLE search = FindFirstFileW(widePathFromUtf8(path + ".tmp-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Having no match, or no folder at all, leaves nothing to clean.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Outcome::done()
                                                                          : failure(error);
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Combines a FILETIME's two halves into one count of 100-nanosecond ticks.
  auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  Outcome outcome = Outcome::done();
  do {
    const std::string name = utf8FromWide(found.cFileName);
    // "list.txt.tmp-4120-7" is considered; "list.txt.tmp-old" is skipped.
    if (!name.starts_with(prefix) || !isTemporarySuffix(name.substr(prefix.size()))) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    const std::uint64_t written = ticks(found.ftLastWriteTime);
    // Keeps files stamped later than now, and files younger than kLeftoverAge: with 60 s, a file
    // written 30 s ago stays.
    if (ticks(now) < written ||
        ticks(now) - written < static_cast<std::uint64_t>(kLeftoverAge.count()) * kTicksPerSecond) {
      continue;
    }
    // A writer keeps its temporary file open without sharing until it is
    // renamed, so the delete fails while it is at work.
    if (!DeleteFileW(widePathFromUtf8(directory + "\\" + name).c_str())) {
      const DWORD error = GetLastError();
      // Only the first error other than a sharing violation is kept, and the sweep goes on through
      // the rest.
      if (error != ERROR_SHARING_VIOLATION && outcome.ok()) outcome = failure(error);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return outcome;
}

// Opens or creates the lock file, then retries a non-blocking exclusive lock on its first byte
// until it is granted, a real error occurs, or the wait expires.
Outcome Win32Files::lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                                    std::unique_ptr<FileLock>& lock) {
  // The wide share mode lets every process open the lock file at once; exclusion comes from
  // LockFileEx alone.
  HANDLE file = CreateFileW(widePathFromUtf8(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(GetLastError());
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED at{};
    // LOCKFILE_FAIL_IMMEDIATELY returns at once instead of blocking, which lets the deadline be
    // enforced here.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    const DWORD error = GetLastError();
    // Both codes are taken to mean that another handle holds the byte.
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      CloseHandle(file);
      return failure(error);
    }
    // Checked after an attempt, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      return Outcome::failed(kLockHeldElsewhere);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The handle passes to the lock object, whose destructor releases the lock.
  lock = std::make_unique<Win32FileLock>(file);
  return Outcome::done();
}

}  // namespace hedgerow

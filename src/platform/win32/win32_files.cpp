#include "platform/win32/win32_files.h"

#include <algorithm>
#include <atomic>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"

namespace hedgerow {
namespace {

FileError errorFor(const std::string& path, DWORD code) {
  return FileError{path, systemErrorText(code)};
}

// Unique within the process; the process id keeps two instances apart.
std::string temporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
}

constexpr DWORD kChunk = 1 << 20;

}  // namespace

std::optional<FileError> Win32Files::openOrCreate(const std::string& path, std::uint64_t& length) {
  // Asking for write access makes a read-only file, or a directory, fail here.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errorFor(path, GetLastError());
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size);
  const DWORD sizeError = GetLastError();
  CloseHandle(file);
  if (!sized) return errorFor(path, sizeError);
  length = static_cast<std::uint64_t>(size.QuadPart);
  return std::nullopt;
}

std::optional<FileError> Win32Files::readAll(const std::string& path, std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errorFor(path, GetLastError());
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return errorFor(path, error);
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  bytes = std::move(content);
  return std::nullopt;
}

std::optional<FileError> Win32Files::writeAtomically(const std::string& path,
                                                     std::string_view bytes) {
  // Every failure before the rename leaves the old file untouched; only the
  // temporary file has to go.
  const std::string temporary = temporaryPathFor(path);
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errorFor(path, GetLastError());
  auto fail = [&](DWORD error, bool open) {
    if (open) CloseHandle(file);
    DeleteFileA(temporary.c_str());
    return errorFor(path, error);
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kChunk));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) {
      return fail(GetLastError(), true);
    }
    written += done;
  }
  if (!FlushFileBuffers(file)) return fail(GetLastError(), true);
  if (!CloseHandle(file)) return fail(GetLastError(), false);
  if (!MoveFileExA(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(GetLastError(), false);
  }
  return std::nullopt;
}

}  // namespace hedgerow

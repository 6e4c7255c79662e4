// File access for the program's own files. Errors come back as text that
// names the reason, ready to show to the user; nothing here shows messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hedgerow {

struct FileError {
  std::string path;
  std::string reason;  // "Permission denied", "No space left on device" ...
};

class Files {
 public:
  virtual ~Files() = default;
  // Opens the file for reading and writing, creating it empty when missing,
  // and returns its length in bytes. Fails for a directory, a read-only or
  // unreadable file, or a directory where the file cannot be created.
  virtual std::optional<FileError> openOrCreate(const std::string& path, std::uint64_t& length) = 0;
  // Reads the whole file.
  virtual std::optional<FileError> readAll(const std::string& path, std::string& bytes) = 0;
  // Replaces the file's content: writes a temporary file in the same
  // directory, flushes it to disk and renames it over the old one. On failure
  // the old file is left as it was and the temporary file is removed.
  virtual std::optional<FileError> writeAtomically(const std::string& path,
                                                   std::string_view bytes) = 0;
};

}  // namespace hedgerow

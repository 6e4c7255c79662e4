// The program's files on Windows, through the ANSI file calls. Paths are
// single-byte text in the system code page.
#pragma once

#include "platform/files.h"

namespace hedgerow {

class Win32Files : public Files {
 public:
  std::optional<FileError> openOrCreate(const std::string& path, std::uint64_t& length) override;
  std::optional<FileError> readAll(const std::string& path, std::string& bytes) override;
  // The temporary file is "<path>.tmp-<process id>-<n>"; the rename replaces
  // the old file and is written through before it returns.
  std::optional<FileError> writeAtomically(const std::string& path,
                                           std::string_view bytes) override;
};

}  // namespace hedgerow

// The program's files on Windows, through the wide file calls: paths are
// UTF-8 in the program and UTF-16 at the system, and paths beyond the
// 260-character limit work. Contents are bytes, never translated.
#pragma once

#include <chrono>

#include "platform/files.h"

namespace hedgerow {

class Win32Files : public Files {
 public:
  Outcome openOrCreate(const std::string& path, std::uint64_t& length) override;
  Outcome readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) override;
  // The temporary file is "<path>.tmp-<process id>-<n>", open without
  // sharing while it is written; a name that is taken is passed over for the
  // next n. The rename replaces the old file and is written through before
  // it returns.
  Outcome writeAtomically(const std::string& path, std::string_view bytes) override;
  // Removes "<path>.tmp-*" files that no process holds open and that were
  // last written more than kLeftoverAge ago.
  Outcome removeLeftoverTemporaries(const std::string& path) override;
  // LockFileEx on the lock file's first byte, polled until the wait runs out.
  Outcome lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                          std::unique_ptr<FileLock>& lock) override;

  static constexpr std::chrono::seconds kLeftoverAge{60};
};

}  // namespace hedgerow

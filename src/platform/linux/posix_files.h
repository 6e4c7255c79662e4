// The program's files on a POSIX file system.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace hedgerow {

class PosixFiles : public Files {
 public:
  // Asked before each step of a write ("open", "write", "fsync", "close",
  // "rename"); returning false makes that step fail as an I/O error. Lets
  // tests interrupt a save anywhere; the program uses none.
  using FaultHook = std::function<bool(std::string_view step)>;

  PosixFiles() = default;
  explicit PosixFiles(FaultHook faultHook) : faultHook_(std::move(faultHook)) {}

  Outcome openOrCreate(const std::string& path, std::uint64_t& length) override;
  Outcome readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) override;
  // The temporary file is ".<name>.tmp-<process id>-<n>" beside the file,
  // flock()ed by its writer while it exists; a name that is taken (a
  // leftover, or a process id seen again in another PID namespace) is passed
  // over for the next n. Also keeps the old file's permission bits, and
  // syncs the directory after the rename so the new name survives a power
  // cut. A file is written in pieces of at most kWriteChunk bytes.
  Outcome writeAtomically(const std::string& path, std::string_view bytes) override;
  // Removes ".<name>.tmp-*" files that no process holds locked and that
  // were last written more than kLeftoverAge ago.
  Outcome removeLeftoverTemporaries(const std::string& path) override;
  // flock() on the lock file, polled until the wait runs out.
  Outcome lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                          std::unique_ptr<FileLock>& lock) override;

  static constexpr std::size_t kWriteChunk = 64 * 1024;
  // A writer's temporary file is renamed within moments of its last write;
  // one this old with no lock on it belongs to no save in progress.
  static constexpr std::chrono::seconds kLeftoverAge{60};

 private:
  bool allowed(std::string_view step) const { return !faultHook_ || faultHook_(step); }
  FaultHook faultHook_;
};

}  // namespace hedgerow

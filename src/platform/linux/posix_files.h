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

  std::optional<FileError> openOrCreate(const std::string& path, std::uint64_t& length) override;
  std::optional<FileError> readAll(const std::string& path, std::string& bytes) override;
  // Also keeps the old file's permission bits, and syncs the directory after
  // the rename so the new name survives a power cut. A file is written in
  // pieces of at most kWriteChunk bytes.
  std::optional<FileError> writeAtomically(const std::string& path,
                                           std::string_view bytes) override;

  static constexpr std::size_t kWriteChunk = 64 * 1024;

 private:
  bool allowed(std::string_view step) const { return !faultHook_ || faultHook_(step); }
  FaultHook faultHook_;
};

}  // namespace hedgerow

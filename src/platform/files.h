// File access for the program's own files and for files the user hands it.
// Paths are UTF-8 text; contents are bytes. A failure comes back as an
// Outcome whose reason a person can read ("Permission denied"); the caller
// knows the path and names it. Nothing here shows messages. Called from the
// user-interface thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace hedgerow {

// The reason readAll gives for a directory, pipe, device or socket.
inline constexpr const char* kNotARegularFile = "It is not a regular file";
// The reason lockExclusively gives when the wait ran out.
inline constexpr const char* kLockHeldElsewhere = "Another program holds the lock";

// The reason readAll gives for a file above its byte limit.
inline std::string tooLargeReason(std::uint64_t limit) {
  return "It is larger than " + std::to_string(limit) + " bytes";
}

// Held while alive; released when destroyed (and by the system when the
// process ends, however it ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Files {
 public:
  virtual ~Files() = default;

  // Opens the file for reading and writing, creating it empty when missing,
  // and gives its length in bytes. Fails for anything but a regular file, a
  // read-only or unreadable file, or a directory where the file cannot be
  // created. Never blocks on a pipe or device.
  virtual Outcome openOrCreate(const std::string& path, std::uint64_t& length) = 0;

  // Reads the whole file into bytes. Refuses, without reading and without
  // waiting, anything but a regular file (kNotARegularFile) and a file of
  // more than maxBytes bytes (tooLargeReason(maxBytes)). bytes is left as it
  // was on failure.
  virtual Outcome readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) = 0;

  // Replaces the file's content: writes a temporary file in the same
  // directory under a name no other file has, flushes it to disk and renames
  // it over the old one. On failure the old file is left as it was and the
  // temporary file is removed.
  virtual Outcome writeAtomically(const std::string& path, std::string_view bytes) = 0;

  // Removes temporary files that an earlier writeAtomically of path left in
  // its directory when its process died mid-save. A temporary file whose
  // writer may still be at work is kept. Other files are never touched.
  virtual Outcome removeLeftoverTemporaries(const std::string& path) = 0;

  // Takes an exclusive lock, held across processes, on the lock file at
  // lockPath (created when missing, never removed), waiting at most wait for
  // another holder to let go (reason kLockHeldElsewhere when it does not).
  // On success lock holds it.
  virtual Outcome lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                                  std::unique_ptr<FileLock>& lock) = 0;
};

}  // namespace hedgerow

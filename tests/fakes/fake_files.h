// Files in memory, with failures to order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/files.h"

namespace hedgerow::fakes {

class FakeFiles : public Files {
 public:
  Outcome openOrCreate(const std::string& path, std::uint64_t& length) override;
  Outcome readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) override;
  // Writes "<path>.tmp" first, as a real binding does, unless that name is
  // taken (then "<path>.tmp1" ...), and renames it over path.
  Outcome writeAtomically(const std::string& path, std::string_view bytes) override;
  // Removes "<path>.tmp*" entries not in busyTemporaries.
  Outcome removeLeftoverTemporaries(const std::string& path) override;
  // Fails at once with kLockHeldElsewhere while the lock is held, by this
  // object or because the path is in heldElsewhere, whatever the wait.
  Outcome lockExclusively(const std::string& lockPath, std::chrono::milliseconds wait,
                          std::unique_ptr<FileLock>& lock) override;

  std::map<std::string, std::string> contents;
  std::set<std::string> unopenable;       // openOrCreate and readAll fail ("Permission denied")
  std::set<std::string> unwritable;       // writeAtomically fails ("No space left on device")
  std::set<std::string> special;          // not regular files: a pipe, a device (kNotARegularFile)
  std::set<std::string> heldElsewhere;    // lock files another process holds
  std::set<std::string> busyTemporaries;  // temporaries whose writer is still at work
  std::set<std::string> locked;           // lock files this object holds now
  int writes = 0;
  // Called between the temporary write and the rename; lets a test act as
  // another instance saving at that moment.
  std::function<void(const std::string& path)> beforeRename;
};

}  // namespace hedgerow::fakes

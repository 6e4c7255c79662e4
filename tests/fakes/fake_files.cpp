/*
 * Implements FakeFiles over an in-memory map from path to contents, with test-filled sets that
 * make chosen paths fail to open, write or lock. Locks are tracked in the locked set by a private
 * FakeFileLock. It adds its path when made and removes it when destroyed, so releasing a lock is
 * just dropping its pointer.
 */
#include "fakes/fake_files.h"

namespace hedgerow::fakes {
namespace {

// Keeps a reference to its FakeFiles' locked set, so every lock must be destroyed before that
// FakeFiles.
class FakeFileLock : public FileLock {
 public:
  FakeFileLock(std::set<std::string>& locked, std::string path)
      : locked_(locked), path_(std::move(path)) {
    locked_.insert(path_);
  }
  ~FakeFileLock() override { locked_.erase(path_); }
  FakeFileLock(const FakeFileLock&) = delete;
  FakeFileLock& operator=(const FakeFileLock&) = delete;

 private:
  std::set<std::string>& locked_;
  std::string path_;
};

}  // namespace

Outcome FakeFiles::openOrCreate(const std::string& path, std::uint64_t& length) {
  if (unopenable.count(path)) return Outcome::failed("Permission denied");
  if (special.count(path)) return Outcome::failed(kNotARegularFile);
  // operator[] adds an empty file for a missing path, which is how this fake creates it.
  length = contents[path].size();
  return Outcome::done();
}

Outcome FakeFiles::readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
  if (unopenable.count(path)) return Outcome::failed("Permission denied");
  if (special.count(path)) return Outcome::failed(kNotARegularFile);
  auto it = contents.find(path);
  if (it == contents.end()) return Outcome::failed("No such file or directory");
  // A file of exactly maxBytes is still read; only a larger one fails.
  if (it->second.size() > maxBytes) return Outcome::failed(tooLargeReason(maxBytes));
  bytes = it->second;
  return Outcome::done();
}

Outcome FakeFiles::writeAtomically(const std::string& path, std::string_view bytes) {
  if (unwritable.count(path)) return Outcome::failed("No space left on device");
  std::string temporary = path + ".tmp";
  // Probes .tmp, .tmp1, .tmp2 and so on until a free name turns up, so a write started inside
  // beforeRename for the same path lands in another temporary.
  for (int n = 1; contents.count(temporary); ++n) temporary = path + ".tmp" + std::to_string(n);
  contents[temporary] = std::string(bytes);
  if (beforeRename) beforeRename(path);
  // Anything beforeRename wrote to path is overwritten here, so the rename that runs last wins.
  contents[path] = std::move(contents[temporary]);
  contents.erase(temporary);
  ++writes;
  return Outcome::done();
}

Outcome FakeFiles::removeLeftoverTemporaries(const std::string& path) {
  const std::string prefix = path + ".tmp";
  // The map is sorted, so every key starting with the prefix follows lower_bound in one run; busy
  // temporaries are stepped over and the rest are erased.
  for (auto it = contents.lower_bound(prefix);
       it != contents.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    it = busyTemporaries.count(it->first) ? std::next(it) : contents.erase(it);
  }
  return Outcome::done();
}

Outcome FakeFiles::lockExclusively(const std::string& lockPath, std::chrono::milliseconds,
                                   std::unique_ptr<FileLock>& lock) {
  if (unopenable.count(lockPath)) return Outcome::failed("Permission denied");
  if (locked.count(lockPath) || heldElsewhere.count(lockPath)) {
    return Outcome::failed(kLockHeldElsewhere);
  }
  // Creates an empty lock file if none exists, leaving existing contents alone; the wait is
  // ignored, since a held lock has already failed at once.
  contents.try_emplace(lockPath);
  lock = std::make_unique<FakeFileLock>(locked, lockPath);
  return Outcome::done();
}

}  // namespace hedgerow::fakes

// The in-memory files keep the promises the real bindings keep.
#include "fakes/fake_files.h"

#include <string>
#include <vector>

#include "platform/files_contract.h"

namespace hedgerow {
namespace {

// Every test file is kept under "/fake/" in the fake's contents map. names() strips that
// six-character prefix and skips any other path.
class FakeFilesHarness {
 public:
  Files& files() { return files_; }
  std::string path(const std::string& name) { return "/fake/" + name; }
  void put(const std::string& name, const std::string& bytes) {
    files_.contents[path(name)] = bytes;
  }
  std::string get(const std::string& name) { return files_.contents.at(path(name)); }
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& [file, bytes] : files_.contents) {
      if (file.starts_with("/fake/")) found.push_back(file.substr(6));
    }
    return found;
  }
  // A directory is modelled as an empty entry marked both special and unwritable.
  void makeDirectory(const std::string& name) {
    files_.contents[path(name)];
    files_.special.insert(path(name));
    files_.unwritable.insert(path(name));
  }
  std::string plantLeftover(const std::string& name, int number, bool writerAlive) {
    // For name "a" and number 3, the leftover is "a.tmp3". A live writer marks it busy.
    const std::string leftover = name + ".tmp" + std::to_string(number);
    put(leftover, "half a save");
    if (writerAlive) files_.busyTemporaries.insert(path(leftover));
    return leftover;
  }
  // Occupies ".tmp" and then ".tmp1" up to ".tmp" followed by count minus 1. For count 3 that
  // takes "a.tmp", "a.tmp1" and "a.tmp2".
  void takeNextTemporaryNames(const std::string& name, int count) {
    put(name + ".tmp", "taken");
    for (int n = 1; n < count; ++n) put(name + ".tmp" + std::to_string(n), "taken");
  }

 private:
  fakes::FakeFiles files_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, FilesContract, FakeFilesHarness);

}  // namespace
}  // namespace hedgerow

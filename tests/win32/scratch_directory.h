// A fresh directory under the Windows temporary folder, removed with its
// files when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win32/win32_api.h"

namespace hedgerow {

class ScratchDirectory {
 public:
  // The name joins the temporary folder, the process id and a per-process counter, so two
  // directories in one process get different paths, as do two test processes running at once; for
  // example, process 4120 gets hedgerow-test-4120-0 and then hedgerow-test-4120-1.
  ScratchDirectory() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(sizeof base, base);
    static int counter = 0;
    path_ = std::string(base) + "hedgerow-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter++);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    // Errors are collected here and ignored, so the destructor never throws.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      // This only clears attributes, such as read-only, that a test set on a top-level entry
      // before removal; nested entries are not visited.
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // path + "\" + name
  std::string file(const std::string& name) const { return path_ + "\\" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace hedgerow

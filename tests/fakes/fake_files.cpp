#include "fakes/fake_files.h"

namespace hedgerow::fakes {

std::optional<FileError> FakeFiles::openOrCreate(const std::string& path, std::uint64_t& length) {
  if (unopenable.count(path)) return FileError{path, "Permission denied"};
  length = contents[path].size();
  return std::nullopt;
}

std::optional<FileError> FakeFiles::readAll(const std::string& path, std::string& bytes) {
  if (unopenable.count(path)) return FileError{path, "Permission denied"};
  auto it = contents.find(path);
  if (it == contents.end()) return FileError{path, "No such file or directory"};
  bytes = it->second;
  return std::nullopt;
}

std::optional<FileError> FakeFiles::writeAtomically(const std::string& path,
                                                    std::string_view bytes) {
  if (unwritable.count(path)) return FileError{path, "No space left on device"};
  contents[path] = std::string(bytes);
  ++writes;
  return std::nullopt;
}

}  // namespace hedgerow::fakes

// Files in memory, with failures to order.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace hedgerow::fakes {

class FakeFiles : public Files {
 public:
  std::optional<FileError> openOrCreate(const std::string& path, std::uint64_t& length) override;
  std::optional<FileError> readAll(const std::string& path, std::string& bytes) override;
  std::optional<FileError> writeAtomically(const std::string& path,
                                           std::string_view bytes) override;

  std::map<std::string, std::string> contents;
  std::set<std::string> unopenable;  // openOrCreate and readAll fail ("Permission denied")
  std::set<std::string> unwritable;  // writeAtomically fails ("No space left on device")
  int writes = 0;
};

}  // namespace hedgerow::fakes

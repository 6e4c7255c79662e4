// The status pane: the program's only record, kept for the life of the
// window. Bounded so that a reconnect loop cannot grow memory without end.
#pragma once

#include <cstddef>
#include <string>

#include "platform/controls.h"

namespace hedgerow {

class StatusPane {
 public:
  // Keeps at least the newest keepLines lines.
  explicit StatusPane(TextBox& box, std::size_t keepLines = 4000);
  void clear();
  // Appends text as it is (callers end their lines with CR LF).
  void append(const std::string& text);
  std::string text() const { return box_.text(); }

 private:
  TextBox& box_;
  std::size_t keepLines_;
  std::size_t lines_ = 0;
};

}  // namespace hedgerow

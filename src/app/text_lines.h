// Reading the program's text files line by line.
#pragma once

#include <cstddef>
#include <string_view>

namespace hedgerow {

// Walks text the way the program's file readers take it: CR LF or a lone CR
// ends a line, a lone LF is an ordinary character of the line, and the end
// marker is not part of the line. A last line without an end marker is still
// read; empty text has no lines. The text must outlive the reader.
class TextLineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) {}
  bool atEnd() const { return position_ >= text_.size(); }
  // The next line; the empty view at the end.
  std::string_view next();

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace hedgerow

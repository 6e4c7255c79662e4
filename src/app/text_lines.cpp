/*
 * Yields lines one at a time by moving position_ past each CR and past one LF right after it.
 */
#include "app/text_lines.h"

namespace hedgerow {

std::string_view TextLineReader::next() {
  if (atEnd()) return {};
  const std::size_t start = position_;
  const std::size_t cr = text_.find('\r', start);
  if (cr == std::string_view::npos) {
    position_ = text_.size();
    return text_.substr(start);
  }
  position_ = cr + 1;
  // So "a\r\nb\rc" yields "a", "b" and "c".
  if (position_ < text_.size() && text_[position_] == '\n') ++position_;
  return text_.substr(start, cr - start);
}

}  // namespace hedgerow

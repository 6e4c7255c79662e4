// Text at the edge of the wide Windows API: the program holds UTF-8, the
// system takes UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace hedgerow {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// path in the form the wide file calls take whatever its length: a path
// that reaches the system's 260-character limit is made absolute and given
// the "\\?\" prefix (UNC paths "\\?\UNC\"), which lifts the limit.
std::wstring widePathFromUtf8(std::string_view path);

}  // namespace hedgerow

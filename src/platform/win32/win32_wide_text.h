// The edge between the program's UTF-8 text and the system's UTF-16: paths,
// registry names and command lines cross it here, so a folder named
// "Hedgerow 日本 ✓" reaches the wide API whole instead of through the
// single-byte code page.
#pragma once

#include <string>
#include <string_view>

namespace hedgerow {

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

}  // namespace hedgerow

// IPv4 addresses as numbers.
#pragma once

#include <optional>
#include <string_view>

namespace hedgerow {

// a.b.c.d as a*16777216 + b*65536 + c*256 + d, in a double: no sign wrap, and
// octets are not range-checked, so "1.2.3.300" is 16909356.
using IpNumber = double;

// Converts dotted text. The first four dot-separated pieces count (further
// ones are ignored); each is a decimal number with optional blanks around it
// and an optional sign. Returns nothing for fewer than four pieces, an
// empty or non-numeric piece among them, or pieces so large that the sum is
// not a finite number. Pure; any thread.
std::optional<IpNumber> parseIpNumber(std::string_view text);

// The numeric value at the start of text, the way the settings and import
// readers take it: blanks, tabs and line feeds anywhere are skipped; a sign,
// digits, a decimal point and an exponent are read up to the first character
// that cannot continue the number; no number at the start gives 0.
double leadingNumber(std::string_view text);

}  // namespace hedgerow

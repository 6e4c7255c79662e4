// Dotted text to IpNumber on any bytes: a result is always a finite number,
// only the first four pieces and the blanks around them count, dotted quads
// come out as the octets say, and the leading-number reader is finite too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "blocklist/drop_import.h"
#include "blocklist/ip_number.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  using fuzz::require;
  const std::string text(fuzz::inputText(data, size));
  const auto number = parseIpNumber(text);
  if (number) require(std::isfinite(*number), "a converted address is finite");

  if (std::count(text.begin(), text.end(), '.') >= 3) {
    require(parseIpNumber(text + ".9") == number, "pieces after the fourth are ignored");
    require(parseIpNumber(" \t" + text) == number, "blanks before the text are ignored");
  } else {
    require(!number, "fewer than four pieces do not convert");
  }

  // The first four bytes as a dotted quad, the way the guard writes an address.
  if (size >= 4) {
    const std::string quad = std::to_string(data[0]) + "." + std::to_string(data[1]) + "." +
                             std::to_string(data[2]) + "." + std::to_string(data[3]);
    const double expected = data[0] * 16777216.0 + data[1] * 65536.0 + data[2] * 256.0 + data[3];
    require(parseIpNumber(quad) == expected, "a dotted quad converts to its octets");
  }

  require(std::isfinite(leadingNumber(text)), "a leading number is finite");
  require(std::isfinite(checkNumberValue(text)), "a check number is finite");
  return 0;
}

// Helpers shared by the fuzz targets. A failed property aborts, so libFuzzer
// keeps the input as a crash and the seed replay test fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "blocklist/block_table.h"

namespace hedgerow::fuzz {

// Aborts, naming the property, unless holds.
inline void require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(property.size()),
               property.data());
  std::abort();
}

inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its NUL bytes into at most count parts; the last part
// keeps any further NULs. Missing parts are empty.
inline std::vector<std::string_view> splitAtNul(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

// Block table number which (0 to 3), emptied. The tables live for the whole
// run: a fresh 4097-slot table per input would cost more than the parsing.
// Removing from the end costs only the entries in use; the targets keep the
// tables dense, so no entry is left behind.
inline BlockTable& emptyTable(int which) {
  static auto* tables = new BlockTable[4];
  BlockTable& table = tables[which];
  while (table.count() > 0) table.remove(table.count() - 1);
  return table;
}

}  // namespace hedgerow::fuzz

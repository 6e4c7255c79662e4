// The dotted-quad text of an address as the connection table gives it.
#pragma once

#include <cstdint>
#include <string>

namespace hedgerow {

// "a.b.c.d", first octet the most significant byte of address. Pure.
inline std::string addressText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xff) + "." +
         std::to_string(address >> 8 & 0xff) + "." + std::to_string(address & 0xff);
}

}  // namespace hedgerow

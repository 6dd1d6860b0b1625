/*
 * Computes 64-bit FNV-1a over the bytes and formats the hash as 16 hex digits, a dash and the byte
 * count.
 */
#include "commands/imports/content_hash.h"

#include <cstdio>

namespace zelvo {

std::string content_hash(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t OFFSET_BASIS = 0xcbf29ce484222325ull;
  constexpr std::uint64_t PRIME = 0x100000001b3ull;
  std::uint64_t h = OFFSET_BASIS;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= PRIME;
  }
  char hex[17];
  // %016llx zero-pads, so the hex part is always 16 digits long.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(hex, 16) + "-" + std::to_string(bytes.size());
}

}  // namespace zelvo

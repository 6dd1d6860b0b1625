#pragma once
// The content hash that tells whether the library already holds a picture:
// 64-bit FNV-1a of all the bytes as 16 lower-case hex digits, "-", and the
// byte count in decimal ("abc" gives "e71fa2190541574b-3"). Stored in
// items.hash; two pictures are the same exactly when their hashes are equal.
#include <cstdint>
#include <span>
#include <string>

namespace zelvo {

std::string content_hash(std::span<const std::uint8_t> bytes);

}  // namespace zelvo

#pragma once
// The alternate icon pictures (1024 x 1024 PNG) carried in the executable.
#include <cstdint>
#include <span>
#include <string_view>

namespace zelvo::platform {

// The PNG bytes of the alternate icon with this id; empty for any other id.
std::span<const std::uint8_t> app_icon_picture(std::string_view id);

}  // namespace zelvo::platform

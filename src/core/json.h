#pragma once
// JSON on the bridge keeps key order as written, so answers read as records.
#include <nlohmann/json.hpp>

namespace zelvo {
using Json = nlohmann::ordered_json;
}

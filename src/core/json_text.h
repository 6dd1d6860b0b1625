#pragma once
// JSON text written straight from values, for answers too long to build as a
// tree first. The text is exactly what the tree's compact dump would give
// (UTF-8 kept, the same escapes), so a value reads the same either way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelvo {

// The bytes of JSON text being written; an answer carries them without a copy.
using JsonText = Json::binary_t::container_type;

inline void append_raw(JsonText& out, std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  out.insert(out.end(), p, p + text.size());
}
// Appends `text` as a JSON string. The text must be valid UTF-8.
void append_json_string(JsonText& out, std::string_view text);
// Appends a JSON number.
void append_json_int(JsonText& out, std::int64_t value);

// A value already written as JSON text, carried in an answer in place of its
// tree; only a call that takes written answers (Call::takes_written) gets one.
Json written_json(JsonText text);
bool is_written_json(const Json& value);
// The text of a written value.
std::string_view written_json_text(const Json& value);

}  // namespace zelvo

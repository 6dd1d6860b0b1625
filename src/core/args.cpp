/*
 * Turns one call's JSON arguments into typed values, one key at a time. Every reader first goes
 * through lookup, which refuses a call with a raw body and, for a required key, an absent one. It
 * then checks the JSON type and wraps any mismatch with invalid(), so each failure reads "invalid
 * args `key` for command `cmd`: ...". describe and json_type_message build the "invalid type: X,
 * expected Y" part, and json_to_i64 serves every integer reader. The optional readers treat an
 * absent key and null alike, as none.
 */
#include "core/args.h"

#include <limits>

namespace zelvo {
namespace {

// Integers show their decimal value, while strings and floats show their JSON text (a string keeps
// its quotes). Arrays and objects give only their kind.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

std::string json_type_message(const Json& found, const char* expected) {
  return "invalid type: " + describe(found) + ", expected " + expected;
}

Result<std::int64_t> json_to_i64(const Json& v) {
  // The library stores a non-negative integer as unsigned, and is_number_integer is true for both
  // kinds, so the first test lets only signed values through. For example, 9223372036854775808 is
  // unsigned and above INT64_MAX, so it gets "invalid value: integer `9223372036854775808`,
  // expected i64". A float gets the type message.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    return err("invalid value: integer `" + std::to_string(u) + "`, expected i64");
  }
  return err(json_type_message(v, "i64"));
}

Args::Args(std::string cmd, const Json& args, bool raw_body,
           const std::vector<std::pair<std::string, std::string>>* repeated)
    : m_cmd(std::move(cmd)), m_args(args), m_raw(raw_body), m_repeated(repeated) {}

// This is a linear search, and the first pair for the key wins. With no list given, the answer is
// always none.
std::optional<std::string> Args::repeated_field(const char* key) const {
  if (!m_repeated) return std::nullopt;
  for (const auto& [arg, field] : *m_repeated)
    if (arg == key) return field;
  return std::nullopt;
}

Error Args::invalid(const char* key, const std::string& reason) const {
  return err("invalid args `" + std::string(key) + "` for command `" + m_cmd + "`: " + reason);
}

// The raw-body check comes first, so even the optional readers fail on a raw call. When the
// arguments are not an object, every key counts as absent.
Result<const Json*> Args::lookup(const char* key, bool required) const {
  if (m_raw)
    return invalid(key, "command " + m_cmd + " expected a value for key " + key +
                            " but the IPC call used a bytes payload");
  const Json* found = nullptr;
  if (m_args.is_object()) {
    auto it = m_args.find(key);
    if (it != m_args.end()) found = &*it;
  }
  if (!found && required) return invalid(key, "command " + m_cmd + " missing required key " + key);
  return found;
}

Result<std::string> Args::string(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  if (!v->is_string()) return invalid(key, json_type_message(*v, "a string"));
  return v->get<std::string>();
}

Result<std::int64_t> Args::integer(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  auto n = json_to_i64(*v);
  if (!n) return invalid(key, n.error().text);
  return *n;
}

Result<bool> Args::boolean(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  if (!v->is_boolean()) return invalid(key, json_type_message(*v, "a boolean"));
  return v->get<bool>();
}

Result<std::optional<std::string>> Args::opt_string(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, false));
  // The type is checked only when a value is present and not null, so {"k": null} and {} both give
  // none.
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(key, json_type_message(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::optional<std::int64_t>> Args::opt_integer(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, false));
  if (!v || v->is_null()) return std::optional<std::int64_t>{};
  auto n = json_to_i64(*v);
  if (!n) return invalid(key, n.error().text);
  return std::optional<std::int64_t>{*n};
}

Result<std::optional<bool>> Args::opt_boolean(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, false));
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid(key, json_type_message(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

Result<std::vector<std::string>> Args::strings(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  if (!v->is_array()) return invalid(key, json_type_message(*v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v->size());
  // The first element that is not a string fails the whole read. The error names the array's key
  // and the element's type, but not the element's position.
  for (const auto& e : *v) {
    if (!e.is_string()) return invalid(key, json_type_message(e, "a string"));
    out.push_back(e.get<std::string>());
  }
  return out;
}

Result<std::vector<std::int64_t>> Args::integers(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  if (!v->is_array()) return invalid(key, json_type_message(*v, "a sequence"));
  std::vector<std::int64_t> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    auto n = json_to_i64(e);
    if (!n) return invalid(key, n.error().text);
    out.push_back(*n);
  }
  return out;
}

Result<std::vector<std::uint8_t>> Args::bytes(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  if (!v->is_array()) return invalid(key, json_type_message(*v, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    if (!e.is_number_integer()) return invalid(key, json_type_message(e, "u8"));
    // An unsigned value only needs to be at most 255, while a signed one must also not be
    // negative. For example, -1 gives "invalid value: integer `-1`, expected u8", and a float such
    // as 3.0 fails the integer test above.
    bool in_range = e.is_number_unsigned() ? e.get<std::uint64_t>() <= 255
                                           : (e.get<std::int64_t>() >= 0 && e.get<std::int64_t>() <= 255);
    if (!in_range) return invalid(key, "invalid value: integer `" + e.dump() + "`, expected u8");
    out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
  }
  return out;
}

// This hands back a copy of the value, so the record reader does not depend on the call's JSON
// staying alive.
Result<Json> Args::value(const char* key) const {
  const Json* v = ZELVO_TRY(lookup(key, true));
  return *v;
}

}  // namespace zelvo

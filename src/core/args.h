#pragma once
// Reads the named arguments of one command call, key by key, with the exact
// argument error texts that the page sees.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace zelvo {

class Args {
 public:
  // `args` is the call's JSON arguments; `raw_body` says the call carried a
  // raw byte body instead, which no JSON key can be read from.
  // `repeated` lists arguments whose object gave a key twice (Call::repeated_fields).
  Args(std::string cmd, const Json& args, bool raw_body,
       const std::vector<std::pair<std::string, std::string>>* repeated = nullptr);

  Result<std::string> string(const char* key) const;
  Result<std::int64_t> integer(const char* key) const;
  Result<bool> boolean(const char* key) const;
  Result<std::optional<std::string>> opt_string(const char* key) const;
  Result<std::optional<std::int64_t>> opt_integer(const char* key) const;
  Result<std::optional<bool>> opt_boolean(const char* key) const;
  Result<std::vector<std::string>> strings(const char* key) const;
  Result<std::vector<std::int64_t>> integers(const char* key) const;
  Result<std::vector<std::uint8_t>> bytes(const char* key) const;
  // The value of a key that a record reader (ListQuery, ItemPatch, ...) reads;
  // the reader reports its own failures through invalid().
  Result<Json> value(const char* key) const;
  // The first key given twice in the object under `key`, for readers of records
  // that refuse one; none when each key came once.
  std::optional<std::string> repeated_field(const char* key) const;

  // "invalid args `key` for command `cmd`: reason"
  Error invalid(const char* key, const std::string& reason) const;
  const std::string& command() const { return m_cmd; }

 private:
  // The value under key, or nullptr when absent (or the args are no object).
  Result<const Json*> lookup(const char* key, bool required) const;

  std::string m_cmd;
  const Json& m_args;
  bool m_raw;
  const std::vector<std::pair<std::string, std::string>>* m_repeated;
};

// The JSON reader's message for a value of the wrong type ("invalid type:
// string \"x\", expected i64"); record readers use it too.
std::string json_type_message(const Json& found, const char* expected);
// Reads an integer in the signed 64-bit range, refusing fractions.
Result<std::int64_t> json_to_i64(const Json& v);

}  // namespace zelvo

#pragma once
// The one query that lists saves: a view, search words, an optional colour
// that filters and orders by closeness, and a sort order.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/saves/item_record.h"
#include "core/args.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/result.h"

namespace zelvo {

struct AppState;
class CommandTable;

// The argument `query` of list_items.
struct ListQuery {
  std::string view;
  std::optional<std::string> tag;
  std::optional<std::int64_t> collection_id;
  std::optional<std::string> search;
  std::optional<std::string> color;
  std::optional<std::string> sort;
};

// Reads `query`: an object with a string `view`; the other keys null, absent
// or of their type; unknown keys ignored. Failures are argument errors.
Result<ListQuery> read_list_query(const Args& args, const char* key);

// "\" doubled, then "\" put before "%" and before "_" (LIKE ... ESCAPE '\').
std::string escape_like(std::string_view word);

// The statement text and its values, in placeholder order.
struct ListStatement {
  std::string sql;
  std::vector<std::variant<std::int64_t, std::string>> values;
};
ListStatement build_list_statement(const ListQuery& query);

// "#rrggbb" (white space around it and any number of leading "#" allowed) as
// 0xRRGGBB; nullopt when it is not six hexadecimal digits.
std::optional<std::uint32_t> parse_hex_color(std::string_view text);

// Keeps the saves whose palette comes close to `target` (score below 90) with
// their scores, ordered by score and stably (ties keep the given order).
std::vector<std::pair<float, Item>> filter_by_color(std::vector<Item> items, std::uint32_t target);

// The body of list_items: the saves that the query lists, in order.
Result<std::vector<Item>> query_items(AppState& state, const ListQuery& query);

// The JSON text of list_items' answer: the saves' objects in order, written
// straight from their rows. `so_far`, when set, sees the text after each save.
Result<JsonText> write_listing(AppState& state, const ListQuery& query,
                               const std::function<void(std::string_view)>& so_far = {});

void register_listing_commands(CommandTable& table);

}  // namespace zelvo

#pragma once
// A board's document (the page's JSON array of free elements, stored as the
// page wrote it) and the card's stickers (a compact JSON array of at most two
// strings).
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.h"

namespace zelvo {

inline constexpr std::size_t MAX_BOARD_STICKERS = 2;
inline constexpr const char* DOC_NOT_A_LIST = "whiteboard data is not a list";

// True when the whole text is one JSON array (white space around it allowed).
bool is_json_array_text(std::string_view text);

// The first two stickers as compact JSON: ["a","b"], or [] for none.
std::string stickers_json(const std::vector<std::string>& stickers);

// board_doc, save_board_doc, set_board_stickers.
void register_board_doc_commands(CommandTable& table);

}  // namespace zelvo

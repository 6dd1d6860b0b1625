#pragma once
// Saves placed on a board as pictures: reading them, placing new ones in
// columns to the right of what the board holds, storing moved pictures and
// removing them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/saves/item_record.h"
#include "core/command_table.h"

namespace zelvo {

// One picture as the page receives it.
struct BoardItem {
  std::int64_t id = 0;  // placement id
  double x = 0;
  double y = 0;
  double w = 0;
  std::int64_t z = 0;  // higher lies in front
  double r = 0;        // clockwise degrees
  Item item;
};

// One picture's geometry as the page writes it back.
struct BoardItemUpdate {
  std::int64_t id = 0;
  double x = 0;
  double y = 0;
  double w = 0;
  std::int64_t z = 0;
  double r = 0;
};

// Placement of new pictures: four columns of 300-wide pictures, 36 apart,
// starting 120 right of the board's rightmost edge.
inline constexpr double PLACED_WIDTH = 300;
inline constexpr double PLACED_GAP = 36;
inline constexpr double COLUMN_PITCH = PLACED_WIDTH + PLACED_GAP;
inline constexpr int PLACED_COLUMNS = 4;
inline constexpr double PLACED_MARGIN = 120;

Json serialize_board_item(const BoardItem& item);

// Reads one element of `updates`: an object with the keys id, x, y, w, z and
// an optional r, or an array of 5 or 6 numbers in that order. The error is the
// reason of the argument error.
Result<BoardItemUpdate> read_board_item_update(const Json& value);

// The board's pictures whose saves are not in the trash, lowest z first.
Result<std::vector<BoardItem>> load_board_items(db::Connection& conn, std::int64_t board_id);

// Places the saves on the board, one per column in turn, each one above
// everything already there. Unknown save ids are skipped but keep their
// column; a save in the trash fails the call, which then places nothing.
// The caller holds the db lock.
Status place_on_board(db::Connection& conn, std::int64_t board_id, std::span<const std::string> item_ids);

// board_items, add_to_board, update_board_items, remove_board_items.
void register_board_item_commands(CommandTable& table);

}  // namespace zelvo

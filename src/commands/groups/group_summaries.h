#pragma once
// Collections and boards as the page lists them: one GroupSummary record for
// both kinds, the name rule they share, and list_collections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

// One picture of a board's preview map, in board units.
struct LayoutTile {
  std::string cover;  // thumbnail file name
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// One collection or board. Both kinds carry every field; each fills its own.
struct GroupSummary {
  std::int64_t id = 0;
  std::string name;
  std::int64_t count = 0;                        // live saves
  std::vector<std::string> covers;               // up to 4 thumbnail file names
  std::vector<std::vector<std::string>> palettes;  // one per cover
  std::optional<std::int64_t> parent;            // collections: enclosing collection
  std::int64_t subs = 0;                         // collections: direct children
  std::optional<std::string> cover;              // collections: the cover's thumbnail
  std::optional<std::string> cover_item;         // collections: the chosen cover, while valid
  std::vector<std::string> cover_palette;        // collections
  std::vector<std::string> stickers;             // boards: at most 2
  std::vector<LayoutTile> layout;                // boards: at most 40, lowest first
};

inline constexpr std::size_t GROUP_NAME_MAX = 60;

// Trims Unicode white space, keeps the first 60 characters (scalar values)
// and trims the end again. An empty result is a valid name.
std::string clean_group_name(std::string_view name);

// id, name and count from columns 0 to 2; every other field empty.
Result<GroupSummary> read_group_head(const db::Statement& row);

// A row of the collection summary statement: head, parent, subs and the
// chosen cover as "<thumb>\x1f<palette>\x1f<item id>" (or NULL).
Result<GroupSummary> map_collection_row(const db::Statement& row);

// Runs `preview_sql` (one parameter ?1, the group id; rows of thumbnail file
// name and palette text) once per summary, prepared once, and fills `covers`
// and `palettes`. The first failure ends the run.
Status query_group_previews(db::Connection& conn, std::vector<GroupSummary>& groups, std::string_view preview_sql);

// The JSON array of the summaries, twelve keys each, in the record's order.
// The second form moves the summaries' texts into the answer.
Json serialize_groups(const std::vector<GroupSummary>& groups);
Json serialize_groups(std::vector<GroupSummary>&& groups);

// Every collection, newest first, with covers and the cover fallback. The
// caller holds the db lock.
Result<std::vector<GroupSummary>> list_collection_summaries(db::Connection& conn);

}  // namespace zelvo

/*
 * Carries out the hidden-file cycle of saves. writing_name and deleting_name build the hidden
 * names beside a file. sweep_library_leftovers walks originals and then thumbs with one prepared
 * row lookup, renaming each hidden file of ours to its own name when its id has a row and
 * unlinking it otherwise. sweep_registry_leftover only unlinks the registry's temporary file and
 * ignores any failure.
 */
#include "store/leftovers.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "store/app_state.h"
#include "store/registry.h"

namespace zelvo {
namespace {

constexpr std::string_view WRITING_SUFFIX = ".tmp";
constexpr std::string_view DELETING_SUFFIX = ".gone";
constexpr const char* ROW_EXISTS_SQL = "SELECT 1 FROM items WHERE id = ?1";

std::filesystem::path hidden_name(const std::filesystem::path& path, std::string_view suffix) {
  return path.parent_path() / ("." + path.filename().string() + std::string(suffix));
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool exists_no_follow(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

Status sweep_folder(db::Statement& row_exists, const std::filesystem::path& folder, SweepCounts& counts) {
  std::error_code ec;
  // Advanced with the error-code form: a listing that fails part-way (a failing
  // disk) ends this folder's sweep with what was listed; the next open sweeps again.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    // Only dot-prefixed names of two or more characters can be ours; every other entry is left
    // alone.
    if (name.size() < 2 || name[0] != '.') continue;
    const bool writing = ends_with(name, WRITING_SUFFIX);
    const bool deleting = !writing && ends_with(name, DELETING_SUFFIX);
    if (!writing && !deleting) continue;
    // ".<id>.<ext><suffix>": the file's own name, and the save's id before its dot.
    const std::string own =
        name.substr(1, name.size() - 1 - (writing ? WRITING_SUFFIX.size() : DELETING_SUFFIX.size()));
    // The id ends at the own name's first dot: ".abc.jpg.tmp" gives own "abc.jpg" and id "abc",
    // while "..jpg.tmp" gives an empty id and is skipped.
    const std::string id = own.substr(0, own.find('.'));
    if (id.empty()) continue;

    // The shared statement is reset before binding and again after its single step, so it is never
    // left mid-query between entries.
    ZELVO_TRY(row_exists.reset());
    row_exists.bind(1, id);
    const bool has_row = ZELVO_TRY(row_exists.step());
    ZELVO_TRY(row_exists.reset());
    const auto target = folder / own;
    // A file goes back under its own name only when its row exists and nothing, not even a
    // symlink, holds that name yet. Otherwise, or when the rename fails, it is unlinked; a failed
    // unlink is not counted.
    if (has_row && !exists_no_follow(target) && ::rename(entry.path().c_str(), target.c_str()) == 0) {
      ++(writing ? counts.placed : counts.restored);
    } else if (::unlink(entry.path().c_str()) == 0) {
      ++counts.removed;
    }
  }
  return ok_status();
}

}  // namespace

std::filesystem::path writing_name(const std::filesystem::path& path) { return hidden_name(path, WRITING_SUFFIX); }

std::filesystem::path deleting_name(const std::filesystem::path& path) { return hidden_name(path, DELETING_SUFFIX); }

Result<SweepCounts> sweep_library_leftovers(db::Connection& conn, const std::filesystem::path& library_dir) {
  SweepCounts counts;
  auto row_exists = ZELVO_TRY(conn.prepare(ROW_EXISTS_SQL));
  // A database error while sweeping originals returns at once, so thumbs is not swept.
  ZELVO_TRY(sweep_folder(row_exists, originals_dir(library_dir), counts));
  ZELVO_TRY(sweep_folder(row_exists, thumbs_dir(library_dir), counts));
  return counts;
}

void sweep_registry_leftover(const std::filesystem::path& data_dir) {
  ::unlink((data_dir / REGISTRY_TMP_FILE).c_str());
}

}  // namespace zelvo

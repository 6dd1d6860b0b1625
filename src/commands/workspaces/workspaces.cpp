#include "commands/workspaces/workspaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/workspaces/workspaces_trash.h"
#include "core/command_table.h"
#include "core/error_text.h"
#include "core/unicode.h"
#include "platform/opener.h"
#include "store/app_state.h"
#include "store/leftovers.h"
#include "store/library_db.h"
#include "store/registry.h"
#include "store/store_helpers.h"
#include "store/unlisted_libraries.h"

namespace zelvo {

namespace {

constexpr const char* NAME_REQUIRED = "name is required";
constexpr const char* LIBRARY_NOT_FOUND = "library not found";
constexpr const char* CURRENT_NOT_DELETABLE = "switch to another library before deleting this one";

constexpr const char* COUNT_SQL = "SELECT count(*) FROM items WHERE deleted_at IS NULL";
constexpr const char* COVERS_SQL =
    "SELECT id || '.' || thumb_ext FROM items WHERE deleted_at IS NULL ORDER BY created_at DESC LIMIT 3";

// Two workspaces of one name would read alike in every list that offers them.
// Letter case aside, as the page compares.
Status name_free(const Registry& registry, const std::string& name) {
  const std::string low = unicode_lower(name);
  const bool taken =
      std::ranges::any_of(registry.libraries, [&](const LibEntry& e) { return unicode_lower(e.name) == low; });
  if (taken) return err("a library called \u201c" + name + "\u201d already exists");
  return ok_status();
}

Status save(const Registry& registry, const AppState& state) { return save_registry(registry, state.data_dir); }

// The held registry becomes `changed` only once the file holds it: a change
// reported as failed must not come back at the next listing.
Status save_changed(RegistryGuard& registry, const AppState& state, Registry changed) {
  ZELVO_TRY(save(changed, state));
  *registry = std::move(changed);
  return ok_status();
}

struct Summary {
  std::int64_t count = 0;
  std::vector<std::string> covers;
};

Result<Summary> read_summary(db::Connection& conn) {
  Summary s;
  auto count = ZELVO_TRY(conn.prepare(COUNT_SQL));
  if (ZELVO_TRY(count.step())) s.count = count.get_int(0);
  auto covers = ZELVO_TRY(conn.prepare(COVERS_SQL));
  s.covers = ZELVO_TRY(map_text_row(covers));
  return s;
}

// Another library's summary; its troubles show as an empty one.
Summary read_other_summary(const std::filesystem::path& library_dir) {
  auto conn = db::Connection::open(library_db_path(library_dir), db::Connection::Mode::ReadOnly);
  if (!conn) return {};
  auto summary = read_summary(*conn);
  return summary ? std::move(summary).value() : Summary{};
}

Answer create_library(CommandContext& c) {
  auto raw_name = ZELVO_TRY(c.args.string("name"));
  std::string name(trim_white_space(raw_name));
  if (name.empty()) return err(NAME_REQUIRED);

  LibEntry entry = new_library_entry(name);
  const std::string id = entry.id;
  const auto folder = library_folder(c.state->data_dir, entry);
  // Listed before its folder is made: a run cut short in between leaves a
  // listed workspace whose folder the switch to it makes or finishes, never a
  // folder that no list names, which nothing would show or remove.
  {
    auto registry = ZELVO_TRY(lock_registry(*c.state));
    ZELVO_TRY(name_free(*registry, name));
    Registry changed = *registry;
    changed.libraries.push_back(std::move(entry));
    ZELVO_TRY(save_changed(registry, *c.state, std::move(changed)));
  }
  Status made = create_library_dirs(folder);
  if (made.ok()) {
    // A new folder holds nothing to sweep; only prepared here, closed at once.
    if (auto conn = open_library_db(library_db_path(folder)); !conn) made = conn.take_error();
  }
  if (!made.ok()) {
    // Not made, so not kept: a retry makes its own.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (auto registry = lock_registry(*c.state)) {
      Registry changed = **registry;
      std::erase_if(changed.libraries, [&](const LibEntry& e) { return e.id == id; });
      (void)save_changed(*registry, *c.state, std::move(changed));
    }
    return made.take_error();
  }
  return Json(id);
}

Answer list_libraries(CommandContext& c) {
  struct Listed {
    LibEntry entry;
    bool current;
  };
  std::vector<Listed> listed;
  {
    auto registry = ZELVO_TRY(lock_registry(*c.state));
    for (const auto& e : registry->libraries) listed.push_back({e, e.id == registry->current});
  }

  Json out = Json::array();
  for (const auto& [entry, current] : listed) {
    Summary summary;
    if (current) {
      auto db = ZELVO_TRY(lock_db(*c.state));
      summary = ZELVO_TRY(read_summary(db.conn()));
    } else {
      summary = read_other_summary(library_folder(c.state->data_dir, entry));
    }
    Json item = Json::object();
    item["id"] = entry.id;
    item["name"] = entry.name;
    item["count"] = summary.count;
    item["covers"] = summary.covers;
    item["current"] = current;
    out.push_back(std::move(item));
  }
  return out;
}

Answer switch_library(CommandContext& c) {
  auto id = ZELVO_TRY(c.args.string("id"));
  AppState& state = *c.state;
  // A second switch waits for the first to end, so both of its steps below
  // follow the first's instead of interleaving with them.
  std::lock_guard changing(state.library_change);
  std::filesystem::path folder;
  {
    auto registry = ZELVO_TRY(lock_registry(state));
    const LibEntry* entry = registry->find(id);
    if (!entry) return err(LIBRARY_NOT_FOUND);
    folder = library_folder(state.data_dir, *entry);
  }
  ZELVO_TRY(create_library_dirs(folder));
  auto conn = ZELVO_TRY(open_library_db(library_db_path(folder)));

  // The registry is saved before anything is swapped: a failed save leaves
  // the old library in place everywhere instead of half a switch.
  std::string previous;
  {
    auto registry = ZELVO_TRY(lock_registry(state));
    if (!registry->find(id)) return err(LIBRARY_NOT_FOUND);
    previous = registry->current;
    Registry changed = *registry;
    changed.current = id;
    ZELVO_TRY(save_changed(registry, state, std::move(changed)));
  }
  // The database cannot be swapped: put the registry back as it was.
  auto undo_registry = [&] {
    if (auto registry = lock_registry(state)) {
      (*registry)->current = previous;
      (void)save(**registry, state);
    }
  };
  {
    auto db = lock_db(state);
    if (!db) {
      undo_registry();
      return db.take_error();
    }
    // What a killed run left in another library's folder is swept here, under
    // the lock that imports take: an import still writing into that folder
    // began before it stopped being current and fails at its insert, as the
    // generation has moved on. The open library is not swept: its imports
    // may be writing their files right now.
    if (db->library_dir() != folder) {
      if (auto swept = sweep_library_leftovers(conn, folder); !swept) {
        undo_registry();
        return swept.take_error();
      }
    }
    db->replace(std::move(conn), folder, c.call.seq);
  }
  ZELVO_TRY(state.library_dir.write(folder));
  return Json(nullptr);
}

Answer rename_library(CommandContext& c) {
  auto id = ZELVO_TRY(c.args.string("id"));
  auto raw_name = ZELVO_TRY(c.args.string("name"));
  std::string name(trim_white_space(raw_name));
  if (name.empty()) return err(NAME_REQUIRED);

  auto registry = ZELVO_TRY(lock_registry(*c.state));
  Registry changed = *registry;
  LibEntry* entry = changed.find(id);
  if (!entry) return err(LIBRARY_NOT_FOUND);
  // Its own name in another case makes no new pair of alike names, even in a
  // list that already held one.
  if (unicode_lower(entry->name) != unicode_lower(name)) ZELVO_TRY(name_free(changed, name));
  entry->name = name;
  ZELVO_TRY(save_changed(registry, *c.state, std::move(changed)));
  return Json(nullptr);
}

Answer delete_library(CommandContext& c) {
  auto id = ZELVO_TRY(c.args.string("id"));
  // No switch runs meanwhile: the library open now stays the open one.
  std::lock_guard changing(c.state->library_change);
  std::filesystem::path open_folder;
  {
    auto db = ZELVO_TRY(lock_db(*c.state));
    open_folder = db.library_dir().lexically_normal();
  }
  // Held to the end, the folder move included.
  auto registry = ZELVO_TRY(lock_registry(*c.state));
  if (id == registry->current) return err(CURRENT_NOT_DELETABLE);
  const LibEntry* entry = registry->find(id);
  if (!entry) return err(LIBRARY_NOT_FOUND);
  const auto folder = library_folder(c.state->data_dir, *entry);
  if (folder.lexically_normal() == open_folder) return err(CURRENT_NOT_DELETABLE);

  struct stat st;
  const bool present = ::lstat(folder.c_str(), &st) == 0;
  std::filesystem::path trash;
  if (present) trash = ZELVO_TRY(user_trash_dir());
  const std::string name = entry->name;
  // The folder moves before the list is saved without it: a run cut short in
  // between leaves the workspace listed with its folder in the Trash, from
  // where the desktop puts it back where the list looks for it, never
  // unlisted with its folder still among the workspaces, where nothing shows
  // it. A failed save brings the folder back.
  //
  // The folder carries its name: put back from the Trash, it is listed again
  // at the next start under that name (without it, under a neutral one). Not
  // moved, it drops the name again.
  std::filesystem::path trashed;
  if (present) {
    (void)write_workspace_name(folder, name);
    auto moved = move_to_trash(folder, trash, name);
    if (!moved) {
      ::unlink((folder / WORKSPACE_NAME_FILE).c_str());
      return moved.take_error();
    }
    trashed = *moved;
  }
  Registry changed = *registry;
  std::erase_if(changed.libraries, [&](const LibEntry& e) { return e.id == id; });
  if (Status saved = save(changed, *c.state); !saved) {
    if (present && put_back_from_trash(trashed, folder, trash).ok()) ::unlink((folder / WORKSPACE_NAME_FILE).c_str());
    return saved.take_error();
  }
  *registry = std::move(changed);
  return Json(nullptr);
}

// Bytes under a folder, symbolic links not followed; what cannot be read counts 0.
std::int64_t folder_size(const std::filesystem::path& folder) {
  std::error_code ec;
  std::int64_t total = 0;
  // A listing that fails part-way counts what was listed.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      total += folder_size(entry.path());
    else
      total += st.st_size;
  }
  return total;
}

Answer library_stats(CommandContext& c) {
  const auto folder = current_library_dir(*c.state);
  if (folder.empty()) return err(POISONED_LOCK_TEXT);
  Json out = Json::object();
  out["images"] = folder_size(originals_dir(folder));
  out["thumbs"] = folder_size(thumbs_dir(folder));
  // The name file a workspace put back from the Trash still holds is ours, not the user's.
  struct stat name_file;
  const bool named = ::lstat((folder / WORKSPACE_NAME_FILE).c_str(), &name_file) == 0 && S_ISREG(name_file.st_mode);
  out["total"] = folder_size(folder) - (named ? std::int64_t(name_file.st_size) : 0);
  out["path"] = utf8_lossy(folder.string());
  return out;
}

// The library the start could not open, so the page can say so: null, or
// {"name", "error"}.
Answer unopened_library(CommandContext& c) {
  const auto& unopened = c.state->unopened_at_start;
  if (!unopened) return Json(nullptr);
  Json out = Json::object();
  out["name"] = unopened->name;
  out["error"] = unopened->error;
  return out;
}

Answer reveal_library(CommandContext& c) {
  const auto folder = current_library_dir(*c.state);
  if (folder.empty()) return err(POISONED_LOCK_TEXT);
  if (!c.services.opener) return err(io_error_text(IoError::from_message("no file manager is available")));
  ZELVO_TRY(c.services.opener->open_path(folder));
  return Json(nullptr);
}

}  // namespace

void register_workspace_commands(CommandTable& table) {
  table.add({"create_library", Runs::Task, NeedsState::Yes, create_library, Workspace::Own});
  table.add({"list_libraries", Runs::Task, NeedsState::Yes, list_libraries, Workspace::Own});
  table.add({"switch_library", Runs::Task, NeedsState::Yes, switch_library, Workspace::Own});
  table.add({"rename_library", Runs::Task, NeedsState::Yes, rename_library, Workspace::Own});
  table.add({"delete_library", Runs::Task, NeedsState::Yes, delete_library, Workspace::Own});
  table.add({"library_stats", Runs::Task, NeedsState::Yes, library_stats, Workspace::Own});
  table.add({"reveal_library", Runs::Task, NeedsState::Yes, reveal_library, Workspace::Own});
  table.add({"unopened_library", Runs::Task, NeedsState::Yes, unopened_library, Workspace::Own});
}

}  // namespace zelvo

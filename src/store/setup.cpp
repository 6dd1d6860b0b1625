#include "store/setup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "core/error_text.h"
#include "store/leftovers.h"
#include "store/library_db.h"
#include "store/registry.h"

namespace zelvo {

Result<std::filesystem::path> default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / APP_IDENTIFIER;
  const char* home = std::getenv("HOME");
  std::string home_dir = home && home[0] ? home : "";
  if (home_dir.empty()) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
      home_dir = found->pw_dir;
  }
  if (home_dir.empty()) return err("could not find the home folder of the user");
  return std::filesystem::path(home_dir) / ".local" / "share" / APP_IDENTIFIER;
}

Result<std::shared_ptr<AppState>> setup_app() {
  auto dir = ZELVO_TRY(default_data_dir());
  return setup_app_in(dir);
}

namespace {

bool is_real_dir(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<db::Connection> open_library_at(const std::filesystem::path& library_dir) {
  ZELVO_TRY(create_library_dirs(library_dir));
  return open_library_database(library_dir);
}

// A name no entry has: `base`, else "base 2", "base 3", ...
std::string free_library_name(const Registry& registry, const std::string& base) {
  auto taken = [&](const std::string& name) {
    for (const auto& e : registry.libraries)
      if (e.name == name) return true;
    return false;
  };
  std::string name = base;
  for (int n = 2; taken(name); ++n) name = base + " " + std::to_string(n);
  return name;
}

struct Opened {
  db::Connection conn;
  std::filesystem::path library_dir;
};

// When the current library cannot be opened (a damaged database, a folder
// that cannot be made), the start goes on in another one rather than ending:
// the default library, then the others in the registry's order, else a new
// empty one. The one that failed is left as it is, and stays listed. A new
// one is listed (when `save`) before its folder is made: a start cut short in
// between leaves it listed, to be made by the next, never a folder that no
// list names.
std::optional<Opened> open_another_library(const std::filesystem::path& data_dir, Registry& registry,
                                           const std::string& failed_id, bool save) {
  std::vector<const LibEntry*> order;
  if (const LibEntry* first = registry.find(DEFAULT_LIBRARY_ID)) order.push_back(first);
  for (const auto& e : registry.libraries)
    if (e.id != DEFAULT_LIBRARY_ID) order.push_back(&e);
  bool busy = false;
  for (const LibEntry* e : order) {
    if (e->id == failed_id) continue;
    const auto dir = library_folder(data_dir, *e);
    auto conn = open_library_at(dir);
    if (conn) {
      registry.current = e->id;
      return Opened{std::move(conn).value(), dir};
    }
    busy = busy || db::is_busy(conn.error());
  }
  // One that another program holds is there to open later: no new one.
  if (busy) return std::nullopt;
  LibEntry fresh = new_library_entry(free_library_name(registry, default_registry().libraries[0].name));
  const auto dir = library_folder(data_dir, fresh);
  Registry listed = registry;
  listed.current = fresh.id;
  listed.libraries.push_back(std::move(fresh));
  if (save) (void)save_registry(listed, data_dir);
  auto conn = open_library_at(dir);
  if (!conn) {
    // Not made, so neither kept nor listed.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (save) (void)save_registry(registry, data_dir);
    return std::nullopt;
  }
  registry = std::move(listed);
  return Opened{std::move(conn).value(), dir};
}

}  // namespace

Result<std::shared_ptr<AppState>> setup_app_in(const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(data_dir, ec))) {
    // The earlier version's data folder, beside ours, becomes ours.
    const auto legacy = data_dir.parent_path() / LEGACY_APP_IDENTIFIER;
    if (is_real_dir(legacy)) ::rename(legacy.c_str(), data_dir.c_str());
  }
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return err(io_error_text(IoError::from_code(ec)));

  sweep_registry_leftover(data_dir);
  LoadedRegistry loaded = load_registry(data_dir);
  Registry& registry = loaded.registry;

  const LibEntry* current = registry.find(registry.current);
  const auto library_dir = current ? library_folder(data_dir, *current) : data_dir / "Library";

  auto conn = open_library_at(library_dir);
  if (conn) {
    if (loaded.save) (void)save_registry(registry, data_dir);
    return std::make_shared<AppState>(data_dir, std::move(conn).value(), library_dir, std::move(registry));
  }
  const std::string failed_id = registry.current;
  UnopenedLibrary unopened{current ? current->name : default_registry().libraries[0].name, conn.error().text};
  // Held by another program (a database browser with edits not yet saved),
  // not damaged: nothing else is opened or made, the current one stays, and
  // the start ends saying why. Only an upgrade still to run needs that lock.
  if (db::is_busy(conn.error())) {
    if (loaded.save) (void)save_registry(registry, data_dir);
    return err("another program is using the workspace \"" + unopened.name + "\" (" + unopened.error +
               "): close it, then start zelvo again");
  }
  auto other = open_another_library(data_dir, registry, failed_id, loaded.save);
  if (!other) return conn.take_error();
  std::fprintf(stderr, "could not open the workspace \"%s\" (%s); another one was opened\n", unopened.name.c_str(),
               unopened.error.c_str());
  // Saved with the library now open as current, unless the file must be kept as it is.
  if (loaded.save) (void)save_registry(registry, data_dir);
  auto state = std::make_shared<AppState>(data_dir, std::move(other->conn), other->library_dir, std::move(registry));
  state->unopened_at_start = std::move(unopened);
  return state;
}

}  // namespace zelvo

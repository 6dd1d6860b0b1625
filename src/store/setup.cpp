#include "store/setup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
  if (loaded.save) (void)save_registry(loaded.registry, data_dir);

  const LibEntry* current = loaded.registry.find(loaded.registry.current);
  const auto library_dir = current ? library_folder(data_dir, *current) : data_dir / "Library";

  Status dirs = create_library_dirs(library_dir);
  if (!dirs) return dirs.take_error();
  auto conn = ZELVO_TRY(open_library_database(library_dir));
  return std::make_shared<AppState>(data_dir, std::move(conn), library_dir, std::move(loaded.registry));
}

}  // namespace zelvo

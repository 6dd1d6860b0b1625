/*
 * Finds library folders under the data folder that hold a database but that no registry entry
 * names, either by id or by folder, and turns each into a LibEntry whose name is read from its
 * name file; write_workspace_name writes that file. The checks use lstat, so a symlink counts as
 * neither a file nor a folder. The candidates are the default library's folder first, then the
 * id-named folders under Libraries in sorted order. Any unreadable or malformed name file falls
 * back to RESTORED_WORKSPACE_NAME.
 */
#include "store/unlisted_libraries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/error_text.h"
#include "core/json.h"
#include "core/replace_file.h"
#include "core/unicode.h"
#include "core/unique_fd.h"
#include "store/library_db.h"

namespace zelvo {

namespace {

// A name file is a few bytes; anything bigger is not ours.
constexpr std::size_t NAME_FILE_MAX_BYTES = 64 * 1024;

bool is_plain_file(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_real_dir(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
bool is_library_id(std::string_view name) {
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool holds_database(const std::filesystem::path& folder) {
  return is_plain_file(folder / DB_FILE) || is_plain_file(folder / LEGACY_DB_FILE);
}

std::string read_workspace_name(const std::filesystem::path& folder) {
  // O_NOFOLLOW refuses a symlinked name file and O_NONBLOCK keeps a FIFO from blocking the open;
  // fstat then rejects anything that is not a regular file.
  const UniqueFd fd(::open((folder / WORKSPACE_NAME_FILE).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return RESTORED_WORKSPACE_NAME;
  std::string text;
  char buf[4096];
  // The reading stops after the first chunk that passes the cap. For a 100 KiB file, 16 reads
  // reach exactly 65536 bytes, which is still allowed, so a 17th read runs and leaves 69632 bytes
  // to parse.
  while (text.size() <= NAME_FILE_MAX_BYTES) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return RESTORED_WORKSPACE_NAME;
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  // A file cut short by a kill before the move, or not ours: not JSON.
  const Json root = Json::parse(text, nullptr, false);
  // Text that does not parse to an object, a missing or non-string "name", or a name that is only
  // white space all give the fallback name.
  if (!root.is_object()) return RESTORED_WORKSPACE_NAME;
  const auto it = root.find("name");
  if (it == root.end() || !it->is_string()) return RESTORED_WORKSPACE_NAME;
  const std::string_view name = trim_white_space(it->get_ref<const std::string&>());
  return name.empty() ? std::string(RESTORED_WORKSPACE_NAME) : std::string(name);
}

}  // namespace

Status write_workspace_name(const std::filesystem::path& library_dir, std::string_view name) {
  Json root = Json::object();
  root["name"] = std::string(name);
  // Invalid UTF-8 in the name is replaced rather than failing the dump.
  const std::string text = root.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Written in place: a write cut short leaves a file that reads as no name,
  // in a folder still listed, and the next delete writes it whole.
  const UniqueFd fd(::open((library_dir / WORKSPACE_NAME_FILE).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return err(io_error_text(errno));
  ZELVO_TRY(write_all(fd.get(), text));
  // The file is forced to disk before success is reported.
  if (::fsync(fd.get()) != 0) return err(io_error_text(errno));
  return ok_status();
}

std::vector<LibEntry> unlisted_libraries(const std::filesystem::path& data_dir, const Registry& registry) {
  auto listed = [&](const std::string& id, const std::string& dir) {
    if (registry.find(id)) return true;
    for (const auto& e : registry.libraries)
      if ((data_dir / e.dir).lexically_normal() == (data_dir / dir).lexically_normal()) return true;
    return false;
  };
  std::vector<LibEntry> found;
  auto consider = [&](const std::string& id, const std::string& dir) {
    const auto folder = data_dir / dir;
    if (listed(id, dir) || !is_real_dir(folder) || !holds_database(folder)) return;
    found.push_back(LibEntry{id, read_workspace_name(folder), dir});
  };

  // The default library's own folder is looked at first, so when it is unlisted it comes first in
  // the result.
  const LibEntry first = default_registry().libraries.front();
  consider(first.id, first.dir);
  std::vector<std::string> ids;
  std::error_code ec;
  // A Libraries folder that is missing or cannot be read ends the scan quietly, with no ids found.
  for (std::filesystem::directory_iterator it(data_dir / "Libraries", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (is_library_id(name)) ids.push_back(name);
  }
  // Sorting makes the result's order independent of the order in which the directory lists its
  // entries.
  std::ranges::sort(ids);
  for (const auto& id : ids) consider(id, "Libraries/" + id);
  return found;
}

}  // namespace zelvo

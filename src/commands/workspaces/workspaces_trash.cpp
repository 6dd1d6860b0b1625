#include "commands/workspaces/workspaces_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "core/error_text.h"
#include "core/replace_file.h"
#include "core/unique_fd.h"
#include "store/store_helpers.h"

namespace zelvo {

namespace {

constexpr std::string_view TRASHINFO_EXT = ".trashinfo";

Error trash_error(int os_error) { return err("could not move the library to Trash: " + io_error_text(os_error)); }

bool exists_nofollow(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// One rename, never onto something that appeared meanwhile where the file
// system can tell; 0 or -1 with errno.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) return ::rename(from.c_str(), to.c_str());
  return rc;
}

Status make_dir(const std::filesystem::path& p) {
  if (::mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) return ok_status();
  return trash_error(errno);
}

// The path as the freedesktop Trash format writes it: percent-encoded bytes,
// with letters, digits, "/" and the URI's unreserved marks left as they are.
std::string encode_path(const std::string& path) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

std::string trash_info(const std::filesystem::path& original) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + encode_path(original.string()) + "\nDeletionDate=" + date + "\n";
}

// Writes the info file whole under a hidden name in the Trash's `info` folder
// (`dir`), then gives it `name` unless something holds that name (false): a
// move cut short never leaves half an info file that the desktop would read.
Result<bool> place_info(int dir, const std::string& name, const std::string& text) {
  auto in_trash = [](const Error& e) { return err("could not move the library to Trash: " + e.text); };
  auto file = NewFile::create_in(dir, name);
  if (!file) return in_trash(file.error());
  Status written = write_all(file->fd(), text);
  Status finished = file->finish();
  if (!written.ok()) return in_trash(written.error());
  if (!finished.ok()) return in_trash(finished.error());
  auto named = file->take_name(name);
  if (!named) return in_trash(named.error());
  return *named;
}

}  // namespace

Result<std::filesystem::path> user_trash_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "Trash";
  const char* home = std::getenv("HOME");
  if (!home) return err("HOME is not set");
  return std::filesystem::path(home) / ".local" / "share" / "Trash";
}

Result<std::filesystem::path> move_to_trash(const std::filesystem::path& folder, const std::filesystem::path& trash,
                                            std::string_view library_name) {
  const auto files = trash / "files";
  const auto info = trash / "info";
  // A fresh account has no Trash yet; the desktop makes these folders on first use too.
  std::error_code ec;
  std::filesystem::create_directories(trash.parent_path(), ec);
  if (ec) return trash_error(ec.value());
  ZELVO_TRY(make_dir(trash));
  ZELVO_TRY(make_dir(files));
  ZELVO_TRY(make_dir(info));

  // Room for the prefix, a " <n>" suffix and ".trashinfo" in one file name.
  const std::size_t reserved = TRASHED_WORKSPACE_PREFIX.size() + NUMBER_SUFFIX_MAX_BYTES + TRASHINFO_EXT.size();
  const std::string base = std::string(TRASHED_WORKSPACE_PREFIX) + sanitize_file_name(library_name, reserved);
  const std::string original = std::filesystem::absolute(folder).lexically_normal().string();
  const std::string info_text = trash_info(original);
  const UniqueFd info_dir(::open(info.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!info_dir) return trash_error(errno);

  for (unsigned long n = 1; n < 1'000'000; ++n) {
    const std::string name = n == 1 ? base : base + " " + std::to_string(n);
    const auto dest = files / name;
    const auto info_file = info / (name + std::string(TRASHINFO_EXT));
    if (exists_nofollow(dest) || exists_nofollow(info_file)) continue;

    if (!ZELVO_TRY(place_info(info_dir.get(), name + std::string(TRASHINFO_EXT), info_text))) continue;

    // File systems without RENAME_NOREPLACE: the name was checked free just above.
    const int rc = rename_no_replace(folder, dest);
    if (rc == 0) return dest;
    int e = errno;
    ::unlink(info_file.c_str());
    if (e == EEXIST) continue;
    return trash_error(e);
  }
  return trash_error(EEXIST);
}

Status put_back_from_trash(const std::filesystem::path& trashed, const std::filesystem::path& folder,
                           const std::filesystem::path& trash) {
  if (exists_nofollow(folder)) return trash_error(EEXIST);
  if (rename_no_replace(trashed, folder) != 0) return trash_error(errno);
  // The folder is back first: a run cut short here leaves at most an info
  // file that names nothing in the Trash.
  ::unlink((trash / "info" / (trashed.filename().string() + std::string(TRASHINFO_EXT))).c_str());
  return ok_status();
}

}  // namespace zelvo

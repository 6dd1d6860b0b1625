#include "commands/imports/image_files.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "core/error_text.h"
#include "core/unicode.h"

namespace zelvo {
namespace {

static_assert(MAX_WALK_DEPTH == 8, "TOO_DEEP_TEXT gives the depth");

constexpr std::array<std::string_view, 11> IMPORTABLE_EXTS = {"jpg",  "png",  "gif",  "bmp",  "tif", "jpeg",
                                                               "webp", "tiff", "heic", "heif", "avif"};

bool is_utf8(std::string_view s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The (device, inode) of every folder a walk has entered.
using EnteredFolders = std::set<std::pair<dev_t, ino_t>>;

struct Walk {
  std::vector<std::string>& files;
  std::vector<std::string>& not_entered;
  EnteredFolders entered;
};

// `shown`: the path from the given folder's own name on, for the user.
void walk(const std::string& path, const std::string& shown, int depth, Walk& w) {
  if (is_hidden_path(path)) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    if (is_importable_ext(path)) w.files.push_back(path);
    return;
  }
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  // A link back to a folder already entered (its own, an ancestor, "/") is not
  // followed: a "current -> ." link would otherwise list every picture again
  // at each level, and two such links hundreds of times. Its pictures are in.
  if (w.entered.contains(id)) return;
  // The pictures a folder not entered holds are not in: the user is told.
  auto not_entered = [&](const std::string& why) { w.not_entered.push_back(utf8_lossy(shown) + ": " + why); };
  if (depth > MAX_WALK_DEPTH) return not_entered(TOO_DEEP_TEXT);
  w.entered.insert(id);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) return not_entered(io_error_text(errno));
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  dir.reset();
  // Byte order of the names: upper case before lower case.
  std::stable_sort(names.begin(), names.end());
  for (const std::string& name : names) walk(join(path, name), join(shown, name), depth + 1, w);
}

}  // namespace

std::optional<std::string> path_file_name(std::string_view path) {
  // Trailing slashes and "." parts name the same entry as the part before them.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

std::string lower_ext(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return {};
  const auto dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name->substr(dot + 1);
  if (!is_utf8(ext)) return {};
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool is_importable_ext(std::string_view path) {
  const std::string ext = lower_ext(path);
  return std::find(IMPORTABLE_EXTS.begin(), IMPORTABLE_EXTS.end(), ext) != IMPORTABLE_EXTS.end();
}

bool is_hidden_path(std::string_view path) {
  const auto name = path_file_name(path);
  return name && is_utf8(*name) && name->front() == '.';
}

void collect_image_files(const std::string& path, int depth, std::vector<std::string>& files,
                         std::vector<std::string>& not_entered) {
  Walk w{files, not_entered, {}};
  walk(path, path_file_name(path).value_or(path), depth, w);
}

}  // namespace zelvo

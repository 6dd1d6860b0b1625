/*
 * Serves picture requests from a library folder in two steps. resolve_media_request turns the
 * address into a folder and a rest path ("kind/name"), looking the folder up in the registry for
 * lib/ addresses. serve_media_file checks the name, opens the file beneath the kind's subfolder
 * without following links and answers its bytes with a type by extension. TIFF names instead go
 * through PictureRenders, keyed by the opened file's path, modification time and size.
 */
#include "store/picture_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <span>
#include <utility>

#include "core/unique_fd.h"
#include "store/app_state.h"
#include "store/picture_renders.h"

namespace zelvo {

namespace {

PictureResponse status_only(int status) { return PictureResponse{status, {}, {}}; }

// The request's path: scheme and host dropped, query and fragment cut off,
// leading slashes removed.
std::string_view request_path(std::string_view uri) {
  if (auto scheme = uri.find("://"); scheme != std::string_view::npos) {
    uri.remove_prefix(scheme + 3);
    auto slash = uri.find('/');
    uri = slash == std::string_view::npos ? std::string_view() : uri.substr(slash);
  }
  if (auto cut = uri.find_first_of("?#"); cut != std::string_view::npos) uri = uri.substr(0, cut);
  while (!uri.empty() && uri.front() == '/') uri.remove_prefix(1);
  return uri;
}

bool is_safe_name(std::string_view name) {
  // Any "..", even inside "a..b.jpg", is refused. Since "/" is not allowed, the name is one path
  // component. A bare "." passes here, but it opens the folder itself, which the S_ISREG check
  // turns away.
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Opens <library>/<sub>/<name> for reading. Neither the subfolder nor the file
// may be a symbolic link, and only a regular file is opened, so nothing outside
// the library folder is ever reached.
UniqueFd open_library_file(const std::filesystem::path& library_dir, const char* sub, std::string_view name,
                     struct stat& st) {
  if (library_dir.empty()) return UniqueFd(-1);
  UniqueFd lib(::open(library_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lib) return UniqueFd(-1);
  UniqueFd folder(::openat(lib.get(), sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return UniqueFd(-1);
  const std::string file_name(name);
  // O_NONBLOCK keeps a FIFO or device from blocking the open; the S_ISREG check after fstat then
  // refuses it.
  UniqueFd file(::openat(folder.get(), file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return UniqueFd(-1);
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd(-1);
  return file;
}

bool read_whole(const UniqueFd& file, const struct stat& st, std::string& out) {
  out.clear();
  // st_size is only a hint for the reservation. Reading goes on until read returns 0, retrying on
  // EINTR.
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// The web view shows no TIFF; it gets a PNG rendering. Should that fail, the
// file goes out as it is.
PictureResponse render_tiff(const UniqueFd& file, const struct stat& st, const PictureRenders& renders) {
  std::string tiff;
  if (!read_whole(file, st, tiff)) return status_only(404);
  auto png = renders.render(std::span(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size()));
  if (!png) return PictureResponse{200, "image/tiff", std::move(tiff)};
  tiff = std::string();  // let go of the original before the copy
  return PictureResponse{200, "image/png", std::string(png->begin(), png->end())};
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string extension_of(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  // A leading dot is not an extension, so ".png" gets no type and "photo.JPG" gives "jpg".
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(file_name.substr(dot + 1));
}

}  // namespace

std::string_view picture_content_type(std::string_view file_name) {
  const std::string ext = extension_of(file_name);
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "bmp") return "image/bmp";
  return "application/octet-stream";
}

MediaRequest resolve_media_request(const StateSlot& slot, std::string_view uri) {
  std::shared_ptr<AppState> state = slot.get();
  if (!state) return status_only(503);
  std::string_view path = request_path(uri);

  if (path.starts_with("lib/")) {
    // For example, "lib/abc/orig/x.tif" gives id "abc" and rest "orig/x.tif". With no slash after
    // the id, the rest is empty and serve_media_file answers 400.
    std::string_view after = path.substr(4);
    auto slash = after.find('/');
    std::string_view id = after.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : after.substr(slash + 1);
    auto registry = lock_registry(*state);
    if (!registry) return status_only(404);
    const LibEntry* entry = (*registry)->find(id);
    if (!entry) return status_only(404);
    return MediaFile{library_folder(state->data_dir, *entry), std::string(rest)};
  }
  return MediaFile{current_library_dir(*state), std::string(path)};
}

PictureResponse serve_media_file(const std::filesystem::path& library_dir, std::string_view rest,
                                 PictureRenders& renders) {
  try {
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return status_only(400);
    std::string_view kind = rest.substr(0, slash);
    std::string_view name = rest.substr(slash + 1);
    if (name.empty() || !is_safe_name(name)) return status_only(400);

    // Any kind other than "orig" and "thumb" is 404, not 400, and no file is opened for it.
    const char* sub = kind == "orig" ? ORIGINALS_DIR : kind == "thumb" ? THUMBS_DIR : nullptr;
    if (!sub) return status_only(404);

    struct stat st;
    UniqueFd file = open_library_file(library_dir, sub, name, st);
    if (!file) return status_only(404);
    const std::string_view type = picture_content_type(name);
    if (type == "image/tiff") {
      // The time and size come from fstat of the descriptor already open, so the key describes the
      // very file that would be read. Seconds are scaled to nanoseconds before tv_nsec is added.
      RenderKey key{(library_dir / sub / std::string(name)).string(),
                    std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size)};
      // The lambda captures `file` and `st` by reference. answer() runs it only for the request
      // that starts the flight, so a request that joins never reads its own file.
      return renders.answer(key, [&] { return render_tiff(file, st, renders); });
    }
    std::string bytes;
    if (!read_whole(file, st, bytes)) return status_only(404);
    return PictureResponse{200, std::string(type), std::move(bytes)};
  } catch (const std::bad_alloc&) {
    return status_only(500);
  }
}

PictureResponse media_scheme_handler(const StateSlot& slot, std::string_view uri) {
  MediaRequest request = resolve_media_request(slot, uri);
  if (auto* done = std::get_if<PictureResponse>(&request)) return std::move(*done);
  const auto& file = std::get<MediaFile>(request);
  // Both steps run on the caller's thread with the process-wide picture_renders().
  return serve_media_file(file.library_dir, file.rest);
}

}  // namespace zelvo

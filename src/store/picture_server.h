#pragma once
// The `jorva://` picture server: maps a request's path to a file in a library
// folder and answers its bytes.
//
//   thumb/<name>              the current library's thumbs folder
//   orig/<name>               the current library's originals folder
//   lib/<id>/thumb|orig/<name> the folders of the registry's library <id>
//
// 200 with a content type by extension; 400 for a missing kind or name, or a
// name with ".." or a character outside ASCII letters, digits, "." and "-";
// 404 for an unknown kind, an unknown library, a file that cannot be read
// (missing, a folder, a symbolic link, no permission); 500 when no answer can
// be made; 503 before the shared state exists. Error answers have no body.
// A TIFF file is answered as a PNG rendering (the web view shows no TIFF).
// No database lock is ever taken, and no file outside the library folder read.
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core/services.h"
#include "core/shared_bytes.h"

namespace zelvo {

struct PictureResponse {
  int status;
  std::string content_type;  // empty on error answers
  SharedBytes body;
};

// Headers that the shell adds to every 200 answer.
inline constexpr const char* PICTURE_CACHE_CONTROL = "max-age=31536000, immutable";
inline constexpr const char* PICTURE_ALLOW_ORIGIN = "*";

// The file a request names: the library folder it is served from and the rest
// of the path ("thumb/<name>" or "orig/<name>"), or an answer given at once.
struct MediaFile {
  std::filesystem::path library_dir;
  std::string rest;
};
using MediaRequest = std::variant<PictureResponse, MediaFile>;

// Fast part, on the thread that receives the request: looks up the state, the
// folder (the registry lock for lib/, the folder's read lock otherwise).
// `uri` may be the whole address ("jorva://localhost/thumb/x.jpg?q") or its path.
MediaRequest resolve_media_request(const StateSlot& slot, std::string_view uri);

class PictureRenders;
PictureRenders& picture_renders();

// Slow part, on a thread of its own: checks the name, reads the whole file. A
// TIFF original goes through `renders` (store/picture_renders.h).
PictureResponse serve_media_file(const std::filesystem::path& library_dir, std::string_view rest,
                                 PictureRenders& renders = picture_renders());

// Both parts in turn.
PictureResponse media_scheme_handler(const StateSlot& slot, std::string_view uri);

// "image/jpeg", ... by the name's extension (ASCII case ignored), else
// "application/octet-stream".
std::string_view picture_content_type(std::string_view file_name);

}  // namespace zelvo

#pragma once
// The registry of libraries, `libraries.json` in the application data folder:
//   { "current": "<id>", "libraries": [ { "id": ..., "name": ..., "dir": ... }, ... ] }
// written with two-space indentation, keys in this order, no final line break.
// `dir` is relative to the data folder: "Library" for the first library,
// "Libraries/<id>" for the others.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zelvo {

struct LibEntry {
  std::string id;
  std::string name;
  std::string dir;
  bool operator==(const LibEntry&) const = default;
};

struct Registry {
  std::string current;
  std::vector<LibEntry> libraries;
  bool operator==(const Registry&) const = default;

  const LibEntry* find(std::string_view id) const;
  LibEntry* find(std::string_view id);
};

inline constexpr const char* REGISTRY_FILE = "libraries.json";
inline constexpr const char* REGISTRY_TMP_FILE = "libraries.json.tmp";
inline constexpr const char* DEFAULT_LIBRARY_ID = "default";

// current "default", one entry {default, Library, Library}.
Registry default_registry();

// The file's text as save_registry writes it.
std::string registry_json_text(const Registry& registry);

// Parses the file's text. Fails (with a reason) on text that is not JSON of the
// registry's shape: a missing key, a key given twice, a value of the wrong
// type, text after the JSON value. Other keys are ignored. An empty list parses.
Result<Registry> parse_registry(std::string_view text);

// Writes libraries.json.tmp, flushes it to disk, renames it over
// libraries.json and flushes the folder. A failure leaves libraries.json as it
// was. The error is io_error_text of the failure.
Status save_registry(const Registry& registry, const std::filesystem::path& data_dir);

// What start-up makes of the registry file.
struct LoadedRegistry {
  Registry registry;
  // The registry in use differs from the file or the file must be rewritten.
  bool save = true;
  // Where an unreadable or unparsable file was moved to (empty when not moved).
  std::filesystem::path set_aside;
};

// Reads libraries.json and repairs it: a missing file, a file that cannot be
// read or parsed, or an empty list gives the default registry; an unknown
// `current` becomes the first entry's id. A file that exists but cannot be read
// or parsed is first moved aside to "libraries.json.broken-<ms>" (one line on
// standard error says where); if it cannot be moved, `save` is false so that
// the file is never overwritten. Library folders that hold a database but
// that no entry names (a deleted one put back from the Trash) are then added
// at the end (see unlisted_libraries).
LoadedRegistry load_registry(const std::filesystem::path& data_dir);

// The entry of a new library named `name`: a fresh id, its folder "Libraries/<id>".
LibEntry new_library_entry(std::string name);

// The folder of a registry entry: the data folder joined with its `dir`.
std::filesystem::path library_folder(const std::filesystem::path& data_dir, const LibEntry& entry);

}  // namespace zelvo

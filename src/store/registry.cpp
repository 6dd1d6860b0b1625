/*
 * Keeps the list of libraries in a JSON file. parse_registry checks the shape and refuses repeated
 * keys, and registry_json_text writes the same shape back. read_registry_file falls back to the
 * default registry for a missing, unreadable or unparsable file, moving a bad one aside first. It
 * then repairs an empty list or an unknown current id. load_registry adds library folders found on
 * disk that no entry names, and save_registry replaces the file through a temporary one.
 */
#include "store/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "core/error_text.h"
#include "core/json.h"
#include "core/replace_file.h"
#include "store/store_helpers.h"
#include "store/unlisted_libraries.h"

namespace zelvo {

const LibEntry* Registry::find(std::string_view id) const {
  for (const auto& e : libraries)
    if (e.id == id) return &e;
  return nullptr;
}

LibEntry* Registry::find(std::string_view id) {
  for (auto& e : libraries)
    if (e.id == id) return &e;
  return nullptr;
}

LibEntry new_library_entry(std::string name) {
  std::string id = new_random_id();
  std::string dir = "Libraries/" + id;
  return LibEntry{std::move(id), std::move(name), std::move(dir)};
}

Registry default_registry() { return Registry{DEFAULT_LIBRARY_ID, {LibEntry{DEFAULT_LIBRARY_ID, "Library", "Library"}}}; }

std::string registry_json_text(const Registry& registry) {
  Json libs = Json::array();
  for (const auto& e : registry.libraries) {
    Json entry = Json::object();
    entry["id"] = e.id;
    entry["name"] = e.name;
    entry["dir"] = e.dir;
    libs.push_back(std::move(entry));
  }
  Json root = Json::object();
  root["current"] = registry.current;
  root["libraries"] = std::move(libs);
  // The arguments are two-space indent, non-ASCII characters written as they are, and invalid
  // UTF-8 replaced instead of throwing.
  return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

Result<std::string> text_member(const Json& obj, const char* key, const char* where) {
  auto it = obj.find(key);
  if (it == obj.end()) return err(std::string("missing field `") + key + "` in " + where);
  if (!it->is_string()) return err(std::string("invalid type for `") + key + "` in " + where + ", expected a string");
  return it->get<std::string>();
}

}  // namespace

Result<Registry> parse_registry(std::string_view text) {
  // The JSON reader keeps the last of repeated keys; the registry refuses them.
  std::vector<std::set<std::string>> seen;
  std::string duplicate;
  // One set of key names is kept per open object, so the same key in two different objects is not
  // a repeat. Only the first repeated key found is reported, and returning true keeps every value
  // in the parse.
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: seen.emplace_back(); break;
      case Json::parse_event_t::object_end: if (!seen.empty()) seen.pop_back(); break;
      case Json::parse_event_t::key:
        if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second && duplicate.empty())
          duplicate = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  };
  Json root;
  try {
    // Parse errors, including text after the JSON value, throw, and their message becomes the
    // error. Comments in the text are not accepted.
    root = Json::parse(text.begin(), text.end(), watch, true, false);
  } catch (const Json::exception& e) {
    return err(e.what());
  }
  if (!duplicate.empty()) return err("duplicate field `" + duplicate + "`");
  if (!root.is_object()) return err("the registry is not a JSON object");

  Registry reg;
  reg.current = ZELVO_TRY(text_member(root, "current", "the registry"));
  auto libs = root.find("libraries");
  if (libs == root.end()) return err("missing field `libraries` in the registry");
  if (!libs->is_array()) return err("invalid type for `libraries`, expected a list");
  for (const Json& item : *libs) {
    if (!item.is_object()) return err("a library entry is not an object");
    LibEntry e;
    e.id = ZELVO_TRY(text_member(item, "id", "a library entry"));
    e.name = ZELVO_TRY(text_member(item, "name", "a library entry"));
    e.dir = ZELVO_TRY(text_member(item, "dir", "a library entry"));
    reg.libraries.push_back(std::move(e));
  }
  return reg;
}

Status save_registry(const Registry& registry, const std::filesystem::path& data_dir) {
  // A fixed temporary name: the one a killed save leaves is swept at start.
  return replace_file_through(data_dir / REGISTRY_FILE, data_dir / REGISTRY_TMP_FILE, registry_json_text(registry));
}

namespace {

// Moves a registry file that could not be used out of the way, so that the
// default written in its place does not destroy the only list of libraries.
std::filesystem::path set_aside(const std::filesystem::path& file) {
  // For example, "libraries.json.broken-<ms>", then "-1", "-2" and so on up to "-99". A name
  // already taken, even by a dangling link, is skipped. A failed rename stops the search and gives
  // an empty path.
  const std::string base = file.string() + ".broken-" + std::to_string(now_millis());
  for (int n = 0; n < 100; ++n) {
    std::filesystem::path dest = n == 0 ? base : base + "-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(dest, ec))) continue;
    if (::rename(file.c_str(), dest.c_str()) == 0) return dest;
    return {};
  }
  return {};
}

LoadedRegistry read_registry_file(const std::filesystem::path& data_dir) {
  const auto file = data_dir / REGISTRY_FILE;
  // This starts as the default registry with `save` true, so each early return below writes a
  // valid file back.
  LoadedRegistry out{default_registry(), true, {}};

  std::string problem;
  std::string text;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return out;  // first start: the default, written back
    problem = io_error_text(errno);
  } else {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = io_error_text(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  if (problem.empty()) {
    auto parsed = parse_registry(text);
    if (parsed) {
      out.registry = std::move(parsed).value();
      // After the empty-list repair there is at least one entry, so front() below always has an
      // entry to take.
      if (out.registry.libraries.empty()) out.registry = default_registry();
      if (!out.registry.find(out.registry.current)) out.registry.current = out.registry.libraries.front().id;
      return out;
    }
    problem = parsed.error().text;
  }

  // Reached for a read failure or a parse failure. If nothing could be moved, `save` goes false,
  // so the default in use never overwrites the file.
  out.set_aside = set_aside(file);
  if (out.set_aside.empty()) {
    std::fprintf(stderr, "%s could not be used (%s) nor moved aside; it is left as it is\n", file.c_str(),
                 problem.c_str());
    out.save = false;
  } else {
    std::fprintf(stderr, "%s could not be used (%s); kept as %s\n", file.c_str(), problem.c_str(),
                 out.set_aside.c_str());
  }
  return out;
}

}  // namespace

LoadedRegistry load_registry(const std::filesystem::path& data_dir) {
  LoadedRegistry out = read_registry_file(data_dir);
  // A workspace put back from the Trash, or one a lost list no longer names,
  // would otherwise stay out of reach for good.
  for (LibEntry& e : unlisted_libraries(data_dir, out.registry)) out.registry.libraries.push_back(std::move(e));
  return out;
}

std::filesystem::path library_folder(const std::filesystem::path& data_dir, const LibEntry& entry) {
  return data_dir / entry.dir;
}

}  // namespace zelvo

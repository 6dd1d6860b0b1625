#pragma once
// A temporary data folder with a fresh library opened through the real setup
// step, for tests of any command area. Removed again when the fixture ends.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/services.h"
#include "store/app_state.h"

namespace zelvo::testing {

// One row of `items`, written directly (no import pipeline). Empty id: a
// fresh UUID-shaped id is made. Empty hash: one derived from the id.
struct ItemRow {
  std::string id;
  std::string title;
  std::string ext = "jpg";
  std::string thumb_ext = "jpg";
  std::int64_t width = 640;
  std::int64_t height = 480;
  std::int64_t size_bytes = 1000;
  std::string hash;
  std::string palette = "[]";
  std::string note;
  std::string source_url;
  bool favorite = false;
  std::int64_t created_at = 1'700'000'000'000;
  std::optional<std::int64_t> deleted_at;
};

class TempLibrary {
 public:
  // Makes a unique folder under the system's temporary folder and runs the
  // setup step on "<folder>/data". Throws std::runtime_error when that fails.
  TempLibrary();
  ~TempLibrary();
  TempLibrary(const TempLibrary&) = delete;
  TempLibrary& operator=(const TempLibrary&) = delete;

  // The temporary folder itself (parent of the data folder; free for scratch files).
  const std::filesystem::path& root() const { return m_root; }
  const std::filesystem::path& data_dir() const { return m_data_dir; }
  std::filesystem::path library_dir() const { return current_library_dir(*state); }

  // Inserts the row under the db lock; answers its id. Throws on failure.
  std::string insert_item(ItemRow row = {});
  // Writes a file into the current library's thumbs / originals folder.
  std::filesystem::path write_thumb(std::string_view file_name, std::string_view bytes);
  std::filesystem::path write_original(std::string_view file_name, std::string_view bytes);

  std::shared_ptr<AppState> state;
  StateSlot slot;  // holds `state`
  Services services;  // services.state points at `slot`; the rest nullptr

 private:
  std::filesystem::path m_root;
  std::filesystem::path m_data_dir;
};

// Puts the library in `folder` (made first when missing) in the place of the
// current one, as a workspace switch does, and bumps the generation. Throws
// std::runtime_error when it cannot be opened.
void put_library(AppState& state, const std::filesystem::path& folder);

// The rows of `items` in the current library, trashed ones too; -1 when
// they cannot be counted.
std::int64_t saves_in(AppState& state);

// A fresh UUID-shaped id ("xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx").
std::string make_test_id();

}  // namespace zelvo::testing

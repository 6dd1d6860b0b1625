#pragma once
// Handing paths and links to the desktop: open with the default application,
// or show a file in the file manager. Nothing waits for the started program;
// only a failure to start it is an error (its text as io_error_text gives it).
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/result.h"

namespace zelvo::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // A file or folder, opened with its default application (a folder in the file manager).
  virtual Status open_path(const std::filesystem::path& path) = 0;
  // A web link (the caller has checked its scheme).
  virtual Status open_uri(std::string_view uri) = 0;
  // Shows the file selected in the file manager; opens its folder when the
  // file manager cannot select it.
  virtual Status reveal(const std::filesystem::path& file) = 0;
};

// The desktop's own handlers (GIO, and the FileManager1 D-Bus interface for reveal).
std::unique_ptr<Opener> make_opener();

}  // namespace zelvo::platform

#pragma once
// The desktop's file dialogs. Each call shows its dialog on the main thread
// and blocks the calling worker until the user answers, so it must never be
// called on the main thread. A cancelled dialog gives no path; a single choice
// that is not a local file (a remote location) fails with the shell's error
// text.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace zelvo::platform {

// One named filter: files whose extension (any letter case) is in the list.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // One folder.
  virtual Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title) = 0;
  // Where to write a new file; the dialog asks before replacing an existing one.
  virtual Result<std::optional<std::filesystem::path>> save_file(const std::string& title,
                                                                 const std::string& suggested_name,
                                                                 const FileFilter& filter) = 0;
  // Several existing files, no folders, one URI per chosen entry: a "file:"
  // URI for an entry with a local path, the entry's own URI for one without
  // (a remote location), which the caller drops. Empty when cancelled.
  virtual Result<std::vector<std::string>> open_files(const std::string& title, const FileFilter& filter) = 0;
};

// GtkFileChooserNative dialogs, transient for the application's active window.
std::unique_ptr<Dialogs> make_dialogs();

}  // namespace zelvo::platform

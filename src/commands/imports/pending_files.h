#pragma once
// The files of a save that is not in the database yet. Each is written, and
// flushed, under a hidden "writing" name in its own folder (store/leftovers.h);
// only after the row that names them is committed are they renamed to their
// own names. So a run killed at any moment never leaves a file under a save's
// name without its row: the next open of the library puts the written files
// of a committed row in place and removes the rest. What is not placed is
// removed again when this object ends, unless the save is kept.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/result.h"

namespace zelvo {

class PendingFiles {
 public:
  PendingFiles() = default;
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;
  ~PendingFiles() { remove_all(); }

  // Writes the bytes durably under the hidden name of `path`. The error is
  // the file system's text; nothing of this file is left behind then.
  Status write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

  // Renames every written file to its own name, replacing what is there.
  // Call once the row is committed. The error is the first rename's text;
  // the files placed before it stay placed (remove_all takes them back).
  Status place();

  // The save's row is in place: its files stay.
  void keep() { m_files.clear(); }
  // The row could not be taken back after a failed place(): leave every file
  // as it is, so the next open of the library finishes placing them.
  void leave_to_sweep() { m_files.clear(); }
  // Removes the files written or placed so far, ignoring errors.
  void remove_all();

 private:
  struct File {
    std::filesystem::path path;
    std::filesystem::path hidden;
    bool placed = false;
  };
  std::vector<File> m_files;
};

}  // namespace zelvo

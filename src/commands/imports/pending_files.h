#pragma once
// The files of a save that is not in the database yet. Each is written under
// a hidden temporary name in its own folder and renamed into place, so no
// half-written file ever carries a save's name; the ones written are removed
// again unless the save is kept.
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

  // Creates or replaces `path` with the bytes, durably. The error is the file
  // system's text; nothing of this file is left behind then.
  Status write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

  // The save's row is in place: its files stay.
  void keep() { m_written.clear(); }
  // Removes the files written so far, ignoring errors.
  void remove_all();

 private:
  std::vector<std::filesystem::path> m_written;
};

}  // namespace zelvo

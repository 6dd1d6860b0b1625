/*
 * Writes a save's files under hidden names, flushes them to disk, and later renames them into
 * place. Each file is tracked in m_files so that remove_all deletes it under whichever name it has
 * at that moment. The expected order is write for each file, then place once the row is committed,
 * then keep or a cleanup.
 */
#include "commands/imports/pending_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/error_text.h"
#include "store/leftovers.h"

namespace zelvo {
namespace {

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write only moves done forward and the loop writes the rest; EINTR retries without
    // counting anything.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(io_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return ok_status();
}

}  // namespace

Status PendingFiles::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path hidden = writing_name(path);
  // O_TRUNC empties a hidden file that an earlier attempt left under the same name.
  const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return err(io_error_text(errno));
  Status written = write_all(fd, bytes);
  // The row that names this file is committed after it: the data must be on
  // disk first, or a crash could leave a save whose file is empty.
  if (written.ok() && ::fdatasync(fd) != 0) written = err(io_error_text(errno));
  if (::close(fd) != 0 && written.ok()) written = err(io_error_text(errno));
  if (!written.ok()) {
    ::unlink(hidden.c_str());
    return written;
  }
  m_files.push_back({path, hidden, false});
  return ok_status();
}

Status PendingFiles::place() {
  for (auto& f : m_files) {
    if (f.placed) continue;
    // This stops at the first failed rename; files renamed before it keep placed set, so
    // remove_all deletes them under their final names.
    if (::rename(f.hidden.c_str(), f.path.c_str()) != 0) return err(io_error_text(errno));
    f.placed = true;
  }
  return ok_status();
}

void PendingFiles::remove_all() {
  for (const auto& f : m_files) ::unlink((f.placed ? f.path : f.hidden).c_str());
  m_files.clear();
}

}  // namespace zelvo

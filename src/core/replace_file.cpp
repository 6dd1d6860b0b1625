#include "core/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "core/error_text.h"

namespace zelvo {
namespace {

constexpr int TEMP_NAME_TRIES = 100;
// Room in a 255-byte file name for the dot, the random part and ".tmp".
constexpr std::size_t TEMP_NAME_BASE_MAX = 200;

Error os_error(int e) { return err(io_error_text(e)); }

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// ".<name>.<random>.tmp", the name cut at a character's start when it is long.
std::string hidden_temp_name(std::string base) {
  if (base.size() > TEMP_NAME_BASE_MAX) {
    std::size_t cut = TEMP_NAME_BASE_MAX;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random) random ^= static_cast<std::uint64_t>(::getpid());
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
  return "." + base + suffix;
}

// The same beside `target`.
std::filesystem::path temp_name(const std::filesystem::path& target) {
  return folder_of(target) / hidden_temp_name(target.filename().string());
}

// On disk before the file takes its name, so a crash never leaves an empty
// file under it. A file system that cannot flush says EINVAL; a network file
// system may report a failed write only when the file closes.
Status flush_and_close(int fd, Status written) {
  if (written.ok() && ::fsync(fd) != 0 && errno != EINVAL) written = os_error(errno);
  if (::close(fd) != 0 && written.ok() && errno != EINTR) written = os_error(errno);
  return written;
}

// Fills the open temporary file, flushes it and renames it over `target`.
// Whatever fails, the temporary file is gone afterwards.
Status finish(int fd, const std::filesystem::path& temp, const std::filesystem::path& target,
              std::string_view bytes) {
  struct stat st {};
  // Shares may refuse permission bits; the file is as good without them.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
  Status written = flush_and_close(fd, write_all(fd, bytes));
  if (written.ok() && ::rename(temp.c_str(), target.c_str()) != 0) written = os_error(errno);
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

}  // namespace

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

Status replace_file(const std::filesystem::path& chosen, std::string_view bytes) {
  std::filesystem::path target = chosen;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(chosen, ec))) {
    auto resolved = std::filesystem::canonical(chosen, ec);
    if (!ec) target = std::move(resolved);
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return os_error(errno);
  for (int tries = 0; tries < TEMP_NAME_TRIES; ++tries) {
    const std::filesystem::path temp = temp_name(target);
    // Made anew, so the umask gives it the usual permission bits.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return finish(fd, temp, target, bytes);
    if (errno != EEXIST) return os_error(errno);
  }
  return os_error(EEXIST);
}

Status replace_file_through(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  return finish(fd, temp, target, bytes);
}

Result<NewFile> NewFile::create_in(int dir, std::string_view name) {
  for (int tries = 0; tries < TEMP_NAME_TRIES; ++tries) {
    std::string temp = hidden_temp_name(std::string(name));
    const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile(dir, fd, std::move(temp));
    if (errno != EEXIST) return os_error(errno);
  }
  return os_error(EEXIST);
}

NewFile::NewFile(NewFile&& other) noexcept
    : m_dir(other.m_dir), m_fd(std::exchange(other.m_fd, -1)), m_temp(std::exchange(other.m_temp, {})) {}

NewFile::~NewFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temp.empty()) ::unlinkat(m_dir, m_temp.c_str(), 0);
}

Status NewFile::finish() { return flush_and_close(std::exchange(m_fd, -1), ok_status()); }

Result<bool> NewFile::take_name(std::string_view name) {
  const std::string target(name);
  // One step that never replaces what holds the name meanwhile.
  int rc = ::renameat2(m_dir, m_temp.c_str(), m_dir, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
    // A file system without it: a second link to the file is made only on a
    // free name, then the temporary one goes.
    rc = ::linkat(m_dir, m_temp.c_str(), m_dir, target.c_str(), 0);
    if (rc == 0) ::unlinkat(m_dir, m_temp.c_str(), 0);
    if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
      // Nor links (FAT disks, some shares): the name is checked free just before.
      struct stat st {};
      if (::fstatat(m_dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
      rc = errno == ENOENT ? ::renameat(m_dir, m_temp.c_str(), m_dir, target.c_str()) : -1;
    }
  }
  if (rc != 0) {
    if (errno == EEXIST) return false;
    return os_error(errno);
  }
  m_temp.clear();
  ::fsync(m_dir);
  return true;
}

}  // namespace zelvo

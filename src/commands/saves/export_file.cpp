#include "commands/saves/export_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/error_text.h"
#include "core/replace_file.h"
#include "core/unique_fd.h"

namespace zelvo {
namespace {

Error os_error(int e) { return err(io_error_text(e)); }

// Fills `to` from `from`: a clone, else copy_file_range, else read and write.
int copy_contents(int from, int to, off_t size) {
  if (::ioctl(to, FICLONE, from) == 0) return 0;
  off_t done = 0;
  while (done < size) {
    ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
      return errno;
    }
    if (n == 0) break;  // the source became shorter
    done += n;
  }
  if (done >= size) return 0;
  if (::lseek(from, done, SEEK_SET) < 0 || ::lseek(to, done, SEEK_SET) < 0) return errno;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(to, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      off += w;
    }
  }
}

// The copy takes the original's mode and times where the folder's file system
// keeps them. SMB shares (through the file manager) and CIFS mounts refuse one
// or both; the copy is as good without, so only its bytes can fail the export.
void copy_mode_and_times(int fd, const struct stat& st) {
  (void)::fchmod(fd, st.st_mode & 07777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::futimens(fd, times);
}

}  // namespace

Result<std::filesystem::path> copy_to_new_file(const std::filesystem::path& source,
                                               const std::filesystem::path& folder, std::string_view name,
                                               std::string_view ext) {
  UniqueFd src(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!src) return os_error(errno);
  struct stat st {};
  if (::fstat(src.get(), &st) != 0) return os_error(errno);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return os_error(errno);

  // Filled and flushed under a hidden name first: an export cut short (a
  // close, a crash, a disk pulled out) never leaves a part of the picture
  // under a name that looks finished.
  const std::string first_name = std::string(name) + "." + std::string(ext);
  NewFile target = ZELVO_TRY(NewFile::create_in(dir.get(), first_name));
  if (int failure = copy_contents(src.get(), target.fd(), st.st_size); failure != 0) return os_error(failure);
  copy_mode_and_times(target.fd(), st);
  ZELVO_TRY(target.finish());

  std::string file_name = first_name;
  for (std::uint64_t n = 2; !ZELVO_TRY(target.take_name(file_name)); ++n) {
    file_name = std::string(name) + " " + std::to_string(n) + "." + std::string(ext);
  }
  return folder / file_name;
}

}  // namespace zelvo

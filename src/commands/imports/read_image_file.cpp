#include "commands/imports/read_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/imports/image_files.h"
#include "core/error_text.h"
#include "media/decode.h"
#include "media/heif_convert.h"
#include "media/sniff.h"

namespace zelvo {

Status read_whole_file(const std::string& path, FileBytes& bytes) {
  // Not blocking on open: a named pipe among the pictures must not stall the batch.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return err(io_error_text(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return err(io_error_text(errno));
  // A pipe or a device (a link to /dev/zero named like a picture) never ends.
  if (!S_ISREG(st.st_mode)) return err(NOT_A_FILE_TEXT);
  // Refused before any allocation: a 10 GB file named like a picture would end the program.
  if (std::uint64_t(st.st_size) > media::MAX_PICTURE_FILE_BYTES) return err(media::PICTURE_FILE_TOO_LARGE_TEXT);
  // One byte more than announced, so the end is seen without growing the buffer.
  bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1);
  std::size_t used = 0;
  for (;;) {
    // The file may grow while it is read: keep reading until the end.
    if (used == bytes.size()) bytes.resize(bytes.size() + 65536);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(io_error_text(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > media::MAX_PICTURE_FILE_BYTES) return err(media::PICTURE_FILE_TOO_LARGE_TEXT);  // grew while read
  }
  bytes.resize(used);
  return ok_status();
}

Result<std::optional<media::Converted>> convert_picture(std::span<const std::uint8_t> bytes, std::string_view ext,
                                                        ReadPurpose purpose) {
  using Unchanged = std::optional<media::Converted>;
  std::string_view kind = ext;
  if (!media::is_converted_ext(ext)) {
    const auto format = media::sniff_format(bytes);
    if (format != media::ImageFormat::Heif && format != media::ImageFormat::Avif) return Unchanged();
    kind = media::format_extension(*format);
  }
  const auto size = purpose == ReadPurpose::Preview ? media::ConvertSize::Preview : media::ConvertSize::Full;
  return Unchanged(ZELVO_TRY(media::convert_heif(bytes, kind, size)));
}

Status read_image_file_into(const std::string& path, ReadPurpose purpose, ImageFile& file) {
  file.ext = lower_ext(path);
  // Converted pictures too are read here first: opened by name, a pipe would stall the batch for good.
  ZELVO_TRY(read_whole_file(path, file.bytes));
  auto converted = ZELVO_TRY(convert_picture(file.bytes, file.ext, purpose));
  if (!converted) return ok_status();
  file.bytes.assign(converted->bytes.begin(), converted->bytes.end());
  file.ext = std::move(converted->ext);
  return ok_status();
}

Result<ImageFile> read_image_file(const std::string& path, ReadPurpose purpose) {
  ImageFile file;
  ZELVO_TRY(read_image_file_into(path, purpose, file));
  return file;
}

}  // namespace zelvo

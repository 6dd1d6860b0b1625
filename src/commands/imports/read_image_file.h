#pragma once
// Reading one picture file for an import or a preview. HEIC, HEIF and AVIF
// files are converted on the way, so they are stored as "jpg", or as "png"
// when they are see-through; pictures from a link, a paste or a drag take the
// same step (import_image).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/heif_convert.h"

namespace zelvo {

enum class ReadPurpose {
  Import,   // the picture at its own size
  Preview,  // converted pictures limited to 480 pixels on the longer side
};

// Bytes whose growth leaves the new room unwritten: a file read overwrites it
// anyway, and zeroing hundreds of megabytes first costs as much as the read.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using FileBytes = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

struct ImageFile {
  FileBytes bytes;
  std::string ext;  // lower case; "jpg" or "png" for a converted picture; may be empty
};

// Failure texts: the file system's ("No such file or directory (os error 2)")
// or "can't convert ." + the extension.
Result<ImageFile> read_image_file(const std::string& path, ReadPurpose purpose);
// The same into `file`, reusing its buffer: a batch reads every file into one.
Status read_image_file_into(const std::string& path, ReadPurpose purpose, ImageFile& file);

// The conversion of HEIC, HEIF and AVIF pictures, on bytes from anywhere:
// those named so by `ext` (a file's, lower case; empty for bytes whose name
// is only claimed), else those whose leading bytes are one. None for every
// other picture, which is stored as it is. Failure: "can't convert ." + the
// extension (the file's, else the recognised format's).
Result<std::optional<media::Converted>> convert_picture(std::span<const std::uint8_t> bytes, std::string_view ext,
                                                        ReadPurpose purpose);

// Only regular files are read.
inline constexpr const char* NOT_A_FILE_TEXT = "not a regular file";

// The whole file into `bytes` (replacing what it held); the file system's
// error text on failure.
Status read_whole_file(const std::string& path, FileBytes& bytes);

}  // namespace zelvo

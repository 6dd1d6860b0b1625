#pragma once
// Reading one picture file for an import or a preview. HEIC, HEIF and AVIF
// files are converted to JPEG on the way, so they are stored as "jpg".
#include <cstdint>
#include <string>
#include <vector>

#include "main/result.h"

namespace zelvo {

enum class ReadPurpose {
  Import,   // the picture at its own size
  Preview,  // converted pictures limited to 480 pixels on the longer side
};

struct ImageFile {
  std::vector<std::uint8_t> bytes;
  std::string ext;  // lower case; "jpg" for a converted picture; may be empty
};

// Failure texts: the file system's ("No such file or directory (os error 2)")
// or "can't convert ." + the extension.
Result<ImageFile> read_image_file(const std::string& path, ReadPurpose purpose);

// Only regular files are read.
inline constexpr const char* NOT_A_FILE_TEXT = "not a regular file";

// The whole file; the file system's error text on failure.
Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path);

}  // namespace zelvo

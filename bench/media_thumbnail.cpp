// media_thumbnail IN OUT: the picture work of one import (decode with orientation,
// 720-wide thumbnail, encode, palette), writing the encoded thumbnail to OUT.
// The input is mapped rather than copied, so the figure is the media layer's own.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <span>

#include "media/import_media.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: media_thumbnail IN OUT\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
    std::perror(argv[1]);
    return 2;
  }
  void* map = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(map), std::size_t(st.st_size));
  auto media = zelvo::media::prepare_import(bytes);
  munmap(map, std::size_t(st.st_size));
  if (!media) {
    std::fprintf(stderr, "%s\n", media.error().text.c_str());
    return 1;
  }
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>(media->thumb_bytes.data()), std::streamsize(media->thumb_bytes.size()));
  std::printf("%ux%u -> %ux%u %s, %zu colours\n", media->width, media->height, media->thumb_size.width,
              media->thumb_size.height, media->thumb_ext.c_str(), media->palette.size());
  return 0;
}

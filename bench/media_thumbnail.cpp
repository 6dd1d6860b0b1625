// media_thumbnail IN OUT: the picture work of one import (decode with orientation,
// 720-wide thumbnail, encode, palette), writing the encoded thumbnail to OUT.
#include <cstdio>
#include <fstream>

#include "media/import_media.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: media_thumbnail IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  zelvo::media::Bytes bytes(std::size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  auto media = zelvo::media::prepare_import(bytes);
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

// libFuzzer entry: whatever bytes arrive, recognising and decoding them must
// answer a value or an error text, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/decode.h"
#include "media/import_media.h"
#include "media/preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  auto imported = zelvo::media::prepare_import(bytes);
  if (imported) {
    // A thumbnail we made must decode again.
    auto again = zelvo::media::decode_image(imported->thumb_bytes, zelvo::media::Orientation::Apply);
    if (!again) __builtin_trap();
  } else if (imported.error().text.empty()) {
    __builtin_trap();
  }
  (void)zelvo::media::preview_data_url(bytes);
  return 0;
}

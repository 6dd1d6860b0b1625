/*
 * Checks a WAV file's RIFF header and walks its chunks in order, taking the format from the fmt
 * chunk and the usable sample byte count from the data chunk after it. Only PCM or float samples
 * of the listed widths, 1 to 8 channels and rates up to 768000 pass.
 */
#include "sound/wav.h"

#include <algorithm>
#include <cstring>

namespace zelvo {
namespace {

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr std::uint16_t MAX_CHANNELS = 8;
constexpr std::uint32_t MAX_SAMPLE_RATE = 768000;

// RIFF fields are little-endian and read byte by byte, so the host's byte order does not matter.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool tag_is(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool supported_sample(std::uint16_t encoding, std::uint16_t bits) {
  if (encoding == WAVE_FORMAT_PCM) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (encoding == WAVE_FORMAT_IEEE_FLOAT) return bits == 32 || bits == 64;
  return false;
}

}  // namespace

Result<WavFormat> parse_wav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "WAVE"))
    return err("not a RIFF/WAVE file");

  WavFormat fmt;
  bool have_fmt = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* head = bytes.data() + pos;
    // Sizes are kept in 64 bits so body + size cannot wrap; present clips to the bytes left, so a
    // data chunk claiming 1000 bytes with 600 left gives 600.
    std::uint64_t size = u32(head + 4);
    std::size_t body = pos + 8;
    std::uint64_t present = std::min<std::uint64_t>(size, bytes.size() - body);

    if (tag_is(head, "fmt ")) {
      // The fmt chunk, unlike the data chunk, must be complete.
      if (size < 16 || present < size) return err("truncated fmt chunk");
      const std::uint8_t* f = bytes.data() + body;
      fmt.encoding = u16(f);
      fmt.channels = u16(f + 2);
      fmt.sample_rate = u32(f + 4);
      std::uint16_t block_align = u16(f + 12);
      fmt.bits_per_sample = u16(f + 14);
      if (fmt.encoding == WAVE_FORMAT_EXTENSIBLE) {
        // The real encoding is the first two bytes of the sub-format GUID.
        if (size < 40) return err("truncated extensible fmt chunk");
        fmt.encoding = u16(f + 24);
      }
      if (!supported_sample(fmt.encoding, fmt.bits_per_sample)) return err("unsupported sample encoding");
      if (fmt.channels == 0 || fmt.channels > MAX_CHANNELS) return err("unsupported channel count");
      if (fmt.sample_rate == 0 || fmt.sample_rate > MAX_SAMPLE_RATE) return err("unsupported sample rate");
      // For example, stereo 16-bit needs block_align 2 * 2 = 4.
      if (block_align != fmt.channels * (fmt.bits_per_sample / 8)) return err("inconsistent block alignment");
      have_fmt = true;
    } else if (tag_is(head, "data")) {
      if (!have_fmt) return err("data chunk before fmt chunk");
      std::uint64_t frame = static_cast<std::uint64_t>(fmt.channels) * (fmt.bits_per_sample / 8);
      // A writer that was cut short leaves a data size larger than the file;
      // what is there still plays.
      if (present < frame) return err("no samples");
      // A partial last frame is dropped: 601 bytes of 4-byte frames give 600.
      fmt.data_bytes = present - present % frame;
      return fmt;
    }
    // Chunks are padded to an even size.
    std::uint64_t next = body + size + (size & 1);
    // A chunk that runs past the end stops the walk, and the error says which chunk was never
    // found.
    if (next > bytes.size()) break;
    pos = static_cast<std::size_t>(next);
  }
  return err(have_fmt ? "no data chunk" : "no fmt chunk");
}

}  // namespace zelvo

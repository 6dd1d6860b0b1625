#pragma once
// The shape of a RIFF/WAVE file held in memory: enough to tell whether the
// bytes are a sound that the player can play before anything is stored.
#include <cstdint>
#include <span>

#include "core/result.h"

namespace zelvo {

struct WavFormat {
  std::uint16_t encoding = 0;  // 1 = integer PCM, 3 = IEEE float
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint64_t data_bytes = 0;  // the sample bytes present in the file
};

// Reads the RIFF header, the "fmt " chunk and the "data" chunk. Fails with a
// short reason when the bytes are not an uncompressed WAV with at least one
// whole frame of samples.
Result<WavFormat> parse_wav(std::span<const std::uint8_t> bytes);

}  // namespace zelvo

/*
 * Builds RIFF/WAVE files of silence in memory for the sound tests. make_wav writes a "fmt " chunk
 * and a "data" chunk into separate buffers, then joins them after the RIFF header in the order and
 * with the extras the WavShape asks for. It patches the RIFF size last, once the total length is
 * known. The put helpers write integers little-endian and four-byte tags, so a test can also build
 * a broken layout by hand.
 */
#pragma once
// Small WAV files made in memory for the sound tests.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::test {

// Writes the low 16 bits little-endian, low byte first: 0x1234 becomes 0x34, 0x12.
inline void put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Writes all four bytes little-endian: 16 becomes 0x10, 0, 0, 0.
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
inline void put_tag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Describes the file to build. The defaults give a consistent 16-bit stereo PCM file; each field
// can be set alone to make one part wrong.
struct WavShape {
  unsigned encoding = 1;
  unsigned channels = 2;
  std::uint32_t rate = 48000;
  unsigned bits = 16;
  std::uint32_t frames = 4800;  // 0.1 s at 48 kHz
  // Any value of zero or more is written as given, even if it disagrees with channels and bits.
  std::int64_t block_align = -1;  // -1 = the consistent value
  std::string extra_chunk;  // bytes of a chunk put before "data" (tag "LIST")
  bool data_first = false;
};

// A RIFF/WAVE file of silence with the given format.
inline std::vector<std::uint8_t> make_wav(const WavShape& s = {}) {
  // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes per frame.
  unsigned align = s.block_align >= 0 ? static_cast<unsigned>(s.block_align) : s.channels * s.bits / 8;
  // Uses the true frame size, not align, so a wrong block_align changes only the fmt fields. The
  // default is 4800 * 4 = 19200 bytes.
  std::uint32_t data_size = s.frames * (s.channels * s.bits / 8);
  std::vector<std::uint8_t> fmt;
  put_tag(fmt, "fmt ");
  put32(fmt, 16);
  put16(fmt, s.encoding);
  put16(fmt, s.channels);
  put32(fmt, s.rate);
  // Byte rate: 48000 * 4 = 192000 by default.
  put32(fmt, s.rate * align);
  put16(fmt, align);
  put16(fmt, s.bits);
  std::vector<std::uint8_t> data;
  put_tag(data, "data");
  put32(data, data_size);
  // 8-bit samples are unsigned, so their silence is 128. Wider ones use 0.
  data.resize(data.size() + data_size, s.bits == 8 ? 128 : 0);

  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  // Placeholder that is overwritten below once the total length is known.
  put32(out, 0);
  put_tag(out, "WAVE");
  if (s.data_first) out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), fmt.begin(), fmt.end());
  if (!s.extra_chunk.empty()) {
    put_tag(out, "LIST");
    put32(out, static_cast<std::uint32_t>(s.extra_chunk.size()));
    out.insert(out.end(), s.extra_chunk.begin(), s.extra_chunk.end());
    // RIFF chunks are padded to an even length, and the pad byte is not counted in the chunk size:
    // "INFOx" has size 5 and takes 6 bytes.
    if (s.extra_chunk.size() & 1) out.push_back(0);
  }
  if (!s.data_first) out.insert(out.end(), data.begin(), data.end());
  // Everything after the "RIFF" tag and this size field.
  std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = (riff >> (8 * i)) & 0xFF;
  return out;
}

}  // namespace zelvo::test

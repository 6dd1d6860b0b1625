/*
 * Checks parse_wav against files from make_wav. It checks three groups of input: the uncompressed
 * formats it accepts, with their reported channels, rate and sample byte count; a file cut short
 * inside the samples, whose whole frames are kept; and a table of malformed or unsupported inputs,
 * each of which must be refused.
 */
#include <gtest/gtest.h>

#include "sound/wav.h"
#include "sound/wav_fixture.h"

namespace zelvo {
namespace {

using test::make_wav;
using test::WavShape;

// Each case changes one field of the default shape.
TEST(ParseWav, AcceptsUncompressedFormats) {
  struct Case {
    const char* what;
    WavShape shape;
  } cases[] = {
      {"16-bit stereo 48 kHz, the page's own format", {}},
      {"8-bit mono", {.channels = 1, .rate = 22050, .bits = 8}},
      {"24-bit", {.bits = 24}},
      {"32-bit float", {.encoding = 3, .bits = 32}},
      {"an odd-sized chunk before the samples", {.extra_chunk = "INFOx"}},
  };
  for (const auto& c : cases) {
    auto r = parse_wav(make_wav(c.shape));
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text;
    EXPECT_EQ(r->channels, c.shape.channels) << c.what;
    EXPECT_EQ(r->sample_rate, c.shape.rate) << c.what;
    // Expects the data size from the shape: for "24-bit", 4800 frames * 2 channels * 3 bytes =
    // 28800.
    EXPECT_EQ(r->data_bytes, c.shape.frames * c.shape.channels * c.shape.bits / 8) << c.what;
  }
}

TEST(ParseWav, KeepsTheSamplesOfAFileThatWasCutShort) {
  auto wav = make_wav();
  // The data chunk is last, so the cut removes 1001 of its 19200 bytes and leaves 18199, which is
  // not a whole number of 4-byte frames.
  wav.resize(wav.size() - 1001);  // ends inside a frame
  auto r = parse_wav(wav);
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(r->data_bytes % 4, 0u);
  // 18199 / 4 = 4549 whole frames, so 18196 bytes are kept.
  EXPECT_EQ(r->data_bytes, (4800u * 4 - 1001) / 4 * 4);
}

TEST(ParseWav, RefusesWhatIsNoPlayableWav) {
  auto riff_only = make_wav();
  // Keeps only "RIFF", the size field and "WAVE", with no chunk after them.
  riff_only.resize(12);
  auto no_samples = make_wav({.frames = 0});
  auto not_wave = make_wav();
  // Byte 8 is the first letter of the "WAVE" tag.
  not_wave[8] = 'A';
  std::vector<std::uint8_t> text(200, 'x');
  auto truncated_fmt = make_wav();
  // The RIFF header (12), the fmt chunk header (8), and 10 of its 16 body bytes.
  truncated_fmt.resize(12 + 8 + 10);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"no bytes", {}},
      {"text", text},
      {"header only", riff_only},
      {"RIFF of another kind", not_wave},
      {"cut inside fmt", truncated_fmt},
      {"samples before their format", make_wav({.data_first = true})},
      {"compressed (ADPCM)", make_wav({.encoding = 2, .bits = 4})},
      {"no channels", make_wav({.channels = 0})},
      {"sample rate 0", make_wav({.rate = 0})},
      {"12-bit integer samples", make_wav({.bits = 12})},
      {"block alignment that disagrees", make_wav({.block_align = 3})},
      {"no samples at all", no_samples},
  };
  // Every case must fail, whatever the reason.
  for (const auto& c : cases) EXPECT_FALSE(parse_wav(c.bytes).ok()) << c.what;
}

}  // namespace
}  // namespace zelvo

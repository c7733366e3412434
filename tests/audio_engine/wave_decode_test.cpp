// Decoding of wave entries and the mixer's voices.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio_engine/mixer.h"
#include "audio_engine/wave_decode.h"
#include "support/audio_banks.h"

namespace {

using namespace tb::audio;

WaveEntry entry_of(WaveCodec codec, uint32_t channels, uint32_t length, uint32_t bits = 16) {
  WaveEntry e;
  e.format.codec = codec;
  e.format.channels = channels;
  e.format.sample_rate = 48000;
  e.format.bits_per_sample = bits;
  e.data_length = length;
  return e;
}

TEST(WaveDecode, PcmFollowsTheBanksByteOrderAndWidth) {
  const std::vector<uint8_t> be = tb::test::PcmBytes({0x1234, -2}, true);
  std::string why;
  auto pcm = DecodeWave(entry_of(WaveCodec::kPcm, 1, 4), be, true, &why);
  ASSERT_TRUE(pcm) << why;
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{0x1234, -2}));
  const std::vector<uint8_t> le = tb::test::PcmBytes({0x1234, -2}, false);
  pcm = DecodeWave(entry_of(WaveCodec::kPcm, 1, 4), le, false, &why);
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{0x1234, -2}));
  const std::vector<uint8_t> eight = {0, 128, 255};
  pcm = DecodeWave(entry_of(WaveCodec::kPcm, 1, 3, 8), eight, true, &why);
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{-32768, 0, 32512}));
}

// The entry's region of the file by its offset, whole frames only, and a
// loop kept only when it ends within the wave.
TEST(WaveDecode, AnEntryReadsItsOwnRegionKeepsWholeFramesAndALoopInsideTheWave) {
  std::vector<uint8_t> file = {0xEE, 0xEE, 0xEE};
  const auto samples = tb::test::PcmBytes({1, 2, 3, 4, 5, 6, 7}, true);
  file.insert(file.end(), samples.begin(), samples.end());
  struct Case {
    uint32_t loop_start, loop_length;
    bool kept;
  } cases[] = {{1, 2, true}, {0, 3, true}, {1, 3, false}, {3, 0, false}};
  for (const Case& c : cases) {
    WaveEntry e = entry_of(WaveCodec::kPcm, 2, 14);
    e.data_offset = 3;
    e.loop_start = c.loop_start;
    e.loop_length = c.loop_length;
    std::string why;
    const auto pcm = DecodeWave(e, file, true, &why);
    ASSERT_TRUE(pcm) << why;
    EXPECT_EQ(pcm->channels, 2u);
    EXPECT_EQ(pcm->sample_rate, 48000u);
    EXPECT_EQ(pcm->samples, (std::vector<int16_t>{1, 2, 3, 4, 5, 6})) << "the half frame at the end is dropped";
    EXPECT_EQ(pcm->loop_start, c.kept ? c.loop_start : 0u) << c.loop_start << "+" << c.loop_length;
    EXPECT_EQ(pcm->loop_length, c.kept ? c.loop_length : 0u) << c.loop_start << "+" << c.loop_length;
  }
}

TEST(WaveDecode, AnEntryOfAdpcmDecodesThroughItsBlocksAndOtherCodecsOrRegionsAreRefused) {
  const std::vector<uint8_t> block = {0, 16, 0, 100, 0, 50, 0, 0x1F};
  std::string why;
  const auto pcm = DecodeWave(entry_of(WaveCodec::kAdpcm, 1, 8), block, true, &why);
  ASSERT_TRUE(pcm) << why;
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{50, 100, 116, 100}));
  EXPECT_FALSE(DecodeWave(entry_of(WaveCodec::kAdpcm, 3, 8), block, true, &why));
  EXPECT_NE(why.find("channels"), std::string::npos) << why;
  EXPECT_FALSE(DecodeWave(entry_of(WaveCodec::kWma, 1, 8), block, true, &why));
  EXPECT_EQ(why, "a codec this engine does not play");
  EXPECT_FALSE(DecodeWave(entry_of(WaveCodec::kPcm, 1, 9), block, true, &why));
  EXPECT_EQ(why, "data outside the file");
  EXPECT_TRUE(DecodeWave(entry_of(WaveCodec::kPcm, 1, 8), block, true, &why));
}

// Plain PCM decodes to at most kMaxDecodedSamples samples in either width.
TEST(WaveDecode, PcmPastTheDecodedBoundIsRefused) {
  const std::vector<uint8_t> file(2 * kMaxDecodedSamples + 2, 0x40);
  const struct {
    uint32_t bits, length;
    bool read;
  } cases[] = {{8, kMaxDecodedSamples, true},
               {8, kMaxDecodedSamples + 1, false},
               {16, 2 * kMaxDecodedSamples + 1, true},
               {16, 2 * kMaxDecodedSamples + 2, false}};
  for (const auto& c : cases) {
    std::string why;
    const auto pcm = DecodeWave(entry_of(WaveCodec::kPcm, 1, c.length, c.bits), file, true, &why);
    EXPECT_EQ(pcm != nullptr, c.read) << c.bits << " bits, " << c.length << " bytes";
    if (pcm) {
      EXPECT_EQ(pcm->samples.size(), kMaxDecodedSamples);
    } else {
      EXPECT_EQ(why, "a decoded length past the bound");
    }
  }
}

TEST(WaveDecode, AdpcmBlockStartsWithItsTwoSamplesThenStepsByDelta) {
  // Predictor 0, delta 16, first sample 100, second 50, then two nibbles.
  const struct {
    uint8_t nibbles;
    int16_t third, fourth;
  } cases[] = {
      {0x1F, 116, 100},  // 1, then -1
      {0x87, -28, 308},  // -8 (the step grows to 48), then 7
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> block = {0, 16, 0, 100, 0, 50, 0, c.nibbles};
    std::vector<int16_t> out;
    std::string why;
    ASSERT_TRUE(DecodeAdpcm(block, 1, 0, out, &why)) << why;
    EXPECT_EQ(out, (std::vector<int16_t>{50, 100, c.third, c.fourth})) << int(c.nibbles);
  }
}

TEST(WaveDecode, AdpcmRefusesAPredictorPastTheTable) {
  const std::vector<uint8_t> block = {7, 16, 0, 100, 0, 50, 0, 0};
  std::vector<int16_t> out;
  std::string why;
  EXPECT_FALSE(DecodeAdpcm(block, 1, 0, out, &why));
  EXPECT_NE(why.find("predictor"), std::string::npos);
}

TEST(WaveDecode, XmaDataOfNoValidPacketDecodesToNothingOrIsRefused) {
  // Junk packets: the decoder must neither crash nor grow past the bound.
  std::vector<uint8_t> junk(4096, 0xA5);
  std::vector<int16_t> out;
  std::string why;
  const bool ok = DecodeXma(junk, 2, 48000, 512, out, &why);
  if (!XmaDecoderAvailable()) {
    EXPECT_FALSE(ok);
  }
  EXPECT_LE(out.size(), 1024u);
}

// Data shorter than one packet sends the decoder nothing, and a packet of
// zeros holds no sound: at most the entry's length of silence, and no failure.
TEST(WaveDecode, XmaDataOfNoSoundDecodesToSilence) {
  if (!XmaDecoderAvailable()) GTEST_SKIP() << "no XMA decoder in this build";
  for (size_t size : {0u, 2047u, 2048u, 4096u}) {
    const std::vector<uint8_t> data(size, 0);
    std::vector<int16_t> out;
    std::string why;
    EXPECT_TRUE(DecodeXma(data, 2, 48000, 512, out, &why)) << size << ": " << why;
    EXPECT_LE(out.size(), 1024u) << size;
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size())) << size;
  }
}

// Bits written high bit first, as the packets hold them.
struct BitWriter {
  std::vector<uint8_t> bytes;
  size_t count = 0;
  void Put(uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, ++count) {
      if (count / 8 >= bytes.size()) bytes.push_back(0);
      if ((value >> i) & 1) bytes[count / 8] |= static_cast<uint8_t>(0x80 >> (count % 8));
    }
  }
};

// One 2,048-byte packet of a mono stream holding `frames` silent frames of
// 512 samples. The packet's header: its frame count (6 bits), the bits that
// end the previous packet's frame (15, none), 3 unused bits and the packets
// to skip (8). Each frame: its length in bits (15), the bit keeping the
// channels' tiling fixed, then zeros (one subframe of the whole frame that
// sends no coefficients), a filler bit and the bit saying a frame follows.
std::vector<uint8_t> silent_packet(uint32_t frames) {
  BitWriter bits;
  bits.Put(frames, 6);
  bits.Put(0, 15);
  bits.Put(0, 3);
  bits.Put(0, 8);
  for (uint32_t f = 0; f < frames; ++f) {
    bits.Put(31, 15);
    bits.Put(1, 1);
    bits.Put(0, 13);
    bits.Put(0, 1);
    bits.Put(f + 1 < frames ? 1 : 0, 1);
  }
  std::vector<uint8_t> packet(2048, 0);
  std::copy(bits.bytes.begin(), bits.bytes.end(), packet.begin());
  return packet;
}

// Three frames hold 1,536 samples, more than the entry's 1,200: the entry
// plays its whole length, of silence.
TEST(WaveDecode, XmaPacketOfThreeFramesPlaysTheEntrysWholeLength) {
  if (!XmaDecoderAvailable()) GTEST_SKIP() << "no XMA decoder in this build";
  std::vector<int16_t> out;
  std::string why;
  ASSERT_TRUE(DecodeXma(silent_packet(3), 1, 48000, 1200, out, &why)) << why;
  EXPECT_EQ(out.size(), 1200u);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
}

// The entry's own rate goes to the decoder, which refuses a rate of 0.
TEST(WaveDecode, AnXmaEntryOfNoRateIsRefused) {
  if (!XmaDecoderAvailable()) GTEST_SKIP() << "no XMA decoder in this build";
  const std::vector<uint8_t> packet = silent_packet(1);
  for (uint32_t rate : {0u, 48000u}) {
    WaveEntry e = entry_of(WaveCodec::kXma, 1, uint32_t(packet.size()));
    e.format.sample_rate = rate;
    e.duration = 512;
    std::string why;
    const auto pcm = DecodeWave(e, packet, true, &why);
    EXPECT_EQ(pcm != nullptr, rate != 0) << rate << ": " << why;
  }
}

std::shared_ptr<Pcm> ramp(uint32_t frames, uint32_t rate) {
  auto p = std::make_shared<Pcm>();
  p->sample_rate = rate;
  for (uint32_t i = 0; i < frames; ++i) p->samples.push_back(static_cast<int16_t>(i * 1000));
  return p;
}

TEST(Voice, HalfRateWaveIsInterpolatedBetweenFrames) {
  Voice v(ramp(4, kOutputRate / 2), 0, 1.0f);
  std::vector<float> out(2 * 4, 0.0f);
  v.MixInto(out.data(), 4);
  const float unit = 1000.0f / 32768.0f;
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.5f * unit);
  EXPECT_FLOAT_EQ(out[4], 1.0f * unit);
  EXPECT_FLOAT_EQ(out[3], out[2]);  // mono in the centre
  EXPECT_FALSE(v.done());
}

// Between the last frame and the end the last frame holds: nothing past the
// wave is read, though the memory after it holds a further step of the ramp.
TEST(Voice, HalfRateWaveHoldsItsLastFrameToTheEnd) {
  auto p = ramp(5, kOutputRate / 2);
  p->samples.pop_back();
  Voice v(p, 0, 1.0f);
  std::vector<float> out(2 * 8, 0.0f);
  v.MixInto(out.data(), 8);
  const float unit = 1000.0f / 32768.0f;
  EXPECT_FLOAT_EQ(out[2 * 5], 2.5f * unit);  // the last two frames are still interpolated
  EXPECT_FLOAT_EQ(out[2 * 6], 3.0f * unit);
  EXPECT_FLOAT_EQ(out[2 * 7], 3.0f * unit);
  EXPECT_TRUE(v.done());
}

// A channel past the last a voice can have is refused, not written; one the
// wave lacks is not read (its samples would be the next frames').
TEST(Voice, PanPastTheLastSourceChannelChangesNothing) {
  auto volume = std::make_shared<std::atomic<float>>(0.5f);
  Voice v(ramp(8, kOutputRate), 0, 1.0f);
  v.SetCategoryVolume(volume);
  v.SetPan(0, 1, 0);
  v.SetPan(1, 0, 1);  // the mono wave has no channel 1
  v.SetPan(kMaxSourceChannels, 1, 1);
  std::vector<float> out(2 * 2, 0.0f);
  v.MixInto(out.data(), 2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.5f * 1000.0f / 32768.0f);
  EXPECT_FLOAT_EQ(out[3], 0.0f);
  EXPECT_EQ(volume.use_count(), 2);
}

TEST(Voice, LoopsRepeatTheLoopRegionThenTheWaveEnds) {
  struct Case {
    uint32_t loop_start, loop_length;
    uint8_t loops;
    float want[8];
  };
  const Case cases[] = {
      {1, 2, 1, {0, 1, 2, 1, 2, 3, 0, 0}},  // 0 1 2 | 1 2 | 3, then done
      {2, 1, 2, {0, 1, 2, 2, 2, 3, 0, 0}},  // a loop of one frame
      {2, 0, 1, {0, 1, 2, 3, 0, 1, 2, 3}},  // no length: the whole wave, its start ignored
  };
  const float unit = 1000.0f / 32768.0f;
  for (const Case& c : cases) {
    auto p = ramp(4, kOutputRate);
    p->loop_start = c.loop_start;
    p->loop_length = c.loop_length;
    Voice v(p, c.loops, 1.0f);
    std::vector<float> out(2 * 8, 0.0f);
    v.MixInto(out.data(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[2 * i], c.want[i] * unit) << c.loop_length << " " << i;
    EXPECT_TRUE(v.done());
  }
}

TEST(Voice, StoppedVoiceFadesOutAndEnds) {
  auto p = std::make_shared<Pcm>();
  p->sample_rate = kOutputRate;
  p->samples.assign(kOutputRate, 16384);
  Voice v(p, 0, 1.0f);
  v.Stop();
  std::vector<float> out(2 * kOutputRate / 100, 0.0f);  // 10 ms
  v.MixInto(out.data(), kOutputRate / 100);
  EXPECT_TRUE(v.done());
  EXPECT_LT(out[2 * 200], out[0]);
}

}  // namespace

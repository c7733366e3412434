#pragma once
// Wave bank entries decoded to 16-bit PCM for the mixer: PCM and ADPCM by
// the engine itself, XMA through libavcodec's decoder. Decoded lengths are
// bounded, so no entry can ask for more than kMaxDecodedSamples.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio_engine/banks.h"

namespace tb::audio {

struct Pcm {
  uint32_t channels = 1;
  uint32_t sample_rate = 0;
  std::vector<int16_t> samples;  // interleaved
  uint32_t loop_start = 0;       // frames
  uint32_t loop_length = 0;      // frames, 0 = the whole wave
  size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// About six minutes of stereo at 48 kHz.
inline constexpr size_t kMaxDecodedSamples = size_t(1) << 25;

// The entry's wave as PCM, or null with the reason in `error`. `file` is
// the whole wave bank file (the entry's offsets are into it).
std::shared_ptr<const Pcm> DecodeWave(const WaveEntry& entry, std::span<const uint8_t> file,
                                      bool big_endian, std::string* error);

// The parts, for tests and the fuzz target.
bool DecodeAdpcm(std::span<const uint8_t> data, uint32_t channels, uint32_t block_align_field,
                 std::vector<int16_t>& out, std::string* error);
bool DecodeXma(std::span<const uint8_t> data, uint32_t channels, uint32_t sample_rate,
               uint32_t duration, std::vector<int16_t>& out, std::string* error);
// Whether this build's libavcodec has the XMA decoder.
bool XmaDecoderAvailable();

}  // namespace tb::audio

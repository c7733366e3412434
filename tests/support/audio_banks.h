#pragma once
// Writers of the audio engine's three bank files, for tests, benchmarks and
// fuzz seeds: a wave bank of PCM and ADPCM entries, a sound bank of cues over
// simple and track sounds, and the global settings' categories and variables.
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

struct TestWave {
  uint8_t codec = 0;  // 0 PCM, 1 XMA, 2 ADPCM
  uint32_t channels = 1;
  uint32_t rate = 48000;
  uint32_t block_align = 0;  // the packed field (ADPCM: bytes per channel less 22)
  bool sixteen_bits = true;
  uint32_t duration = 0;
  uint32_t loop_start = 0, loop_length = 0;
  std::vector<uint8_t> data;
};

// 16-bit PCM bytes in the bank's byte order.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples, bool big_endian = true);
// A PCM wave of `frames` frames of `value` in every channel.
TestWave ConstantWave(int16_t value, uint32_t frames, uint32_t channels = 1, uint32_t rate = 48000);

std::vector<uint8_t> WriteWaveBank(const std::string& name, const std::vector<TestWave>& waves,
                                   bool big_endian = true);
// The compact layout: one format for every entry (the first wave's), each
// entry one word of its offset in units of `alignment` and the padding after
// its data; each wave's data starts on a multiple of the alignment.
std::vector<uint8_t> WriteCompactWaveBank(const std::string& name, const std::vector<TestWave>& waves,
                                          uint32_t alignment, bool big_endian = true);

// One wave a variation may pick, with its weight range.
struct TestWaveChoice {
  uint16_t track = 0;
  uint8_t wave_bank = 0;
  uint8_t weight_min = 0, weight_max = 255;
};

// A sound: one wave (simple), or tracks of one play-wave event each, and a
// last track whose one event picks among `wave_choices`.
struct TestSound {
  uint8_t volume = 240;  // 0 dB
  int16_t pitch = 0;
  uint16_t category = 0xFFFF;
  uint16_t track = 0;
  uint8_t wave_bank = 0;
  std::vector<uint16_t> track_waves;  // non-empty: a sound of tracks
  std::vector<TestWaveChoice> wave_choices;  // non-empty: a sound of tracks too
};

// A cue: one sound, or a variation table over several (played in order),
// or, with `waves`, a variation table of waves in place of sounds.
struct TestCue {
  std::string name;
  std::vector<uint32_t> sounds;
  std::vector<TestWaveChoice> waves;
  uint8_t instance_limit = 255;  // a cue of a table only
  uint8_t play_order = 0;         // a cue of a table only: 0 in order, else at random
};

std::vector<uint8_t> WriteSoundBank(const std::string& name, const std::vector<std::string>& wave_banks,
                                    const std::vector<TestSound>& sounds, const std::vector<TestCue>& cues,
                                    bool big_endian = true);

struct TestCategory {
  std::string name;
  uint8_t volume = 240;
};
struct TestVariable {
  std::string name;
  float initial = 0, minimum = 0, maximum = 1;
};

std::vector<uint8_t> WriteGlobalSettings(const std::vector<TestCategory>& categories,
                                         const std::vector<TestVariable>& variables, bool big_endian = true);

}  // namespace tb::test

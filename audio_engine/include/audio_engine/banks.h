#pragma once
// The three bank files of the console audio engine, read into host records:
// the wave bank (segments and entries of PCM, ADPCM and XMA data), the sound
// bank (cues, sounds, tracks and their play-wave events) and the global
// settings (categories and variables). The files are the player's data:
// every offset, count and length is checked against the file before it is
// used, and a file that fails a check is refused whole with the reason.
// Both byte orders are read; the signature tells which.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tb::audio {

// --- wave bank ---
enum class WaveCodec : uint8_t { kPcm = 0, kXma = 1, kAdpcm = 2, kWma = 3 };

struct WaveFormat {
  WaveCodec codec = WaveCodec::kPcm;
  uint32_t channels = 1;
  uint32_t sample_rate = 0;
  uint32_t block_align = 0;  // the packed field as stored
  uint32_t bits_per_sample = 16;  // PCM: 8 or 16
};

struct WaveEntry {
  uint32_t flags = 0;
  uint32_t duration = 0;  // in samples
  WaveFormat format;
  uint32_t data_offset = 0;  // into the file, inside the wave data segment
  uint32_t data_length = 0;
  uint32_t loop_start = 0;  // samples
  uint32_t loop_length = 0;
};

struct WaveBankFile {
  bool big_endian = true;
  uint32_t version = 0;
  uint32_t flags = 0;
  std::string name;
  std::vector<WaveEntry> entries;
};

inline constexpr uint32_t kWaveBankStreaming = 0x1;
inline constexpr uint32_t kWaveBankCompact = 0x20000;
// Entries past this many are refused: a bank of the game holds a few hundred.
inline constexpr uint32_t kMaxWaveEntries = 65536;

// --- sound bank ---
// One wave that a sound plays: its entry in a wave bank of the sound bank's
// list, how often it repeats (255 = for ever) and where it is panned.
struct WaveRef {
  uint16_t track = 0;
  uint8_t wave_bank = 0;
  uint8_t weight_min = 0;
  uint8_t weight_max = 255;
};

struct PlayWaveEvent {
  uint32_t time_ms = 0;
  uint8_t loop_count = 0;
  std::vector<WaveRef> waves;  // one, or the variation to choose from
};

struct SoundTrack {
  uint8_t volume = 0;
  std::vector<PlayWaveEvent> events;
};

struct Sound {
  uint8_t flags = 0;
  uint16_t category = 0;
  uint8_t volume = 0;
  int16_t pitch = 0;
  uint8_t priority = 0;
  std::vector<SoundTrack> tracks;
};

struct CueVariation {
  uint32_t sound = 0;  // index into sounds, or the wave below when is_wave
  bool is_wave = false;
  WaveRef wave;
  uint8_t weight_min = 0;
  uint8_t weight_max = 255;
};

struct Cue {
  std::string name;
  uint8_t flags = 0;
  uint8_t play_order = 0;  // variation table order: 0 ordered, else random
  std::vector<CueVariation> variations;  // one entry for a cue of one sound
  uint8_t instance_limit = 255;
};

struct SoundBankFile {
  bool big_endian = true;
  uint16_t version = 0;
  std::string name;
  std::vector<std::string> wave_banks;  // names, in the order wave refs use
  std::vector<Sound> sounds;
  std::vector<Cue> cues;  // simple cues first, then complex ones
};

// --- global settings ---
struct Category {
  std::string name;
  uint8_t volume = 0;
  uint16_t parent = 0xFFFF;
  uint8_t max_instances = 255;
};

struct Variable {
  std::string name;
  uint8_t flags = 0;
  float initial = 0;
  float minimum = 0;
  float maximum = 0;
};

struct GlobalSettingsFile {
  bool big_endian = true;
  uint16_t version = 0;
  std::vector<Category> categories;
  std::vector<Variable> variables;
};

// A reader's answer: the record, or why the file was refused.
template <typename T>
struct ReadResult {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

ReadResult<WaveBankFile> ReadWaveBank(std::span<const uint8_t> file);
ReadResult<SoundBankFile> ReadSoundBank(std::span<const uint8_t> file);
ReadResult<GlobalSettingsFile> ReadGlobalSettings(std::span<const uint8_t> file);

// The bank files' volume byte as a linear gain: a decibel code from -96 dB
// (0) in steps of 0.4 dB, 240 for 0 dB, up to +6 dB.
float VolumeCodeGain(uint8_t code);

}  // namespace tb::audio

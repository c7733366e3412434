#include "sound_banks.h"

#include <cmath>
#include <numbers>

#include "game_audio/game_audio.h"
#include "support/audio_banks.h"
#include "support/synthetic_stage.h"

namespace tb::synth {
namespace {

// Whole periods of every tone fit this rate, so none ends mid-wave.
constexpr uint32_t kRate = 24000;
constexpr double kLevel = 8000.0;
// Fades at both ends keep the tones free of clicks.
constexpr uint32_t kFadeFrames = 240;

test::TestWave tone(uint32_t hertz, uint32_t frames) {
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const double fade = std::min({1.0, double(i) / kFadeFrames, double(frames - 1 - i) / kFadeFrames});
    samples[i] = static_cast<int16_t>(
        std::lround(kLevel * fade * std::sin(2.0 * std::numbers::pi * hertz * double(i) / kRate)));
  }
  test::TestWave wave;
  wave.rate = kRate;
  wave.duration = frames;
  wave.data = test::PcmBytes(samples);
  return wave;
}

struct Bank {
  const char* stem;      // file names and bank names
  const char* wave_file;
  const char* category;  // where the game sets the bank's volume
  std::vector<uint32_t> tones;
  uint32_t frames;
};

// A bank's three files; the cue names go to `cues`.
void add_bank(const Bank& bank, SoundBankSet& set, std::vector<std::string>& cues) {
  std::vector<test::TestWave> waves;
  std::vector<test::TestSound> sounds;
  std::vector<test::TestCue> cues_out;
  for (uint32_t i = 0; i < bank.tones.size(); ++i) {
    waves.push_back(tone(bank.tones[i], bank.frames));
    sounds.push_back({.category = 1, .track = static_cast<uint16_t>(i)});
    cues.push_back(std::string(bank.stem) + "_" + std::to_string(bank.tones[i]));
    cues_out.push_back({cues.back(), {i}});
  }
  const std::string stem = bank.stem;
  set.files.push_back({bank.wave_file, test::WriteWaveBank(stem, waves)});
  set.files.push_back({stem + ".sbk", test::WriteSoundBank(stem, {stem}, sounds, cues_out)});
  set.files.push_back({stem + ".set", test::WriteGlobalSettings({{"Global"}, {bank.category}}, {})});
}

std::string game_path(const std::string& file) { return "game:\\" + file; }

// The names from `at` on (which moves past them) and a table of `count`
// game numbers, number n naming names[n mod size].
void name_table(SoundBankSet& set, uint32_t& at, uint32_t table, uint32_t count,
                const std::vector<std::string>& names) {
  const uint32_t first = at;
  for (const std::string& name : names) {
    set.strings.push_back({at, name});
    at += kCueNameStride;
  }
  for (uint32_t n = 0; n < count; ++n)
    set.words.push_back({table + 4 * n, first + kCueNameStride * static_cast<uint32_t>(n % names.size())});
}

uint32_t halves(int32_t high, int32_t low) {
  return (static_cast<uint32_t>(high) & 0xFFFF) << 16 | (static_cast<uint32_t>(low) & 0xFFFF);
}

}  // namespace

SoundBankSet SyntheticSoundBanks() {
  SoundBankSet set;
  add_bank({"sfx", kEffectsWaveFile, "Effects", {300, 400, 480, 600}, kRate / 5}, set, set.effect_cues);
  add_bank({"music", kMusicWaveFile, "Music", {200, 240}, 2 * kRate}, set, set.music_cues);
  set.strings = {
      {kEffectsWaveBankName, game_path(kEffectsWaveFile)},
      {kEffectsSoundBankName, game_path("sfx.sbk")},
      {kEffectsSettingsName, game_path("sfx.set")},
      {kMusicWaveBankName, game_path(kMusicWaveFile)},
      {kMusicSoundBankName, game_path("music.sbk")},
      {kMusicSettingsName, game_path("music.set")},
      {kEffectsCategoryName, "Effects"},
      {kMusicCategoryName, "Music"},
      // The engine's own names of the values the 3D audio reads and sets.
      {kSpeedOfSoundName, "SpeedOfSound"},
      {kCueAngleName, "OrientationAngle"},
      {kCueDopplerName, "DopplerPitchScalar"},
      {kCueDistanceName, "Distance"},
  };
  uint32_t names = kCueNameStrings;
  name_table(set, names, kEffectCueNames, kSoundBankCount, set.effect_cues);
  name_table(set, names, kMusicCueNames, kMusicCount, set.music_cues);
  // Key, first, second and third track; the table ends at the zero key that follows.
  set.words.push_back({kStageMusicTable, halves(test::kSyntheticStage, kStageMusicFirst)});
  set.words.push_back({kStageMusicTable + 4, halves(-1, kStageMusicThird)});
  // No music slot plays yet.
  for (uint32_t n = 0; n < kMusicSlotCountGame; ++n) set.words.push_back({kMusicSlotNumbers + 4 * n, 0xFFFFFFFF});
  return set;
}

}  // namespace tb::synth

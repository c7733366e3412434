#pragma once
// The synthetic game's two sound banks (effects and music): for each a wave
// bank of generated tones, a sound bank with one cue per tone and global
// settings with the category the game sets its volume in; and the image's
// strings the audio start-up opens them and looks values up by.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tb::synth {

class GuestImage;

struct SoundBankFile {
  std::string path;  // in the game data folder
  std::vector<uint8_t> data;
};

struct ImageString {
  uint32_t address;
  std::string text;
};

struct ImageWord {
  uint32_t address;
  uint32_t value;
};

// Where the cue names the image's cue-name tables point at lie (the image's
// free data area), one per 16 bytes.
inline constexpr uint32_t kCueNameStrings = 0x830D1000;
inline constexpr uint32_t kCueNameStride = 16;
// The stage music table's record of the synthetic stage: its first track is
// music number 0, it has no second one, its third is number 1.
inline constexpr int16_t kStageMusicFirst = 0, kStageMusicThird = 1;

struct SoundBankSet {
  std::vector<SoundBankFile> files;
  std::vector<ImageString> strings;
  // The cue-name tables (every game number names a cue of the banks, the
  // effects' number n cue n mod 4, the music's n cue n mod 2), the stage
  // music table's record and the music slots' empty numbers.
  std::vector<ImageWord> words;
  // The cue names of each bank's sound bank, in cue order.
  std::vector<std::string> effect_cues, music_cues;
};

// The wave banks' names: the launcher's import requires both files.
inline constexpr const char* kEffectsWaveFile = "sfx.xwb";
inline constexpr const char* kMusicWaveFile = "music.xwb";

SoundBankSet SyntheticSoundBanks();

// The set's strings into the image and its files into `out`; false when a
// file cannot be written.
bool WriteSoundBanks(GuestImage& image, const std::filesystem::path& out);

}  // namespace tb::synth

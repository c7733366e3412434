// The synthetic game's sound banks through the game's audio start-up and
// the engine's readers: both banks load, their cues play tones of the
// written pitch, and the category the game sets volumes in is there.
#include "sound_banks.h"

#include <algorithm>
#include <map>

#include "audio_engine/banks.h"
#include "audio_engine/mixer.h"
#include "game/game_audio/audio_bench.h"
#include "support/synthetic_stage.h"

namespace {

using namespace tb;

class SyntheticSoundBanksTest : public test::AudioBench {
 protected:
  void SetUp() override {
    AudioBench::SetUp();
    for (const synth::ImageString& s : set_.strings) WriteString(s.address, s.text);
    for (const synth::SoundBankFile& f : set_.files) Write(f.path, f.data);
  }
  const std::vector<uint8_t>& File(const std::string& path) const {
    return std::find_if(set_.files.begin(), set_.files.end(), [&](auto& f) { return f.path == path; })->data;
  }
  // Game number n of the effects names the bank's cue n, as the image's
  // cue-name table would.
  void NameEffectCues() {
    for (uint32_t n = 0; n < set_.effect_cues.size(); ++n) {
      WriteString(kStrings + 32 * n, set_.effect_cues[n]);
      WriteU32(kEffectCueNames + 4 * n, kStrings + 32 * n);
    }
  }
  // Sign changes of the left channel.
  static int Crossings(const std::vector<float>& mix) {
    int n = 0;
    for (size_t i = 2; i < mix.size(); i += 2) n += (mix[i - 2] < 0) != (mix[i] < 0);
    return n;
  }
  synth::SoundBankSet set_ = synth::SyntheticSoundBanks();
};

TEST_F(SyntheticSoundBanksTest, ImageStringsEndBeforeTheNextWordOfTheImage) {
  // The words that follow the last names: the full-table text and the music
  // routine's source-file name.
  std::map<uint32_t, size_t> at = {{kSlotsFullText, 0}, {kMusicSourceFile, 0}};
  for (const auto& s : set_.strings) ASSERT_TRUE(at.emplace(s.address, s.text.size() + 1).second) << s.text;
  for (auto it = at.begin(); std::next(it) != at.end(); ++it)
    EXPECT_LE(it->second, std::next(it)->first - it->first) << std::hex << it->first;
}

TEST_F(SyntheticSoundBanksTest, AudioStartUpLoadsBothBanksWithEveryCue) {
  auto& print = Double(slots::CrtDebugPrint);
  Call(slots::AudioInit);
  EXPECT_EQ(print.count(), 0u);  // no bank, settings or engine failure
  for (uint32_t word : {kEffectsBankWord, kMusicBankWord}) {
    ASSERT_NE(ReadU32(word), 0u);
    const SoundBankRecord& r = Bank(word);
    EXPECT_NE(r.engine, 0u);
    EXPECT_NE(r.wave_bank, 0u);
    EXPECT_NE(r.sound_bank, 0u);
    EXPECT_NE(r.settings_buffer, 0u);
  }
  struct Case {
    const char* wave_file;
    const char* sound_file;
    const char* settings_file;
    uint32_t category_name;
    const std::vector<std::string>* cues;
  } cases[] = {{"sfx.xwb", "sfx.sbk", "sfx.set", kEffectsCategoryName, &set_.effect_cues},
               {"music.xwb", "music.sbk", "music.set", kMusicCategoryName, &set_.music_cues}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave_file);
    const auto waves = audio::ReadWaveBank(File(c.wave_file));
    const auto sounds = audio::ReadSoundBank(File(c.sound_file));
    const auto settings = audio::ReadGlobalSettings(File(c.settings_file));
    ASSERT_TRUE(waves) << waves.error;
    ASSERT_TRUE(sounds) << sounds.error;
    ASSERT_TRUE(settings) << settings.error;
    // The sound bank plays from the wave bank by its name.
    EXPECT_EQ(sounds.value->wave_banks, std::vector<std::string>{waves.value->name});
    ASSERT_EQ(sounds.value->cues.size(), c.cues->size());
    ASSERT_EQ(waves.value->entries.size(), c.cues->size());
    for (size_t i = 0; i < c.cues->size(); ++i) EXPECT_EQ(sounds.value->cues[i].name, (*c.cues)[i]);
    for (const auto& w : waves.value->entries) {
      EXPECT_EQ(w.format.codec, audio::WaveCodec::kPcm);
      EXPECT_EQ(w.format.sample_rate, 24000u);
      EXPECT_EQ(w.data_length, 2 * w.duration);
    }
    const auto& categories = settings.value->categories;
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [&](const audio::Category& k) { return k.name == ReadString(c.category_name); }));
  }
}

TEST_F(SyntheticSoundBanksTest, EffectCuesPlayTheirTonesAtTheGamesVolume) {
  NameEffectCues();
  Call(slots::AudioInit);
  const struct {
    uint32_t number;
    int hertz;
  } tones[] = {{0, 300}, {3, 600}};
  for (const auto& t : tones) {
    SCOPED_TRACE(t.hertz);
    Call(slots::SetSoundEffectsVolume, {0xFF00});
    Call(slots::PlaySoundEffect, {0, t.number, kHandle, ReadU32(kEffectsBankWord), 0, 1});
    Call(slots::AudioFrameUpdate);
    // 0.1 s past the fade-in: two sign changes per period.
    Mix(audio::kOutputRate / 50);
    const std::vector<float> mix = Mix(audio::kOutputRate / 10);
    const int expected = t.hertz / 5;
    EXPECT_GE(Crossings(mix), expected - 2);
    EXPECT_LE(Crossings(mix), expected + 2);
    const float peak = *std::max_element(mix.begin(), mix.end());
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);
    // The image's category name is the one in the settings: volume 0 silences.
    Call(slots::SetSoundEffectsVolume, {0});
    const std::vector<float> quiet = Mix(audio::kOutputRate / 100);
    EXPECT_EQ(*std::max_element(quiet.begin(), quiet.end()), 0.0f);
    Call(slots::ReleaseAllSounds);
    Mix(audio::kOutputRate / 10);
  }
}

// The image's own tables as the tool writes them: every game number names a
// cue, so whatever the stage plays sounds, and the stage's music starts.
TEST_F(SyntheticSoundBanksTest, ImageTablesGiveEveryGameNumberACueAndTheStageItsMusic) {
  for (const synth::ImageWord& w : set_.words) WriteU32(w.address, w.value);
  Call(slots::AudioInit);
  const struct {
    uint32_t bank_word, count;
  } tables[] = {{kEffectsBankWord, kSoundBankCount}, {kMusicBankWord, kMusicCount}};
  for (const auto& t : tables) {
    const uint32_t indices = Bank(t.bank_word).cue_indices;
    ASSERT_NE(indices, 0u);
    for (uint32_t n = 0; n < t.count; ++n) EXPECT_NE(ReadU16(indices + 2 * n), kNoCue) << t.bank_word << " " << n;
  }
  // The first number, one past the bank's four cues, and the last number.
  const struct {
    uint32_t number;
    int hertz;
  } effects[] = {{0, 300}, {6, 480}, {kSoundBankCount - 1, 400}};
  Call(slots::SetSoundEffectsVolume, {0xFF00});
  for (const auto& e : effects) {
    SCOPED_TRACE(e.number);
    Call(slots::PlaySoundEffect, {0, e.number, kHandle, ReadU32(kEffectsBankWord), 0, 1});
    Call(slots::AudioFrameUpdate);
    Mix(audio::kOutputRate / 50);
    const int crossings = Crossings(Mix(audio::kOutputRate / 10));
    EXPECT_GE(crossings, e.hertz / 5 - 2);
    EXPECT_LE(crossings, e.hertz / 5 + 2);
    Call(slots::ReleaseAllSounds);
    Mix(audio::kOutputRate / 10);
  }
  // The synthetic stage's record: its first track (200 Hz) in slot 0, no
  // second one; any other stage finds no record and no random list.
  Call(slots::SetMusicVolume, {0xFF00});
  Call(slots::ResetStageMusic, {static_cast<uint32_t>(test::kSyntheticStage + 1)});
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(ReadU32(kMusicSlotSounds + 4 * n), 0u) << n;
  Call(slots::ResetStageMusic, {static_cast<uint32_t>(test::kSyntheticStage)});
  EXPECT_EQ(ReadU32(kMusicState), 1u);
  EXPECT_EQ(ReadU32(kMusicSlotNumbers), static_cast<uint32_t>(synth::kStageMusicFirst));
  EXPECT_NE(ReadU32(kMusicSlotSounds), 0u);
  EXPECT_EQ(ReadU32(kMusicSlotSounds + 8), 0u);
  Call(slots::AudioFrameUpdate);
  Mix(audio::kOutputRate / 50);
  const int crossings = Crossings(Mix(audio::kOutputRate / 10));
  EXPECT_GE(crossings, 200 / 5 - 2);
  EXPECT_LE(crossings, 200 / 5 + 2);
}

}  // namespace

// The engine's objects through their guest tables, as the game calls them:
// banks built from files in guest memory, cues prepared, played, stopped and
// destroyed, values set, and the sum heard in the mix.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "audio_engine/engine.h"
#include "audio_engine/mixer.h"
#include "rex/cvar.h"
#include "consolelib/physical_memory.h"
#include "consolelib/system_heap.h"
#include "support/audio_banks.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::audio;
using tb::test::ConstantWave;

constexpr uint32_t kWords = 0x7FE00000;  // out words of the calls
constexpr uint32_t kNames = 0x7FE01000;

class EngineBench : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    SetOutputMode(OutputMode::kManual);
  }
  void TearDown() override {
    if (engine_ != 0) Slot(engine_, slot::kEngineShutDown, {});
    GuestBench::TearDown();
  }

  uint32_t Slot(uint32_t object, uint32_t index, std::initializer_list<uint64_t> args, double f1 = 0) {
    std::vector<uint64_t> all = {object};
    all.insert(all.end(), args);
    const uint32_t fn = ReadU32(ReadU32(object) + 4 * index);
    switch (all.size()) {
      case 1: return Call(fn, {all[0]}, {f1}).u32();
      case 2: return Call(fn, {all[0], all[1]}, {f1}).u32();
      case 3: return Call(fn, {all[0], all[1], all[2]}, {f1}).u32();
      case 4: return Call(fn, {all[0], all[1], all[2], all[3]}, {f1}).u32();
      case 5: return Call(fn, {all[0], all[1], all[2], all[3], all[4]}, {f1}).u32();
      default: return Call(fn, {all[0], all[1], all[2], all[3], all[4], all[5]}, {f1}).u32();
    }
  }
  uint32_t Put(const std::vector<uint8_t>& bytes) {
    const uint32_t at = physmem::Allocate(base(), static_cast<uint32_t>(bytes.size()), 0);
    rex::WriteBytes(base(), at, bytes.data(), bytes.size());
    return at;
  }
  uint32_t Name(const std::string& s) {
    const uint32_t at = kNames + names_used_;
    WriteString(at, s);
    names_used_ += static_cast<uint32_t>(s.size()) + 1;
    return at;
  }

  // An engine with settings, one wave bank and one sound bank.
  void Build(const std::vector<tb::test::TestWave>& waves, const std::vector<tb::test::TestSound>& sounds,
             const std::vector<tb::test::TestCue>& cues) {
    ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
    engine_ = ReadU32(kWords);
    const auto settings = tb::test::WriteGlobalSettings({{"Global"}, {"Effects"}}, {});
    const uint32_t params = kWords + 0x100;
    for (uint32_t i = 0; i < 32; i += 4) WriteU32(params + i, 0);
    WriteU32(params, 250);
    WriteU32(params + 4, Put(settings));
    WriteU32(params + 8, static_cast<uint32_t>(settings.size()));
    ASSERT_EQ(Slot(engine_, slot::kEngineInitialize, {params}), kStatusOk);
    const auto wave_file = tb::test::WriteWaveBank("waves", waves);
    ASSERT_EQ(Slot(engine_, slot::kEngineCreateWaveBank, {Put(wave_file), wave_file.size(), 0, 0, kWords + 4}), kStatusOk);
    wave_bank_ = ReadU32(kWords + 4);
    const auto sound_file = tb::test::WriteSoundBank("sounds", {"waves"}, sounds, cues);
    ASSERT_EQ(Slot(engine_, slot::kEngineCreateSoundBank, {Put(sound_file), sound_file.size(), 0, 0, kWords + 8}),
              kStatusOk);
    sound_bank_ = ReadU32(kWords + 8);
  }
  uint32_t Prepare(uint32_t index) {
    WriteU32(kWords + 12, 0);
    const uint32_t status = Slot(sound_bank_, slot::kSoundBankPrepare, {index, 0, 0, kWords + 12});
    return status == kStatusOk ? ReadU32(kWords + 12) : 0;
  }
  uint32_t State(uint32_t cue) {
    EXPECT_EQ(Slot(cue, slot::kCueGetState, {kWords + 16}), kStatusOk);
    return ReadU32(kWords + 16);
  }
  std::vector<float> Mix(size_t frames) {
    std::vector<float> out(2 * frames);
    MixForTest(out.data(), frames);
    return out;
  }

  uint32_t engine_ = 0, wave_bank_ = 0, sound_bank_ = 0;
  uint32_t names_used_ = 0;
};

TEST_F(EngineBench, CueGoesFromPreparedThroughPlayingToStoppedWhenItsWaveEnds) {
  Build({ConstantWave(8192, 480)}, {{.track = 0}}, {{"hit", {0}}});
  const uint32_t cue = Prepare(Slot(sound_bank_, slot::kSoundBankCueIndex, {Name("hit")}));
  ASSERT_NE(cue, 0u);
  EXPECT_EQ(State(cue), kCuePrepared);
  EXPECT_EQ(Slot(cue, slot::kCuePlay, {}), kStatusOk);
  EXPECT_EQ(State(cue), kCuePlaying);
  const auto out = Mix(480);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  Mix(16);
  EXPECT_EQ(State(cue), kCueStopped);
  EXPECT_EQ(Slot(cue, slot::kCueDestroy, {}), kStatusOk);
  // The bank's own play call makes the cue playing at once, into the mix.
  WriteU32(kWords + 12, 0);
  ASSERT_EQ(Slot(sound_bank_, slot::kSoundBankPlay, {0, 0, 0, kWords + 12}), kStatusOk);
  const uint32_t played = ReadU32(kWords + 12);
  ASSERT_NE(played, 0u);
  EXPECT_EQ(State(played), kCuePlaying);
  EXPECT_FLOAT_EQ(Mix(480)[0], 0.25f);
  Mix(16);
  EXPECT_EQ(State(played), kCueStopped);
  EXPECT_EQ(Slot(played, slot::kCueDestroy, {}), kStatusOk);
}

// The Doppler value scales the rate its cue's wave plays at, held to a
// quarter up to four times, whether set before the cue plays or while it
// does: a 480-frame wave at the output's rate ends after 480 / rate frames.
TEST_F(EngineBench, TheDopplerValueScalesTheRateWithinItsBounds) {
  const struct {
    float value;
    bool before_play;
    size_t frames;
  } cases[] = {{2.0f, false, 240}, {8.0f, false, 120}, {0.1f, false, 1920}, {4.0f, false, 120},
               {0.5f, true, 960},  {8.0f, true, 120},   {0.0f, true, 1920},  {-1.0f, true, 1920}};
  Build({ConstantWave(8192, 480)}, {{.track = 0}}, {{"hit", {0}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << (c.before_play ? " before" : " while playing"));
    const uint32_t cue = Prepare(0);
    ASSERT_NE(cue, 0u);
    const uint32_t doppler = Slot(cue, slot::kCueVariableIndex, {Name("DopplerPitchScalar")});
    auto set = [&] { EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {doppler}, c.value), kStatusOk); };
    if (c.before_play) set();
    ASSERT_EQ(Slot(cue, slot::kCuePlay, {}), kStatusOk);
    if (!c.before_play) set();
    Mix(c.frames - 1);
    EXPECT_EQ(State(cue), kCuePlaying);
    Mix(1);
    EXPECT_EQ(State(cue), kCueStopped);
    Slot(cue, slot::kCueDestroy, {});
  }
}

TEST_F(EngineBench, StoppedCueFadesThroughStoppingAndAPreparedOneStopsAtOnce) {
  Build({ConstantWave(8192, 48000)}, {{.track = 0}}, {{"loop", {0}}});
  const uint32_t playing = Prepare(0);
  Slot(playing, slot::kCuePlay, {});
  Slot(playing, slot::kCueStop, {0});
  EXPECT_EQ(State(playing), kCueStopping);
  Mix(480);
  EXPECT_EQ(State(playing), kCueStopped);
  const uint32_t prepared = Prepare(0);
  Slot(prepared, slot::kCueStop, {0});
  EXPECT_EQ(State(prepared), kCueStopped);
  EXPECT_EQ(Slot(prepared, slot::kCuePlay, {}), kStatusFail);
}

// Each object's record goes back to the heap with it; a cue outlives its
// bank's destruction until its owner destroys it, and the engine's shutdown
// takes what is left, its tables too.
TEST_F(EngineBench, DestroyingAnObjectGivesItsRecordBackToTheHeap) {
  Build({ConstantWave(8192, 480)}, {{.track = 0}}, {{"hit", {0}}});
  const uint32_t heap = sysheap::DefaultHeap(base());
  auto freed = [&](uint32_t record) { return sysheap::BlockSize(base(), heap, record) == 0xFFFFFFFFu; };
  const uint32_t destroyed = Prepare(0), kept = Prepare(0), left = Prepare(0);
  ASSERT_NE(left, 0u);
  const uint32_t engine = engine_, tables = ReadU32(engine_);
  const auto method = [&](uint32_t object, uint32_t index) { return ReadU32(ReadU32(object) + 4 * index); };
  const uint32_t destroy_cue = method(destroyed, slot::kCueDestroy),
                 destroy_sounds = method(sound_bank_, slot::kSoundBankDestroy),
                 destroy_waves = method(wave_bank_, slot::kWaveBankDestroy);
  EXPECT_EQ(Slot(destroyed, slot::kCueDestroy, {}), kStatusOk);
  EXPECT_TRUE(freed(destroyed));
  EXPECT_FALSE(freed(kept));
  EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankDestroy, {}), kStatusOk);
  EXPECT_TRUE(freed(sound_bank_));
  EXPECT_FALSE(freed(kept));
  EXPECT_EQ(Slot(kept, slot::kCueDestroy, {}), kStatusOk);
  EXPECT_TRUE(freed(kept));
  EXPECT_EQ(Slot(wave_bank_, slot::kWaveBankDestroy, {}), kStatusOk);
  EXPECT_TRUE(freed(wave_bank_));
  EXPECT_FALSE(freed(left));
  // A second destruction finds no object and says so.
  for (const auto& [fn, object] : {std::pair{destroy_cue, destroyed}, {destroy_sounds, sound_bank_},
                                   {destroy_waves, wave_bank_}})
    EXPECT_EQ(Call(fn, {object}).u32(), kStatusNullPointer) << std::hex << object;
  EXPECT_EQ(Slot(engine_, slot::kEngineShutDown, {}), kStatusOk);
  engine_ = 0;
  EXPECT_TRUE(freed(left));
  EXPECT_TRUE(freed(engine));
  EXPECT_TRUE(freed(tables));
}

TEST_F(EngineBench, NamesPastTheBankAndCuesPastItsTableGiveNothing) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankCueIndex, {Name("missing")}), kInvalidIndex);
  EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankPrepare, {1, 0, 0, kWords + 12}), kStatusInvalidArgument);
  EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankPrepare, {0xFFFF, 0, 0, kWords + 12}), kStatusInvalidArgument);
}

TEST_F(EngineBench, ASoundOnAWaveTheBankLacksCannotBePrepared) {
  Build({ConstantWave(1, 10)}, {{.track = 5}}, {{"a", {0}}});
  EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankPrepare, {0, 0, 0, kWords + 12}), kStatusFail);
}

TEST_F(EngineBench, CategoryVolumeScalesItsSoundsInTheMix) {
  Build({ConstantWave(8192, 4800)}, {{.category = 1, .track = 0}}, {{"a", {0}}});
  const uint32_t index = Slot(engine_, slot::kEngineValueIndex, {Name("Effects")});
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(Slot(engine_, slot::kEngineSetValue, {index}, 0.5), kStatusOk);
  Slot(Prepare(0), slot::kCuePlay, {});
  EXPECT_FLOAT_EQ(Mix(4)[0], 0.125f);
  EXPECT_EQ(Slot(engine_, slot::kEngineGetValue, {index, kWords + 20}), kStatusOk);
  EXPECT_EQ(ReadF32(kWords + 20), 0.5f);
  // A volume is kept within 0 to 4; one that is no number is silence.
  struct Case {
    double set;
    float kept;
  };
  for (const Case& c : {Case{4.0, 4.0f}, Case{4.5, 4.0f}, Case{-1.0, 0.0f}, Case{INFINITY, 0.0f},
                        Case{-INFINITY, 0.0f}, Case{NAN, 0.0f}}) {
    WriteF32(kWords + 20, 7.0f);
    EXPECT_EQ(Slot(engine_, slot::kEngineSetValue, {index}, c.set), kStatusOk) << c.set;
    EXPECT_EQ(Slot(engine_, slot::kEngineGetValue, {index, kWords + 20}), kStatusOk) << c.set;
    EXPECT_EQ(ReadF32(kWords + 20), c.kept) << c.set;
  }
}

// The player's master volume scales the whole mix, and follows the setting.
TEST_F(EngineBench, MasterVolumeSettingScalesTheMix) {
  double volume = 1.0;
  std::optional<rex::cvar::FlagRegistrar> registrar;  // the program's registers it; this one stands in
  if (!rex::cvar::GetFlagInfo("master_volume"))
    registrar.emplace(rex::cvar::FlagEntry{.name = "master_volume",
                                           .type = rex::cvar::FlagType::Double,
                                           .parse = [&](std::string_view t) {
                                             volume = rex::cvar::ParseDoubleText(t).value_or(volume);
                                             return true;
                                           },
                                           .format = [&] { return rex::cvar::FormatDouble(volume); },
                                           .notify = [](std::string_view) {}});
  Build({ConstantWave(8192, 4800)}, {{.track = 0}}, {{"a", {0}}});
  Slot(Prepare(0), slot::kCuePlay, {});
  ASSERT_TRUE(rex::cvar::SetFlagByName("master_volume", "0.5"));
  EXPECT_FLOAT_EQ(Mix(4)[0], 0.125f);
  ASSERT_TRUE(rex::cvar::SetFlagByName("master_volume", "0"));
  EXPECT_FLOAT_EQ(Mix(4)[0], 0.0f);
  ASSERT_TRUE(rex::cvar::SetFlagByName("master_volume", "1"));
  EXPECT_FLOAT_EQ(Mix(4)[0], 0.25f);
}

TEST_F(EngineBench, BuiltInSpeedOfSoundFollowsTheCategories) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t index = Slot(engine_, slot::kEngineValueIndex, {Name("SpeedOfSound")});
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Slot(engine_, slot::kEngineGetValue, {index, kWords + 20}), kStatusOk);
  EXPECT_FLOAT_EQ(ReadF32(kWords + 20), 343.5f);
  EXPECT_EQ(Slot(engine_, slot::kEngineSetValue, {77}, 1.0), kStatusInvalidArgument);
}

TEST_F(EngineBench, MatrixOfOneSourcePansTheWave) {
  Build({ConstantWave(8192, 4800)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t cue = Prepare(0);
  Slot(cue, slot::kCuePlay, {});
  const float matrix[6] = {0, 1, 0, 0, 0, 0};  // front right only
  for (int i = 0; i < 6; ++i) WriteF32(kWords + 0x200 + 4 * i, matrix[i]);
  EXPECT_EQ(Slot(cue, slot::kCueSetMatrix, {1, 6, kWords + 0x200}), kStatusOk);
  const auto out = Mix(4);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  EXPECT_EQ(Slot(cue, slot::kCueSetMatrix, {7, 6, kWords + 0x200}), kStatusInvalidArgument);
}

// Each output of a one-source matrix folds to the side it stands on: the
// front and back pairs and the sides to their own side, the centre to both at
// -3 dB, the low frequencies to neither.
TEST_F(EngineBench, EachOutputOfAOneSourceMatrixFoldsToItsSide) {
  Build({ConstantWave(8192, 4800)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t cue = Prepare(0);
  Slot(cue, slot::kCuePlay, {});
  struct Case {
    uint32_t outputs, output;
    float left, right;
  };
  const Case cases[] = {{6, 0, 0.25f, 0},           {6, 1, 0, 0.25f},    {6, 2, 0.1767767f, 0.1767767f},
                        {6, 3, 0, 0},               {6, 4, 0.25f, 0},    {6, 5, 0, 0.25f},
                        {8, 6, 0.25f, 0},           {8, 7, 0, 0.25f},    {2, 0, 0.25f, 0}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < c.outputs; ++i) WriteF32(kWords + 0x200 + 4 * i, i == c.output ? 1.0f : 0.0f);
    ASSERT_EQ(Slot(cue, slot::kCueSetMatrix, {1, c.outputs, kWords + 0x200}), kStatusOk);
    const auto out = Mix(4);
    EXPECT_NEAR(out[0], c.left, 1e-6) << c.outputs << " outputs, output " << c.output;
    EXPECT_NEAR(out[1], c.right, 1e-6) << c.outputs << " outputs, output " << c.output;
  }
}

// A wave of more than two channels folds down: front and back pairs to their
// sides, the centre to both at -3 dB, the low frequencies to neither.
TEST_F(EngineBench, ASixChannelWaveFoldsOntoTheTwoSides) {
  const int16_t channel[6] = {1024, 2048, 4096, 8192, 512, 256};
  std::vector<int16_t> samples;
  for (uint32_t frame = 0; frame < 4800; ++frame) samples.insert(samples.end(), channel, channel + 6);
  tb::test::TestWave wave;
  wave.channels = 6;
  wave.duration = 4800;
  wave.data = tb::test::PcmBytes(samples);
  Build({wave}, {{.track = 0}}, {{"a", {0}}});
  Slot(Prepare(0), slot::kCuePlay, {});
  const auto out = Mix(4);
  const float centre = 0.70710678f * 4096 / 32768;
  EXPECT_NEAR(out[0], (1024.0f + 512) / 32768 + centre, 1e-6);
  EXPECT_NEAR(out[1], (2048.0f + 256) / 32768 + centre, 1e-6);
}

// A stereo wave plays each channel on its own side; a matrix of two sources
// places each channel by its own row.
TEST_F(EngineBench, AStereoWavePlaysEachChannelOnItsSideUntilAMatrixPlacesIt) {
  std::vector<int16_t> samples;
  for (uint32_t frame = 0; frame < 4800; ++frame) samples.insert(samples.end(), {8192, 2048});
  tb::test::TestWave wave;
  wave.channels = 2;
  wave.duration = 4800;
  wave.data = tb::test::PcmBytes(samples);
  Build({wave}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t cue = Prepare(0);
  Slot(cue, slot::kCuePlay, {});
  auto out = Mix(4);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.0625f);
  const float rows[2][2] = {{0, 1}, {1, 0}};  // the first channel to the right, the second to the left
  for (int s = 0; s < 2; ++s)
    for (int d = 0; d < 2; ++d) WriteF32(kWords + 0x200 + 4 * (2 * s + d), rows[s][d]);
  ASSERT_EQ(Slot(cue, slot::kCueSetMatrix, {2, 2, kWords + 0x200}), kStatusOk);
  out = Mix(4);
  EXPECT_FLOAT_EQ(out[0], 0.0625f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
}

// A cue of a variation table in order plays its sounds one after another,
// from the first again after the last.
TEST_F(EngineBench, ACueInOrderPlaysItsSoundsInTurn) {
  Build({ConstantWave(8192, 4800), ConstantWave(4096, 4800), ConstantWave(2048, 4800)},
        {{.track = 0}, {.track = 1}, {.track = 2}}, {{"turns", {0, 1, 2}}});
  std::vector<float> heard;
  for (int i = 0; i < 7; ++i) {
    const uint32_t cue = Prepare(0);
    ASSERT_NE(cue, 0u) << i;
    Slot(cue, slot::kCuePlay, {});
    heard.push_back(Mix(2)[0]);
    Slot(cue, slot::kCueDestroy, {});
  }
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.125f, 0.0625f, 0.25f, 0.125f, 0.0625f, 0.25f}));
}

// A cue of one variation plays it without drawing from its bank's random
// numbers, so the cues drawn at random after it pick as they would without it.
TEST_F(EngineBench, ACueOfOneVariationLeavesTheRandomPicksOfItsBankAsTheyWere) {
  const std::vector<tb::test::TestWave> waves = {ConstantWave(8192, 4800), ConstantWave(4096, 4800),
                                                 ConstantWave(2048, 4800), ConstantWave(1024, 4800)};
  const std::vector<tb::test::TestCue> cues = {
      {.name = "lone", .waves = {{.track = 3}}, .play_order = 1},
      {.name = "dice", .waves = {{.track = 0}, {.track = 1}, {.track = 2}}, .play_order = 1}};
  Build(waves, {}, cues);
  const auto play = [&](uint32_t index) {
    const uint32_t cue = Prepare(index);
    EXPECT_NE(cue, 0u) << index;
    if (cue == 0) return 0.0f;
    Slot(cue, slot::kCuePlay, {});
    const float heard = Mix(2)[0];
    Slot(cue, slot::kCueDestroy, {});
    return heard;
  };
  std::vector<float> alone, after_lone;
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(play(0), 0.03125f) << i;
    after_lone.push_back(play(1));
  }
  // A second bank of the same file starts from the same random state.
  const auto sound_file = tb::test::WriteSoundBank("sounds", {"waves"}, {}, cues);
  ASSERT_EQ(Slot(engine_, slot::kEngineCreateSoundBank, {Put(sound_file), sound_file.size(), 0, 0, kWords + 8}),
            kStatusOk);
  sound_bank_ = ReadU32(kWords + 8);
  for (int i = 0; i < 16; ++i) alone.push_back(play(1));
  EXPECT_EQ(after_lone, alone);
  EXPECT_NE(std::count(alone.begin(), alone.end(), alone.front()), 16) << "the picks are not at random";
}

// A sound on a wave bank that is not loaded, or on a wave the bank cannot
// decode, cannot be prepared, and the log names both; a refused wave is
// told once.
TEST_F(EngineBench, ASoundOnAMissingBankOrAnUndecodableWaveIsToldAndNotPrepared) {
  tb::test::TestWave adpcm;
  adpcm.codec = 2;
  adpcm.duration = 64;
  adpcm.data.assign(36, 0);
  adpcm.data[0] = 7;  // a predictor past the table's seven
  Build({ConstantWave(1, 10), adpcm}, {{.track = 1}}, {{"a", {0}}});
  {
    tb::test::LogCapture log;
    EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankPrepare, {0, 0, 0, kWords + 12}), kStatusFail);
    EXPECT_EQ(Slot(sound_bank_, slot::kSoundBankPrepare, {0, 0, 0, kWords + 12}), kStatusFail);
    const auto lines = log.lines();
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("Wave 1 of wave bank \"waves\" refused: ") != std::string::npos;
    });
    EXPECT_EQ(told, 1) << (lines.empty() ? "" : lines.front());
  }
  const auto other = tb::test::WriteSoundBank("others", {"elsewhere"}, {{.track = 0}}, {{"b", {0}}});
  ASSERT_EQ(Slot(engine_, slot::kEngineCreateSoundBank, {Put(other), other.size(), 0, 0, kWords + 20}), kStatusOk);
  tb::test::LogCapture log;
  WriteU32(kWords + 12, 0xA5A5A5A5);
  EXPECT_EQ(Slot(ReadU32(kWords + 20), slot::kSoundBankPrepare, {0, 0, 0, kWords + 12}), kStatusFail);
  EXPECT_TRUE(log.Contains("Sound bank \"others\" plays from wave bank \"elsewhere\", which is not loaded"));
}

// An engine or value that is not there answers nothing: no engine without an
// out word, no index for a name the settings lack.
TEST_F(EngineBench, MissingEngineOrValueNameGivesNothing) {
  EXPECT_EQ(Call(slots::AudioEngineCreate, {0, 0}).u32(), kStatusNullPointer);
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("Missing")}), kInvalidIndex);
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("")}), kInvalidIndex);
}

// An engine initialised again holds the new settings' values only: a value of
// the settings before has no index any more, the built-ins come after the new
// categories.
TEST_F(EngineBench, InitialisingAgainDropsTheValuesOfTheSettingsBefore) {
  ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
  engine_ = ReadU32(kWords);
  const uint32_t params = kWords + 0x100;
  const auto initialise = [&](const std::vector<uint8_t>& settings) {
    for (uint32_t i = 0; i < 32; i += 4) WriteU32(params + i, 0);
    WriteU32(params + 4, Put(settings));
    WriteU32(params + 8, static_cast<uint32_t>(settings.size()));
    return Slot(engine_, slot::kEngineInitialize, {params});
  };
  ASSERT_EQ(initialise(tb::test::WriteGlobalSettings({{"Global"}}, {{"Wind"}, {"Rain"}, {"Snow"}, {"Hail"}})),
            kStatusOk);
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("Hail")}), 4u);
  ASSERT_EQ(initialise(tb::test::WriteGlobalSettings({{"Global"}}, {})), kStatusOk);
  for (const char* old : {"Wind", "Rain", "Snow", "Hail"})
    EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name(old)}), kInvalidIndex) << old;
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("SpeedOfSound")}), 1u);
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("AttackTime")}), 3u);
}

TEST_F(EngineBench, BadBanksAreRefusedWithALogLine) {
  ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
  engine_ = ReadU32(kWords);
  const uint32_t params = kWords + 0x100;
  for (uint32_t i = 0; i < 32; i += 4) WriteU32(params + i, 0);
  // Creating a bank before the engine is initialised fails too.
  const std::vector<uint8_t> junk(200, 0x55);
  EXPECT_EQ(Slot(engine_, slot::kEngineCreateWaveBank, {Put(junk), junk.size(), 0, 0, kWords + 4}), kStatusFail);
  ASSERT_EQ(Slot(engine_, slot::kEngineInitialize, {params}), kStatusOk);
  tb::test::LogCapture log;
  WriteU32(kWords + 4, 0);
  EXPECT_EQ(Slot(engine_, slot::kEngineCreateWaveBank, {Put(junk), junk.size(), 0, 0, kWords + 4}), kStatusFail);
  EXPECT_EQ(ReadU32(kWords + 4), 0u);
  EXPECT_EQ(Slot(engine_, slot::kEngineCreateSoundBank, {Put(junk), junk.size(), 0, 0, kWords + 8}), kStatusFail);
  EXPECT_TRUE(log.Contains("Wave bank refused"));
  EXPECT_TRUE(log.Contains("Sound bank refused"));
}

// The final mix format is six float channels at the output's rate with their
// mask, in the block's 40 bytes and no further; no block or no engine leaves
// the block as it was.
TEST_F(EngineBench, FinalMixFormatIsSixFloatChannelsWithTheirMask) {
  ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
  engine_ = ReadU32(kWords);
  const uint32_t format = kWords + 0x300;
  for (uint32_t i = 0; i < 48; i += 4) WriteU32(format + i, 0xA5A5A5A5);
  EXPECT_EQ(Call(slots::AudioEngineFinalMixFormat, {format, format}).u32(), kStatusNullPointer);
  EXPECT_EQ(ReadU32(format), 0xA5A5A5A5u);
  EXPECT_EQ(Slot(engine_, slot::kEngineFinalMixFormat, {0}), kStatusNullPointer);
  ASSERT_EQ(Slot(engine_, slot::kEngineFinalMixFormat, {format}), kStatusOk);
  const uint16_t halves[] = {0xFFFE, 6};
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(ReadU16(format + 2 * i), halves[i]) << i;
  EXPECT_EQ(ReadU32(format + 4), kOutputRate);
  EXPECT_EQ(ReadU32(format + 8), kOutputRate * 24);
  const uint16_t more[] = {24, 32, 22, 32};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU16(format + 12 + 2 * i), more[i]) << i;
  EXPECT_EQ(ReadU32(format + 20), 0x3Fu);
  for (uint32_t i = 24; i < 40; i += 4) EXPECT_EQ(ReadU32(format + i), 0u) << i;
  EXPECT_EQ(ReadU32(format + 40), 0xA5A5A5A5u);
}

TEST_F(EngineBench, UnusedSlotsAnswerNotImplemented) {
  ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
  engine_ = ReadU32(kWords);
  EXPECT_EQ(Slot(engine_, 0, {}), kStatusNotImplemented);
  EXPECT_EQ(Slot(engine_, 12, {}), kStatusNotImplemented);
}

TEST_F(EngineBench, PositionalCalculationPutsAnEmitterOnTheRightIntoTheRightChannels) {
  const uint32_t instance = kWords + 0x300, listener = kWords + 0x400, emitter = kWords + 0x500, dsp = kWords + 0x600;
  const uint32_t matrix = kWords + 0x700;
  ASSERT_EQ(Call(slots::PositionalInitialize, {0x3F, 0, instance}, {343.5}).u32(), kStatusOk);
  const float l[13] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // facing +z, up +y, at the origin
  for (int i = 0; i < 13; ++i) WriteF32(listener + 4 * i, l[i]);
  for (uint32_t i = 0; i < 100; i += 4) WriteU32(emitter + i, 0);
  WriteF32(emitter + 28, 10);  // at +x: the right
  WriteF32(emitter + 92, 100);
  WriteF32(emitter + 96, 1);
  WriteU32(dsp, matrix);
  WriteU32(dsp + 8, 1);
  WriteU32(dsp + 12, 6);
  ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
  EXPECT_FLOAT_EQ(ReadF32(dsp + 36), 10.0f);
  EXPECT_NEAR(ReadF32(dsp + 32), static_cast<float>(M_PI / 2), 1e-5);
  EXPECT_FLOAT_EQ(ReadF32(dsp + 28), 1.0f);
  EXPECT_NEAR(ReadF32(matrix + 0), 0.0f, 1e-6);           // front left
  EXPECT_NEAR(ReadF32(matrix + 4), 0.45f, 1e-5);          // front right: 0.9 volume, half ahead
  EXPECT_NEAR(ReadF32(matrix + 20), 0.45f, 1e-5);         // back right
  // Outputs past the six of the final mix get nothing, up to the eighth; a
  // matrix of more outputs or more sources than the mixer takes is left as
  // it was.
  const struct {
    uint32_t sources, outputs;
    bool written;
  } shapes[] = {{2, 8, true}, {2, 9, false}, {6, 1, true}, {7, 1, false}};
  for (const auto& m : shapes) {
    const uint32_t words = m.sources * m.outputs;
    for (uint32_t i = 0; i < words + 4; ++i) WriteU32(matrix + 4 * i, 0x3F800000 + i);
    WriteU32(dsp + 8, m.sources);
    WriteU32(dsp + 12, m.outputs);
    ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
    for (uint32_t i = 0; i < words + 4; ++i) {
      SCOPED_TRACE(testing::Message() << m.sources << "x" << m.outputs << " word " << i);
      const uint32_t d = i % m.outputs;
      if (!m.written || i >= words) EXPECT_EQ(ReadU32(matrix + 4 * i), 0x3F800000 + i);
      else if (d >= 6) EXPECT_EQ(ReadU32(matrix + 4 * i), 0u);  // exactly nothing, not a word from past the row
      else EXPECT_NEAR(ReadF32(matrix + 4 * i), d == 1 || d == 5 ? 0.45f : 0.0f, 1e-5);
    }
  }
  WriteU32(dsp + 8, 1);
  WriteU32(dsp + 12, 6);
  // Moving away at a tenth of the speed of sound the instance was given.
  WriteF32(emitter + 40, 34.35f);
  ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
  EXPECT_FLOAT_EQ(ReadF32(dsp + 28), 343.5f / (343.5f + 34.35f));
  // Coming on nearly at the speed of sound the factor is held at 2; at or
  // past it there is no factor to take and the pitch stays.
  for (const auto& [velocity, doppler] : {std::pair{-343.0f, 2.0f}, std::pair{-343.5f, 1.0f}}) {
    WriteF32(emitter + 40, velocity);
    ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
    EXPECT_FLOAT_EQ(ReadF32(dsp + 28), doppler) << velocity;
  }
  // An emitter where the listener is, or an instance with no speed of
  // sound, has no velocities along the line: both words are zero, the pitch
  // stays.
  for (const auto& [at, speed] : {std::pair{0.0f, 343.5}, std::pair{10.0f, 0.0}}) {
    ASSERT_EQ(Call(slots::PositionalInitialize, {0x3F, 0, instance}, {speed}).u32(), kStatusOk);
    WriteF32(emitter + 28, at);
    WriteU32(dsp + 40, 0xA5A5A5A5);
    WriteU32(dsp + 44, 0x5A5A5A5A);
    ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
    EXPECT_EQ(ReadU32(dsp + 40), 0u) << at << " " << speed;
    EXPECT_EQ(ReadU32(dsp + 44), 0u) << at << " " << speed;
    EXPECT_FLOAT_EQ(ReadF32(dsp + 28), 1.0f) << at << " " << speed;
  }
  EXPECT_EQ(Call(slots::PositionalCalculate, {instance, 0, emitter, 0x61, dsp}).u32(), kStatusNullPointer);
  EXPECT_EQ(Call(slots::PositionalInitialize, {0x3F, 0, 0}, {343.5}).u32(), kStatusNullPointer);
}

// Every call on an object that is none (no record, or a word that is no
// record of its kind) answers a null pointer and touches nothing; so does
// one missing its block or out word.
TEST_F(EngineBench, EveryCallOnNoObjectAnswersANullPointer) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t cue = Prepare(0);
  ASSERT_NE(cue, 0u);
  const uint32_t junk = kWords + 0x800;
  for (uint32_t i = 0; i < 64; i += 4) WriteU32(junk + i, 0x5A5A5A5A);
  const uint32_t params = kWords + 0x100;
  const auto file = tb::test::WriteWaveBank("more", {ConstantWave(1, 10)});
  const uint32_t at = Put(file), size = static_cast<uint32_t>(file.size());
  const uint32_t out = kWords + 0x200;
  const struct {
    const char* what;
    rex::GuestFunctionSlot& fn;
    std::vector<uint64_t> args;
  } calls[] = {
      {"initialise no engine", slots::AudioEngineInitialize, {junk, params}},
      {"initialise without parameters", slots::AudioEngineInitialize, {engine_, 0}},
      {"shut down no engine", slots::AudioEngineShutDown, {junk}},
      {"a wave bank of no engine", slots::AudioEngineCreateWaveBank, {junk, at, size, 0, 0, out}},
      {"a wave bank without an out word", slots::AudioEngineCreateWaveBank, {engine_, at, size, 0, 0, 0}},
      {"a sound bank of no engine", slots::AudioEngineCreateSoundBank, {0, at, size, 0, 0, out}},
      {"stop no cue", slots::CueStop, {junk}},
      {"stop a sound bank", slots::CueStop, {sound_bank_}},
      {"the state of no cue", slots::CueGetState, {junk, out}},
      {"the state into no word", slots::CueGetState, {cue, 0}},
      {"a matrix for no cue", slots::CueSetMatrix, {junk, 1, 2, out}},
      {"a matrix of no block", slots::CueSetMatrix, {cue, 1, 2, 0}},
      {"a variable of no cue", slots::CueSetVariable, {junk, 0}},
  };
  for (const auto& c : calls) {
    WriteU32(out, 0xA5A5A5A5);
    std::vector<uint64_t> a = c.args;
    a.resize(6, 0);
    EXPECT_EQ(Call(c.fn, {a[0], a[1], a[2], a[3], a[4], a[5]}, {0.5}).u32(), kStatusNullPointer) << c.what;
    EXPECT_EQ(ReadU32(out), 0xA5A5A5A5u) << c.what;
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(ReadU32(junk + i), 0x5A5A5A5Au) << c.what << " word " << i;
  }
  // The engine and its objects still answer.
  EXPECT_EQ(State(cue), kCuePrepared);
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("SpeedOfSound")}), 2u);
}

// A cue's variable is one of its three; past them, or a value that is no
// number, is refused and changes nothing.
TEST_F(EngineBench, ACueVariablePastTheThreeOrNotANumberIsRefused) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t cue = Prepare(0);
  ASSERT_NE(cue, 0u);
  EXPECT_EQ(Slot(cue, slot::kCueVariableIndex, {Name("OrientationAngle")}), 2u);
  // What is no cue has no variables, whatever the name.
  EXPECT_EQ(Call(slots::CueVariableIndex, {sound_bank_, Name("OrientationAngle")}).u32(), kInvalidIndex);
  EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {2}, 0.5), kStatusOk);
  EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {3}, 0.5), kStatusInvalidArgument);
  EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {0xFFFF}, 0.5), kStatusInvalidArgument);
  EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {1}, std::nan("")), kStatusInvalidArgument);
  EXPECT_EQ(Slot(cue, slot::kCueSetVariable, {1}, INFINITY), kStatusInvalidArgument);
  EXPECT_EQ(State(cue), kCuePrepared);
}

// An engine value set outside its bounds is held to the nearer one.
TEST_F(EngineBench, AnEngineValueIsHeldWithinItsBounds) {
  ASSERT_EQ(Call(slots::AudioEngineCreate, {0, kWords}).u32(), kStatusOk);
  engine_ = ReadU32(kWords);
  const auto settings = tb::test::WriteGlobalSettings({{"Global"}}, {{"Wind", 0.5f, -1.0f, 2.0f}});
  const uint32_t params = kWords + 0x100;
  for (uint32_t i = 0; i < 32; i += 4) WriteU32(params + i, 0);
  WriteU32(params + 4, Put(settings));
  WriteU32(params + 8, static_cast<uint32_t>(settings.size()));
  ASSERT_EQ(Slot(engine_, slot::kEngineInitialize, {params}), kStatusOk);
  const uint32_t wind = Slot(engine_, slot::kEngineValueIndex, {Name("Wind")});
  ASSERT_EQ(wind, 1u);
  const auto value = [&] {
    WriteU32(kWords + 0x40, 0);
    EXPECT_EQ(Slot(engine_, slot::kEngineGetValue, {wind, kWords + 0x40}), kStatusOk);
    return ReadF32(kWords + 0x40);
  };
  EXPECT_FLOAT_EQ(value(), 0.5f);
  for (const auto& [set, held] : {std::pair{5.0, 2.0f}, std::pair{-3.0, -1.0f}, std::pair{1.5, 1.5f},
                                  std::pair{2.0, 2.0f}}) {
    EXPECT_EQ(Slot(engine_, slot::kEngineSetValue, {wind}, set), kStatusOk) << set;
    EXPECT_FLOAT_EQ(value(), held) << set;
  }
}

// A bank with no file, or one larger than any bank or running past the
// 32-bit space, is refused with its reason and leaves the out word.
TEST_F(EngineBench, ABankOfNoFileOrOfNoSizeItCouldHaveIsRefused) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t out = kWords + 0x200;
  const struct {
    uint32_t buffer, size;
    const char* why;
  } cases[] = {
      {0, 100, "no file"},
      {kNames, 0, "no file"},
      {kNames, (256u << 20) + 1, "a size of 268435457"},
      {0xFFFFFF00u, 0x101, "a size of 257"},
  };
  for (const auto& c : cases) {
    tb::test::LogCapture log;
    WriteU32(out, 0xA5A5A5A5);
    EXPECT_EQ(Slot(engine_, slot::kEngineCreateWaveBank, {c.buffer, c.size, 0, 0, out}), kStatusFail) << c.why;
    EXPECT_EQ(ReadU32(out), 0xA5A5A5A5u) << c.why;
    EXPECT_TRUE(log.Contains(std::string("Wave bank refused: ") + c.why)) << c.why;
  }
}

// Global settings the reader refuses fail the initialisation and keep the
// engine as it was.
TEST_F(EngineBench, RefusedGlobalSettingsFailTheInitialisation) {
  Build({ConstantWave(1, 10)}, {{.track = 0}}, {{"a", {0}}});
  const uint32_t params = kWords + 0x100;
  const std::vector<uint8_t> junk(64, 0x55);
  WriteU32(params + 4, Put(junk));
  WriteU32(params + 8, static_cast<uint32_t>(junk.size()));
  tb::test::LogCapture log;
  EXPECT_EQ(Slot(engine_, slot::kEngineInitialize, {params}), kStatusFail);
  EXPECT_TRUE(log.Contains("Audio global settings refused"));
  EXPECT_EQ(Slot(engine_, slot::kEngineValueIndex, {Name("Effects")}), 1u) << "the settings before stay";
}

// An emitter's distance curve: its first value before it, straight lines
// between its points, its last value past it; a point after the count is
// not read, and a curve of more than 64 points is none (1 falling to 0).
TEST_F(EngineBench, PositionalVolumeFollowsTheEmittersDistanceCurve) {
  const uint32_t instance = kWords + 0x300, listener = kWords + 0x400, emitter = kWords + 0x500, dsp = kWords + 0x600;
  const uint32_t matrix = kWords + 0x700, curve = kWords + 0x800, points = kWords + 0x900;
  ASSERT_EQ(Call(slots::PositionalInitialize, {0x3F, 0, instance}, {343.5}).u32(), kStatusOk);
  const float l[13] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 13; ++i) WriteF32(listener + 4 * i, l[i]);
  for (uint32_t i = 0; i < 100; i += 4) WriteU32(emitter + i, 0);
  WriteF32(emitter + 92, 100);
  WriteU32(emitter + 72, curve);
  WriteU32(curve, points);
  const float shape[4][2] = {{0.02f, 1.0f}, {0.05f, 0.8f}, {0.15f, 0.2f}, {0.3f, 0.7f}};
  for (uint32_t i = 0; i < 64; ++i) {
    WriteF32(points + 8 * i, i < 4 ? shape[i][0] : 0.3f + i);
    WriteF32(points + 8 * i + 4, i < 4 ? shape[i][1] : 0.7f);
  }
  WriteU32(dsp, matrix);
  WriteU32(dsp + 8, 1);
  WriteU32(dsp + 12, 6);
  struct Case {
    uint32_t count;
    float x, volume;
  };
  for (const Case& c : {Case{3, 1, 1.0f}, Case{3, 2, 1.0f}, Case{3, 5, 0.8f}, Case{3, 10, 0.5f}, Case{3, 15, 0.2f},
                        Case{3, 25, 0.2f}, Case{64, 10, 0.5f}, Case{65, 10, 0.9f}}) {
    WriteU32(curve + 4, c.count);
    WriteF32(emitter + 28, c.x);  // on the right: the front right gain is half the volume
    ASSERT_EQ(Call(slots::PositionalCalculate, {instance, listener, emitter, 0x61, dsp}).u32(), kStatusOk);
    EXPECT_NEAR(ReadF32(matrix + 4), c.volume / 2, 1e-5) << c.count << " " << c.x;
  }
}

// The real output: SDL's disk driver writes what the device would play.
TEST_F(EngineBench, CuePlaysThroughTheDeviceIntoItsFile) {
  const auto file = std::filesystem::temp_directory_path() / ("tb_audio_out_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  StopOutput();
  SetOutputMode(OutputMode::kDevice);
  Build({ConstantWave(8192, 48000)}, {{.track = 0}}, {{"a", {0}}});
  ASSERT_EQ(ActiveOutput(), OutputMode::kDevice);
  const uint64_t start = MixedFrames();
  Slot(Prepare(0), slot::kCuePlay, {});
  // Twice the frames the check needs: the device writes what was mixed a
  // buffer or two earlier, and a loaded machine starts the cue late.
  EXPECT_TRUE(WaitForMixedFrames(start + 2 * 4800, std::chrono::seconds(10)));
  StopOutput();
  SetOutputMode(OutputMode::kManual);
  unsetenv("SDL_AUDIODRIVER");
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  for (float f; in.read(reinterpret_cast<char*>(&f), sizeof f);) samples.push_back(f);
  std::filesystem::remove(file);
  ASSERT_GE(samples.size(), 2u * 4800);
  size_t heard = 0;
  for (float s : samples) heard += s == 0.25f ? 1 : 0;
  EXPECT_GE(heard, 2u * 4000);
}

// No device opens: the null output mixes in its place, so cues still end;
// stopped, the output reports none, whatever the next start will want. A
// driver that starts but opens no device (the file driver writing into a
// folder that is not there) leaves the sound library's audio down again.
TEST_F(EngineBench, OutputFallsBackToTheNullMixerWhenNoDeviceOpens) {
  const struct {
    const char* driver;
    const char* file;
  } cases[] = {{"no_such_driver", nullptr}, {"disk", "/nonexistent-folder/sound.raw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.file) setenv("SDL_DISKAUDIOFILE", c.file, 1);
    StopOutput();
    const uint32_t audio_before = SDL_WasInit(SDL_INIT_AUDIO);
    SetOutputMode(OutputMode::kDevice);
    tb::test::LogCapture log;
    Build({ConstantWave(8192, 48000)}, {{.track = 0}}, {{"a", {0}}});
    EXPECT_EQ(ActiveOutput(), OutputMode::kNull);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), audio_before);
    // The driver that cannot start is told once; no device is tried after it.
    size_t told = 0;
    for (const std::string& line : log.lines()) told += line.find("without sound") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1u);
    EXPECT_TRUE(WaitForMixedFrames(MixedFrames() + kOutputRate / 100, std::chrono::seconds(10)));
    StopOutput();
    EXPECT_EQ(ActiveOutput(), OutputMode::kManual);
    SetOutputMode(OutputMode::kManual);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    Slot(engine_, slot::kEngineShutDown, {});
    engine_ = 0;
  }
}

}  // namespace

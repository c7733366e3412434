/*
 * Prepares guest memory and a scratch folder so that audio tests run the game's sound code on
 * small generated banks. Setup writes the names and constants and points the game data root at the
 * folder; a test then writes its bank files before it calls the game's audio start, and reads
 * records, slots or mixed samples afterwards. Teardown releases sounds and banks and puts the
 * former root back.
 */
#pragma once
// The bench of the game's audio: the image's file names, cue-name tables and
// constants written, bank files in a scratch game data folder, the real
// engine stand-in behind them with a mix the test runs, and present players.
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "audio_engine/engine.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "consolelib/file_io.h"
#include "game_audio/game_audio.h"
#include "game_main/game_main.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "support/audio_banks.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace tb::test {

class AudioBench : public GuestBench {
 protected:
  static constexpr uint32_t kStrings = 0x82DF0000;  // names the tables point at
  static constexpr uint32_t kHandle = 0x7FE00000;   // an owner's handle words
  static constexpr uint32_t kPoint = 0x7FE00100;

  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    audio::SetOutputMode(audio::OutputMode::kManual);
    saved_root_ = fileio::GameDataRoot();
    fileio::SetGameDataRoot(folder_.path());
    WriteString(kEffectsWaveBankName, "fx.xwb");
    WriteString(kEffectsSoundBankName, "fx.xsb");
    WriteString(kEffectsSettingsName, "fx.xgs");
    WriteString(kMusicWaveBankName, "mu.xwb");
    WriteString(kMusicSoundBankName, "mu.xsb");
    WriteString(kMusicSettingsName, "mu.xgs");
    WriteString(kEffectsCategoryName, "Effects");
    WriteString(kMusicCategoryName, "Music");
    WriteString(kSpeedOfSoundName, "SpeedOfSound");
    WriteString(kCueDistanceName, "Distance");
    WriteString(kCueDopplerName, "DopplerPitchScalar");
    WriteString(kCueAngleName, "OrientationAngle");
    WriteF32(kListenerStartZ, -1.0f);
    WriteF32(kConst45B8, 100.0f);
    WriteF32(kConst6F34, 1e30f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kRadiansToDegrees, 57.29578f);
    // 65280 is 0xFF00, so a volume level of 0xFF00 scales to 1.0 and 0xAB00 to about 0.67.
    WriteF32(kEffectsVolumeScale, 1.0f / 65280.0f);
    WriteF32(kMusicVolumeScale, 1.0f / 65280.0f);
    // Distance curve: full volume at the emitter, none at the scaler.
    WriteF32(kDistanceCurvePoints, 0);
    // The four floats are two pairs of distance and volume: (0, 1), then (1, 0).
    WriteF32(kDistanceCurvePoints + 4, 1);
    WriteF32(kDistanceCurvePoints + 8, 1);
    WriteF32(kDistanceCurvePoints + 12, 0);
    // Reads back as -1, the number of a stopped slot. Zero would not do, because 0 is a valid
    // track.
    for (uint32_t n = 0; n < 3; ++n) WriteU32(kMusicSlotNumbers + 4 * n, 0xFFFFFFFF);
    // A zero first key ends the table, so lookups find no stage until a test writes records.
    WriteU32(kStageMusicTable, 0);
    WriteU16(kRandomMusicList, 0);
    SetStage(1);
    // The count is read at each call, so a test can change player_count_ after setup.
    players_ = &Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = player_count_; });
  }
  void TearDown() override {
    // Sounds go before the banks they play from.
    Call(slots::ReleaseAllSounds);
    for (uint32_t word : {kEffectsBankWord, kMusicBankWord})
      if (ReadU32(word) != 0) Call(slots::ReleaseSoundBank, {ReadU32(word)});
    fileio::SetGameDataRoot(saved_root_);
    GuestBench::TearDown();
  }

  void SetStage(int32_t stage) { WriteU32(game_main::kCurrentStage, static_cast<uint32_t>(stage)); }

  // Cue names of the game's numbering: ids[i] gets the name "cue<i>".
  void NameCues(uint32_t table, uint32_t count, const std::vector<uint32_t>& named) {
    // Clearing the whole table leaves ids outside the list without a name. Each listed id must be
    // below count, as the write below does not check it.
    for (uint32_t i = 0; i < count; ++i) WriteU32(table + 4 * i, 0);
    for (uint32_t id : named) {
      const std::string name = "cue" + std::to_string(id);
      WriteString(kStrings + strings_used_, name);
      WriteU32(table + 4 * id, kStrings + strings_used_);
      // Sixteen bytes hold "cue", up to ten digits and the terminator. The offset carries over
      // between calls, so effect and music names do not overlap.
      strings_used_ += 16;
    }
  }

  // The effects bank files: wave i is `waves[i]`, cue "cue<id>" plays it.
  void EffectsFiles(const std::vector<TestWave>& waves, const std::vector<uint32_t>& ids, bool settings = true) {
    WriteFiles("fx", waves, ids, settings);
    NameCues(kEffectCueNames, kSoundBankCount, ids);
  }
  void MusicFiles(const std::vector<TestWave>& waves, const std::vector<uint32_t>& ids) {
    WriteFiles("mu", waves, ids, true);
    NameCues(kMusicCueNames, kMusicCount, ids);
  }
  // The stem must be "fx" or "mu" to match the file names written at setup.
  void WriteFiles(const std::string& stem, const std::vector<TestWave>& waves, const std::vector<uint32_t>& ids,
                  bool settings) {
    std::vector<TestSound> sounds;
    std::vector<TestCue> cues;
    for (size_t i = 0; i < ids.size(); ++i) {
      // Ids beyond the waves share them in turn: ids 11 and 12 with one wave both get track 0.
      // With ids given, waves must not be empty.
      sounds.push_back({.category = 1, .track = static_cast<uint16_t>(i % waves.size())});
      cues.push_back({"cue" + std::to_string(ids[i]), {static_cast<uint32_t>(i)}});
    }
    Write(stem + ".xwb", WriteWaveBank(stem + "_waves", waves));
    // The wave bank name listed here must equal the one given to the wave bank above.
    Write(stem + ".xsb", WriteSoundBank(stem + "_sounds", {stem + "_waves"}, sounds, cues));
    if (settings) Write(stem + ".xgs", WriteGlobalSettings({{"Global"}, {stem == "fx" ? "Effects" : "Music"}}, {}));
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The explicit size keeps zero bytes in the bank from ending the data early.
    folder_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::vector<float> Mix(size_t frames) {
    // Two samples per frame: 480 frames give 960 floats.
    std::vector<float> out(2 * frames);
    audio::MixForTest(out.data(), frames);
    return out;
  }
  // Takes the address of the word that points at the record, so the bank must be loaded first.
  SoundBankRecord& Bank(uint32_t word) { return View<SoundBankRecord>(base(), ReadU32(word)); }
  SoundSlot& Slot(uint32_t address) { return View<SoundSlot>(base(), address); }
  uint32_t SlotAddress(uint32_t i) const { return kSoundSlotTable + 32 * i; }

  ScratchFolder folder_;
  std::filesystem::path saved_root_;
  CallRecorder* players_ = nullptr;
  uint32_t player_count_ = 0;
  uint32_t strings_used_ = 0;
};

}  // namespace tb::test

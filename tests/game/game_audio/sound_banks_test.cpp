// Start-up of the two banks from their files, cues by game number, and the
// failures that leave a bank silent.
#include "game/game_audio/audio_bench.h"

namespace {

using namespace tb;
using tb::test::ConstantWave;

class SoundBanksTest : public tb::test::AudioBench {};

TEST_F(SoundBanksTest, AudioInitBuildsBothBanksFromTheirFilesAndTheCueTables) {
  EffectsFiles({ConstantWave(100, 480)}, {5, 261});
  MusicFiles({ConstantWave(100, 480)}, {24});
  Call(slots::AudioInit);
  ASSERT_NE(ReadU32(kEffectsBankWord), 0u);
  ASSERT_NE(ReadU32(kMusicBankWord), 0u);
  const SoundBankRecord& fx = Bank(kEffectsBankWord);
  EXPECT_NE(fx.engine, 0u);
  EXPECT_NE(fx.wave_bank, 0u);
  EXPECT_NE(fx.sound_bank, 0u);
  EXPECT_NE(fx.settings_buffer, 0u);
  EXPECT_EQ(ReadU16(fx.cue_indices + 2 * 5), 0);
  EXPECT_EQ(ReadU16(fx.cue_indices + 2 * 261), 1);
  EXPECT_EQ(ReadU16(fx.cue_indices + 2 * 6), kNoCue);
  EXPECT_EQ(ReadU16(Bank(kMusicBankWord).cue_indices + 2 * 24), 0);
  EXPECT_EQ(ReadU32(kEffectSoundCount), 262u);
  EXPECT_EQ(ReadU32(kMusicSoundCount), 64u);
  // The 3D block: the port's reach, one listener, one source into six.
  EXPECT_EQ(ReadF32(kAudio3DState + kEmitterScalerOffset), 6500.0f);
  EXPECT_EQ(ReadU32(kAudio3DState + kEmitterConeOffset), kAudio3DState + kConeOffset) << "the emitter's cone";
  EXPECT_EQ(ReadU32(kAudio3DState + kListenerCountOffset), 1u);
  EXPECT_EQ(ReadF32(kAudio3DState + kListenersOffset + 32), -1.0f);
  EXPECT_EQ(ReadU32(kAudio3DState + kDspSettingsOffset + 12), 6u);
  EXPECT_NE(ReadU32(kAudio3DState + kDspSettingsOffset), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kAudio3DState + k3DInstanceOffset + 4), 343.5f);
}

TEST_F(SoundBanksTest, PlayBankCuePreparesByGameNumberAndRefusesNumbersWithoutACue) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  Call(slots::AudioInit);
  const uint32_t fx = ReadU32(kEffectsBankWord);
  EXPECT_NE(Call(slots::PlayBankCue, {fx, 5}).u32(), 0u);
  auto& print = Double(slots::CrtDebugPrint);
  EXPECT_EQ(Call(slots::PlayBankCue, {fx, 6}).u32(), 0u);  // a null name: cue 0xFFFF
  EXPECT_EQ(print.count(), 1u);
  EXPECT_EQ(print.last().r[0], kCueFailedText);
  EXPECT_EQ(Call(slots::PlayBankCue, {fx, 262}).u32(), 0u);  // past the table
  EXPECT_EQ(Call(slots::PlayBankCue, {fx, 0xFFFFFFFF}).u32(), 0u);
  EXPECT_EQ(print.count(), 1u);
}

TEST_F(SoundBanksTest, MissingSettingsStillInitialiseTheEngine) {
  EffectsFiles({ConstantWave(100, 480)}, {5}, /*settings=*/false);
  auto& print = Double(slots::CrtDebugPrint);
  Call(slots::AudioInit);
  EXPECT_EQ(print.calls.front().r[0], kSettingsLoadFailedText);
  EXPECT_EQ(Bank(kEffectsBankWord).settings_buffer, 0u);
  EXPECT_NE(Call(slots::PlayBankCue, {ReadU32(kEffectsBankWord), 5}).u32(), 0u);
}

TEST_F(SoundBanksTest, MissingWaveBankLeavesAClearedRecordThatPlaysNothing) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  std::filesystem::remove(folder_ / "fx.xwb");
  Call(slots::AudioInit);
  const SoundBankRecord& fx = Bank(kEffectsBankWord);
  EXPECT_NE(fx.engine, 0u);
  EXPECT_EQ(fx.wave_bank, 0u);
  EXPECT_EQ(fx.sound_bank, 0u);
  EXPECT_EQ(fx.cue_indices, 0u);
  EXPECT_EQ(Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, DamagedSoundBankIsRefusedWithALogLineAndPlaysNothing) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  Write("fx.xsb", std::vector<uint8_t>(300, 0x33));
  tb::test::LogCapture log;
  auto& print = Double(slots::CrtDebugPrint);
  Call(slots::AudioInit);
  EXPECT_TRUE(log.Contains("Sound bank refused"));
  EXPECT_TRUE(std::any_of(print.calls.begin(), print.calls.end(),
                          [](const auto& c) { return c.r[0] == kSoundBankFailedText; }));
  EXPECT_EQ(Call(slots::PlaySoundEffect, {0, 5, 0, ReadU32(kEffectsBankWord), 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, FailedRecordAllocationLeavesBothBankWordsZero) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  WriteU32(kEffectsBankWord, 0x1234);
  DoubleReturning(slots::GameAlloc, 0);
  Call(slots::AudioInit);
  EXPECT_EQ(ReadU32(kEffectsBankWord), 0u);
  EXPECT_EQ(ReadU32(kMusicBankWord), 0u);
  EXPECT_EQ(Call(slots::PlaySoundEffect, {0, 5, kHandle, 0, 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, NegativeCountBuildsNoTable) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  const uint32_t record = Call(slots::GameAlloc, {28}).u32();
  Call(slots::CreateAudioEngine, {record, kEffectsWaveBankName, kEffectsSoundBankName, kEffectsSettingsName,
                                  kEffectCueNames, 0xFFFFFFFF});
  EXPECT_EQ(View<SoundBankRecord>(base(), record).cue_indices, 0u);
  EXPECT_EQ(Call(slots::PlayBankCue, {record, 0}).u32(), 0u);
  Call(slots::ReleaseSoundBank, {record});
}

TEST_F(SoundBanksTest, ReleasingTwiceIsHarmlessAndRestartBuildsTheBanksAgain) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  MusicFiles({ConstantWave(100, 480)}, {1});
  Call(slots::AudioInit);
  Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1});
  ASSERT_NE(ReadU32(kHandle), 0u);
  Call(slots::AudioRestart);
  EXPECT_EQ(ReadU32(kHandle), 0u);  // cleared before the banks went
  ASSERT_NE(ReadU32(kEffectsBankWord), 0u);
  const uint32_t record = ReadU32(kMusicBankWord);
  Call(slots::ReleaseSoundBank, {record});
  Call(slots::ReleaseSoundBank, {record});
  const SoundBankRecord& r = View<SoundBankRecord>(base(), record);
  EXPECT_EQ(r.engine + r.wave_bank + r.sound_bank + r.settings_buffer + r.wave_bank_buffer + r.sound_bank_buffer, 0u);
  EXPECT_NE(Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, VolumeLevelsTakeTheirLow16BitsIntoTheCategory) {
  EffectsFiles({ConstantWave(16384, 4800)}, {5});
  Call(slots::AudioInit);
  Call(slots::SetSoundEffectsVolume, {0x1FF00});  // as 0xFF00: full
  Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1});
  Call(slots::AudioFrameUpdate);
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.5f);
  Call(slots::SetSoundEffectsVolume, {0x7F80});  // half
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.25f);
  Call(slots::SetSoundEffectsVolume, {0});
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.0f);
}

}  // namespace

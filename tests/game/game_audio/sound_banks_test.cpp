// Start-up of the two banks from their files, cues by game number, and the
// failures that leave a bank silent.
#include "consolelib/system_heap.h"
#include "game/game_audio/audio_bench.h"

namespace {

using namespace tb;
using tb::test::ConstantWave;

// The fixture adds no state of its own: each test writes the bank files it wants and then runs the
// start-up, so a test that skips a file or spoils it decides which step fails.
class SoundBanksTest : public tb::test::AudioBench {};

TEST_F(SoundBanksTest, AudioInitBuildsBothBanksFromTheirFilesAndTheCueTables) {
  EffectsFiles({ConstantWave(100, 480)}, {5, 261});
  MusicFiles({ConstantWave(100, 480)}, {24});
  // The emitter is filled with a pattern first, so that every 0 expected below has to be written
  // by the start-up and can't be a leftover of cleared memory.
  for (uint32_t off = 0; off < sizeof(AudioEmitter); off += 4) WriteU32(kAudio3DState + off, 0x5A5A5A5A);
  Call(slots::AudioInit);
  ASSERT_NE(ReadU32(kEffectsBankWord), 0u);
  ASSERT_NE(ReadU32(kMusicBankWord), 0u);
  const SoundBankRecord& fx = Bank(kEffectsBankWord);
  EXPECT_NE(fx.engine, 0u);
  EXPECT_NE(fx.wave_bank, 0u);
  EXPECT_NE(fx.sound_bank, 0u);
  EXPECT_NE(fx.settings_buffer, 0u);
  EXPECT_NE(fx.wave_bank_buffer, 0u);
  EXPECT_NE(fx.sound_bank_buffer, 0u);
  // The cue table is indexed by game number, one half-word each, and holds the cue's place in the
  // bank: numbers 5 and 261 were given in that order, so they become cues 0 and 1. Number 6 has no
  // cue in the bank. 261 is also the last entry, as the effects table has 262.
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
  // The emitter, field by field over what the block held before: facing +z
  // with +y up at the origin, one channel, both used curves the distance curve.
  const auto& e = View<AudioEmitter>(base(), kAudio3DState);
  // Twelve expected components, three for each of front, top, position and velocity: i / 3 picks
  // the vector and i % 3 the component. So i = 2 is front.z = 1 and i = 4 is top.y = 1, with
  // everything else 0.
  const float facing[12] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  const Vec3* vectors[4] = {&e.front, &e.top, &e.position, &e.velocity};
  for (uint32_t i = 0; i < 12; ++i) {
    const Vec3& v = *vectors[i / 3];
    EXPECT_EQ(i % 3 == 0 ? float(v.x) : i % 3 == 1 ? float(v.y) : float(v.z), facing[i]) << i;
  }
  EXPECT_EQ(e.inner_radius, 0.0f);
  EXPECT_EQ(e.inner_radius_angle, 0.0f);
  EXPECT_EQ(e.channel_count, 1u);
  EXPECT_EQ(e.channel_radius, 0.0f);
  EXPECT_EQ(e.azimuths, kEmitterAzimuth);
  EXPECT_EQ(e.volume_curve, kAudio3DState + kDistanceCurveOffset);
  EXPECT_EQ(e.low_frequency_curve, kAudio3DState + kDistanceCurveOffset);
  EXPECT_EQ(e.low_pass_direct_curve, 0u);
  EXPECT_EQ(e.low_pass_reverb_curve, 0u);
  EXPECT_EQ(e.reverb_curve, 0u);
  EXPECT_EQ(e.doppler_scaler, 1.0f);
}

TEST_F(SoundBanksTest, PlayBankCuePreparesByGameNumberAndRefusesNumbersWithoutACue) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  Call(slots::AudioInit);
  const uint32_t fx = ReadU32(kEffectsBankWord);
  EXPECT_NE(Call(slots::PlayBankCue, {fx, 5}).u32(), 0u);
  // Doubled only after the start-up, so the counts below hold nothing but what the refused cues
  // print.
  auto& print = Double(slots::CrtDebugPrint);
  // Number 6 lies inside the table, so its cue is tried, fails and prints one line. 262 and
  // 0xFFFFFFFF fall outside 0 to 261 and are turned away silently, which is why the count is still
  // 1 at the end.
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
  // Only the first line printed is pinned down; whatever the rest of the start-up prints is left
  // open.
  EXPECT_EQ(print.calls.front().r[0], kSettingsLoadFailedText);
  EXPECT_EQ(Bank(kEffectsBankWord).settings_buffer, 0u);
  // The cue can still be prepared, so the missing settings did not stop the engine or the loading
  // of the two banks.
  EXPECT_NE(Call(slots::PlayBankCue, {ReadU32(kEffectsBankWord), 5}).u32(), 0u);
}

TEST_F(SoundBanksTest, FailedEngineCreationIsPrintedWithItsStatus) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  DoubleReturning(slots::AudioEngineCreate, kStatusNoMemory);
  auto& print = Double(slots::CrtDebugPrint);
  Call(slots::AudioInit);
  // At least one line, not exactly one: the start-up goes through two banks, and the failing
  // double stays in place for both.
  ASSERT_GE(print.count(), 1u);
  EXPECT_EQ(print.calls.front().r[0], kEngineCreateFailedText);
  EXPECT_EQ(print.calls.front().r[1], kStatusNoMemory);
}

TEST_F(SoundBanksTest, MissingWaveBankLeavesAClearedRecordThatPlaysNothing) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  // The full set is written and one file taken away, so the wave bank is the only thing of the
  // effects that is missing.
  std::filesystem::remove(folder_ / "fx.xwb");
  Call(slots::AudioInit);
  const SoundBankRecord& fx = Bank(kEffectsBankWord);
  EXPECT_NE(fx.engine, 0u);
  EXPECT_EQ(fx.wave_bank, 0u);
  // The sound bank's file is still in the folder, so a 0 here shows that loading ends at the
  // missing wave bank. A wave bank that is present but damaged is different: there the sound bank
  // is still built, as DamagedFilesArePrintedWithTheirStatus checks.
  EXPECT_EQ(fx.sound_bank, 0u);
  EXPECT_EQ(fx.cue_indices, 0u);
  EXPECT_EQ(Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1}).u32(), 0u);

  // The record starts clear whatever it held before.
  const uint32_t record = Call(slots::GameAlloc, {sizeof(SoundBankRecord)}).u32();
  // With fx.xwb still gone, this second build takes the same early way out, now over a record full
  // of a pattern. Each field checked below must therefore have been cleared before the failure.
  for (uint32_t off = 0; off < sizeof(SoundBankRecord); off += 4) WriteU32(record + off, 0x5A5A5A5A);
  Call(slots::CreateAudioEngine, {record, kEffectsWaveBankName, kEffectsSoundBankName, kEffectsSettingsName,
                                  kEffectCueNames, 1});
  const SoundBankRecord& again = View<SoundBankRecord>(base(), record);
  EXPECT_EQ(again.wave_bank, 0u);
  EXPECT_EQ(again.sound_bank, 0u);
  EXPECT_EQ(again.cue_indices, 0u);
  EXPECT_EQ(again.wave_bank_buffer, 0u);
  EXPECT_EQ(again.sound_bank_buffer, 0u);
  // This record stands in neither bank word, so the test has to release it itself.
  Call(slots::ReleaseSoundBank, {record});
}

// Without its sound bank file the record keeps its wave bank and builds no table.
TEST_F(SoundBanksTest, MissingSoundBankLeavesNoCueTable) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  std::filesystem::remove(folder_ / "fx.xsb");
  auto& print = Double(slots::CrtDebugPrint);
  Call(slots::AudioInit);
  const SoundBankRecord& fx = Bank(kEffectsBankWord);
  EXPECT_NE(fx.wave_bank, 0u);
  EXPECT_EQ(fx.sound_bank, 0u);
  EXPECT_EQ(fx.cue_indices, 0u);
  // A missing file doesn't print the line that a damaged one does; that line belongs to a sound
  // bank that was loaded and then refused, as in the next test.
  EXPECT_TRUE(std::none_of(print.calls.begin(), print.calls.end(),
                           [](const auto& c) { return c.r[0] == kSoundBankFailedText; }));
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

// A damaged file is told with its own line and the failing status.
TEST_F(SoundBanksTest, DamagedFilesArePrintedWithTheirStatus) {
  struct Case {
    const char* file;
    uint32_t text;
  };
  const Case cases[] = {{"fx.xwb", kWaveBankFailedText}, {"fx.xgs", kEngineInitFailedText}};
  for (const Case& c : cases) {
    // Each pass writes the whole set again, so the wave bank spoiled in the first pass is sound in
    // the second and only one file is damaged at a time.
    EffectsFiles({ConstantWave(100, 480)}, {5});
    Write(c.file, std::vector<uint8_t>(300, 0x33));
    tb::test::LogCapture log;
    auto& print = Double(slots::CrtDebugPrint);
    Call(slots::AudioInit);
    const auto line = std::find_if(print.calls.begin(), print.calls.end(),
                                   [&](const auto& call) { return call.r[0] == c.text; });
    ASSERT_NE(line, print.calls.end()) << c.file;
    // A failing status has its top bit set. The test asks for that much and leaves the exact code
    // open.
    EXPECT_GE(line->r[1], 0x80000000u) << c.file;
    // The sound bank is the engine's to build, whatever became of the wave bank.
    if (c.text == kWaveBankFailedText) {
      EXPECT_NE(Bank(kEffectsBankWord).sound_bank, 0u);
    }
    // Sounds are released before the banks their cues come from. Both banks then go too, because
    // the next pass runs AudioInit again and that puts new records in the same two words.
    Call(slots::ReleaseAllSounds);
    for (uint32_t word : {kEffectsBankWord, kMusicBankWord})
      if (ReadU32(word) != 0) Call(slots::ReleaseSoundBank, {ReadU32(word)});
  }
}

TEST_F(SoundBanksTest, FailedRecordAllocationLeavesBothBankWordsZero) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  // A stale value, so that the 0 expected below must be written by the failed start-up.
  WriteU32(kEffectsBankWord, 0x1234);
  DoubleReturning(slots::GameAlloc, 0);
  Call(slots::AudioInit);
  EXPECT_EQ(ReadU32(kEffectsBankWord), 0u);
  EXPECT_EQ(ReadU32(kMusicBankWord), 0u);
  EXPECT_EQ(Call(slots::PlaySoundEffect, {0, 5, kHandle, 0, 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, NegativeCountBuildsNoTable) {
  EffectsFiles({ConstantWave(100, 480)}, {5});
  // 28 bytes are seven 32-bit words: the engine, the two banks, the three file buffers and the cue
  // table.
  const uint32_t record = Call(slots::GameAlloc, {28}).u32();
  Call(slots::CreateAudioEngine, {record, kEffectsWaveBankName, kEffectsSoundBankName, kEffectsSettingsName,
                                  kEffectCueNames, 0xFFFFFFFF});
  EXPECT_EQ(View<SoundBankRecord>(base(), record).cue_indices, 0u);
  // Without a table even number 0, the lowest there is, has no cue.
  EXPECT_EQ(Call(slots::PlayBankCue, {record, 0}).u32(), 0u);
  Call(slots::ReleaseSoundBank, {record});

  // A count of 0 still asks the game pool for its table, of no bytes.
  const uint32_t second = Call(slots::GameAlloc, {28}).u32();
  std::vector<uint32_t> asked;
  // Installed after the second record is allocated, which needs the real pool. r3 carries the size
  // in and the address out, so it is noted before it is overwritten. The single entry expected in
  // the list also shows that the file buffers don't come from this pool.
  Double(slots::GameAlloc, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = 0;
  });
  Call(slots::CreateAudioEngine, {second, kEffectsWaveBankName, kEffectsSoundBankName, kEffectsSettingsName,
                                  kEffectCueNames, 0});
  EXPECT_EQ(asked, std::vector<uint32_t>{0});
  Call(slots::ReleaseSoundBank, {second});
}

// The table asks the game pool for one half-word per name and holds each
// name's cue, or no cue for a null name, a name the bank lacks or no bank.
TEST_F(SoundBanksTest, CueTableHoldsAHalfWordPerNameFromTheGamePool) {
  EffectsFiles({ConstantWave(100, 480)}, {5, 261});
  Call(slots::AudioInit);
  const uint32_t record = ReadU32(kEffectsBankWord);
  constexpr uint32_t kNames = 0x7FE00500, kTable = 0x7FE00600;
  WriteString(kNames + 0x40, "cue261");
  WriteString(kNames + 0x50, "cue5");
  WriteString(kNames + 0x60, "cue6");
  // The names are out of bank order, with a null and an unknown one between, so the table must
  // follow the order of the names: cue261 gives 1, null none, cue5 gives 0 and cue6 none.
  const uint32_t names[4] = {kNames + 0x40, 0, kNames + 0x50, kNames + 0x60};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kNames + 4 * i, names[i]);
  std::vector<uint32_t> asked;
  Double(slots::GameAlloc, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = kTable;
  });
  auto table = [&](uint32_t n) {
    std::vector<uint16_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(ReadU16(kTable + 2 * i));
    return v;
  };
  // Six half-words of filler cover more than the table needs, and the checks read one entry past
  // its end: with four names the fifth half-word must still be 0x5A5A.
  for (uint32_t i = 0; i < 6; ++i) WriteU16(kTable + 2 * i, 0x5A5A);
  EXPECT_EQ(Call(slots::BuildCueIndexTable, {record, kNames, 4}).u32(), kTable);
  // Four names at two bytes each make 8; the three names further down make 6.
  EXPECT_EQ(asked, std::vector<uint32_t>{8});
  EXPECT_EQ(table(5), (std::vector<uint16_t>{1, kNoCue, 0, kNoCue, 0x5A5A}));

  // Without a sound bank every entry is no cue.
  const uint32_t sound_bank = Bank(kEffectsBankWord).sound_bank;
  Bank(kEffectsBankWord).sound_bank = 0;
  asked.clear();
  for (uint32_t i = 0; i < 6; ++i) WriteU16(kTable + 2 * i, 0x5A5A);
  EXPECT_EQ(Call(slots::BuildCueIndexTable, {record, kNames, 3}).u32(), kTable);
  // Put back straight after the call, before any check, because the record still owns this sound
  // bank and a later release has to find it.
  Bank(kEffectsBankWord).sound_bank = sound_bank;
  EXPECT_EQ(asked, std::vector<uint32_t>{6});
  EXPECT_EQ(table(4), (std::vector<uint16_t>{kNoCue, kNoCue, kNoCue, 0x5A5A}));
}

// A whole file into a heap block, its address and size in their words; a
// file that is not there, or no block for it, leaves the block word as it
// was, the size word 0, and the file closed.
TEST_F(SoundBanksTest, LoadFileToHeapReadsTheWholeFileOrTellsWhyNot) {
  constexpr uint32_t kName = 0x7FE00500, kBufferWord = 0x7FE00580, kSizeWord = 0x7FE00584;
  Write("data.bin", {1, 2, 3, 4, 5});
  WriteString(kName, "data.bin");
  // The double passes the call on to the real function, so closes are counted while the file is
  // really closed.
  auto& closed = Double(slots::SystemHandleClose, [](PPCContext& c, uint8_t* b) { tb::SystemHandleClose(c, b); });
  EXPECT_EQ(Call(slots::LoadFileToHeap, {kName, kBufferWord, kSizeWord}).u32(), 0u);
  EXPECT_EQ(ReadU32(kSizeWord), 5u);
  const uint32_t block = ReadU32(kBufferWord);
  ASSERT_NE(block, 0u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadU8(block + i), i + 1) << i;
  EXPECT_EQ(closed.count(), 1u);
  // On success the block belongs to the caller. It is freed before the next double is installed,
  // so that this free isn't counted among those of the short read.
  Call(slots::SystemDefaultFree, {block, 0});

  // A short read gives the block back.
  auto& freed = Double(slots::SystemDefaultFree, [](PPCContext& c, uint8_t* b) { tb::SystemDefaultFree(c, b); });
  // Reports 4 bytes read through its fourth argument although the file holds 5. The load must take
  // that as a failure after one read, with no second try for the rest.
  auto& read = Double(slots::SystemFileRead, [](PPCContext& c, uint8_t* b) { tb::Store32(b, c.r6.u32, 4); });
  WriteU32(kBufferWord, 0x5A5A5A5A);
  EXPECT_EQ(Call(slots::LoadFileToHeap, {kName, kBufferWord, kSizeWord}).u32(), kStatusShortRead);
  EXPECT_EQ(read.count(), 1u);
  EXPECT_EQ(freed.count(), 1u);
  EXPECT_EQ(ReadU32(kBufferWord), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(kSizeWord), 0u);

  struct Case {
    const char* name;
    bool allocates;
    uint32_t status;
    // How many handles must be closed: none when the file never opened, one when it opened but no
    // block could be had for it.
    size_t closes;
  };
  const Case cases[] = {
      {"none.bin", true, kStatusCannotOpen, 0},
      {"data.bin", false, kStatusNoMemory, 1},
  };
  for (const Case& c : cases) {
    closed.calls.clear();
    // The refusing allocator stays in place once installed, so the case that uses it comes last.
    // Neither case gets as far as the read, which is still doubled.
    if (!c.allocates) DoubleReturning(slots::SystemDefaultAllocate, 0);
    WriteString(kName, c.name);
    WriteU32(kBufferWord, 0x5A5A5A5A);
    WriteU32(kSizeWord, 0x5A5A5A5A);
    EXPECT_EQ(Call(slots::LoadFileToHeap, {kName, kBufferWord, kSizeWord}).u32(), c.status) << c.name;
    EXPECT_EQ(ReadU32(kBufferWord), 0x5A5A5A5Au) << c.name;
    EXPECT_EQ(ReadU32(kSizeWord), 0u) << c.name;
    EXPECT_EQ(closed.count(), c.closes) << c.name;
  }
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
  // The six words add up to 0 when each is 0, the state in which the second release has nothing
  // left to give back.
  EXPECT_EQ(r.engine + r.wave_bank + r.sound_bank + r.settings_buffer + r.wave_bank_buffer + r.sound_bank_buffer, 0u);
  // The effects still play, so releasing the music record left the other bank alone.
  EXPECT_NE(Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1}).u32(), 0u);
}

TEST_F(SoundBanksTest, VolumeLevelsTakeTheirLow16BitsIntoTheCategory) {
  // 16384 is half of full scale, so full volume mixes to 0.5 and half volume to 0.25. The 4800
  // frames outlast the three short mixes below.
  EffectsFiles({ConstantWave(16384, 4800)}, {5});
  Call(slots::AudioInit);
  Call(slots::SetSoundEffectsVolume, {0x1FF00});  // as 0xFF00: full
  Call(slots::PlaySoundEffect, {0, 5, kHandle, ReadU32(kEffectsBankWord), 0, 1});
  // The update starts the prepared cue; until then there is nothing to hear. The later volume
  // changes reach the playing sound without another update.
  Call(slots::AudioFrameUpdate);
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.5f);
  Call(slots::SetSoundEffectsVolume, {0x7F80});  // half
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.25f);
  Call(slots::SetSoundEffectsVolume, {0});
  EXPECT_FLOAT_EQ(Mix(2)[0], 0.0f);
  // Each level goes to its own bank's own category, scaled by its own constant.
  auto& set = Double(slots::SetAudioCategoryVolume);
  // Only 0x7F80 of this may reach the category; the bit above the low sixteen is dropped.
  Call(slots::SetMusicVolume, {0x17F80});
  Call(slots::SetSoundEffectsVolume, {0x100});
  ASSERT_EQ(set.count(), 2u);
  EXPECT_EQ(set.calls[0].r[0], ReadU32(kMusicBankWord));
  EXPECT_EQ(set.calls[0].r[1], kMusicCategoryName);
  EXPECT_FLOAT_EQ(float(set.calls[0].f[0]), float(0x7F80 * double(ReadF32(kMusicVolumeScale))));
  EXPECT_EQ(set.calls[1].r[0], ReadU32(kEffectsBankWord));
  EXPECT_EQ(set.calls[1].r[1], kEffectsCategoryName);
  EXPECT_FLOAT_EQ(float(set.calls[1].f[0]), float(0x100 * double(ReadF32(kEffectsVolumeScale))));
  // If both words held the same record, the checks above could not tell which bank each level went
  // to.
  EXPECT_NE(ReadU32(kMusicBankWord), ReadU32(kEffectsBankWord));
}

}  // namespace

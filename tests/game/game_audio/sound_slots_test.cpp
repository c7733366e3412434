// Sound slots and the frame update: slots taken by played cues, prepared
// cues started, stopped ones freed with their owners' handle words, the
// listeners and the 3D mix of positional slots.
#include "game/game_audio/audio_bench.h"
#include "players/player_record.h"

namespace {

using namespace tb;
using tb::test::ConstantWave;

constexpr uint32_t kFakeCue = 0x7FE00800;

class SoundSlotsTest : public tb::test::AudioBench {
 protected:
  void Effects(uint32_t frames = 480, int16_t value = 8192) {
    EffectsFiles({ConstantWave(value, frames)}, {5});
    Call(slots::AudioInit);
  }
  uint32_t Play(uint32_t handle = kHandle) {
    return Call(slots::PlaySoundEffect, {0, 5, handle, ReadU32(kEffectsBankWord), 0x82001234, 77}).u32();
  }
  uint32_t CueState(uint32_t slot) {
    Call(Load32(base(), Load32(base(), Slot(slot).cue) + 4 * audio::slot::kCueGetState), {Slot(slot).cue, kHandle + 0x40});
    return ReadU32(kHandle + 0x40);
  }
  // Player i present with its view at `eye`, facing +z.
  void PutPlayer(uint32_t i, float x, float y, float z, bool hears = true) {
    const uint32_t record = 0x7FD00000 + 0x4000 * i;
    for (uint32_t k = 0; k < 8532; k += 4) WriteU32(record + k, 0);
    auto& p = View<PlayerRecord>(base(), record);
    p.view_eye[0] = x;
    p.view_eye[1] = y;
    p.view_eye[2] = z;
    p.view_direction[2] = 1.0f;
    p.view_up[1] = 1.0f;
    WriteU32(record + kPlayerListenerWord, hears ? 0 : 0xFFFFFFFF);
    WriteU32(kPlayerRecords + 4 * i, record);
  }
  uint32_t Listeners() { return ReadU32(kAudio3DState + kListenerCountOffset); }
  int32_t ListenerPlayer(uint32_t n) { return static_cast<int32_t>(ReadU32(kAudio3DState + kListenerPlayersOffset + 4 * n)); }
};

TEST_F(SoundSlotsTest, PlayedSoundTakesASlotWithItsHandleWordAndSource) {
  Effects();
  const uint32_t slot = Play();
  ASSERT_EQ(slot, kSoundSlotTable);
  EXPECT_EQ(ReadU32(kHandle), slot);
  EXPECT_EQ(Slot(slot).handle_word, kHandle);
  EXPECT_EQ(Slot(slot).source_file, 0x82001234u);
  EXPECT_EQ(Slot(slot).source_line, 77);
  EXPECT_EQ(Slot(slot).positional, 0);
  // Without a handle word the sound still plays in the next slot.
  EXPECT_EQ(Play(0), SlotAddress(1));
}

TEST_F(SoundSlotsTest, FrameUpdateStartsPreparedCuesAndFreesStoppedOnesOneUpdateLater) {
  Effects(480);
  const uint32_t slot = Play();
  EXPECT_EQ(Call(slots::GetSoundState, {slot}).u32(), 1u);  // prepared
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(CueState(slot), kCueStatePlaying);
  EXPECT_FLOAT_EQ(Mix(480)[0], 0.25f);
  Mix(8);
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(Slot(slot).cue, 0u);
  EXPECT_EQ(ReadU32(kHandle), 0u);
  EXPECT_EQ(Call(slots::GetSoundState, {0}).u32(), 0u);
}

TEST_F(SoundSlotsTest, StoppedSoundKeepsItsSlotUntilTheUpdateAndANewerHandleSurvives) {
  Effects(48000);
  const uint32_t first = Play();
  Call(slots::AudioFrameUpdate);
  Call(slots::StopSound, {first});
  EXPECT_EQ(Call(slots::GetSoundState, {first}).u32(), 2u);  // stopping
  EXPECT_NE(Slot(first).cue, 0u);
  const uint32_t second = Play();  // the owner's word now names the newer slot
  Mix(480);
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(Slot(first).cue, 0u);
  EXPECT_EQ(ReadU32(kHandle), second);
  Call(slots::StopSound, {0});
}

TEST_F(SoundSlotsTest, FullTableTakesTheLastSlotThenRefusesWithADiagnostic) {
  auto& print = Double(slots::CrtDebugPrint);
  for (uint32_t i = 0; i < 199; ++i) Slot(SlotAddress(i)).cue = kFakeCue;
  EXPECT_EQ(Call(slots::AllocSoundSlot, {kFakeCue, kHandle, 0, 1}).u32(), 0x830666E0u);
  WriteU32(kHandle + 4, 0x1111);
  EXPECT_EQ(Call(slots::AllocSoundSlot, {kFakeCue, kHandle + 4, 0, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(kHandle + 4), 0x1111u);
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.last().r[0], kSlotsFullText);
  for (uint32_t i = 0; i < 200; ++i) Slot(SlotAddress(i)).cue = 0;
}

TEST_F(SoundSlotsTest, PreparedCueThatFindsNoSlotIsDestroyed) {
  Effects();
  Double(slots::CrtDebugPrint);
  auto& destroyed = Double(slots::CueDestroy, [](PPCContext& c, uint8_t* b) { tb::CueDestroy(c, b); });
  for (uint32_t i = 0; i < 200; ++i) Slot(SlotAddress(i)).cue = kFakeCue;
  const size_t before = audio::PlayingVoices();
  EXPECT_EQ(Play(), 0u);
  EXPECT_EQ(ReadU32(kHandle), 0u);
  EXPECT_EQ(audio::PlayingVoices(), before);
  EXPECT_EQ(destroyed.count(), 1u);
  // A cue that finds a slot lives on in it.
  Slot(SlotAddress(3)).cue = 0;
  EXPECT_EQ(Play(), SlotAddress(3));
  EXPECT_EQ(destroyed.count(), 1u);
  for (uint32_t i = 0; i < 200; ++i)
    if (i != 3) Slot(SlotAddress(i)).cue = 0;
}

// A free slot that an earlier sound left at another place starts again at
// the default position words.
TEST_F(SoundSlotsTest, ANewSlotStartsAtTheDefaultPosition) {
  WriteF32(kSlotDefaultX, 1.5f);
  WriteF32(kSlotDefaultZ, -2.5f);
  SoundSlot& s = Slot(SlotAddress(0));
  s.position[0] = 7.0f;
  s.position[1] = 8.0f;
  s.position[2] = 9.0f;
  ASSERT_EQ(Call(slots::AllocSoundSlot, {kFakeCue, kHandle, 0, 1}).u32(), SlotAddress(0));
  EXPECT_EQ(s.position[0], 1.5f);
  EXPECT_EQ(s.position[1], 0.0f);  // the image's 0.0f
  EXPECT_EQ(s.position[2], -2.5f);
  s.cue = 0;
}

// A restart releases and frees the banks that were made, and passes over a
// missing one.
TEST_F(SoundSlotsTest, RestartReleasesOnlyTheBanksThatWereMade) {
  constexpr uint32_t kRecord = 0x7FE00400;
  auto& released = Double(slots::ReleaseSoundBank);
  auto& freed = Double(slots::GameFree);
  auto& init = Double(slots::AudioInit);
  for (uint32_t missing : {kMusicBankWord, kEffectsBankWord}) {
    const uint32_t made = missing == kMusicBankWord ? kEffectsBankWord : kMusicBankWord;
    released.calls.clear();
    freed.calls.clear();
    WriteU32(made, kRecord);
    WriteU32(missing, 0);
    Call(slots::AudioRestart);
    ASSERT_EQ(released.count(), 1u);
    EXPECT_EQ(released.last().r[0], kRecord);
    ASSERT_EQ(freed.count(), 1u);
    EXPECT_EQ(freed.last().r[0], kRecord);
    EXPECT_EQ(ReadU32(made), 0u);
  }
  EXPECT_EQ(init.count(), 2u);
}

TEST_F(SoundSlotsTest, ReleaseAllSoundsFreesEverySlotAndClearsHandlesThatPointBack) {
  Effects(48000);
  Play();
  Play(kHandle + 4);
  WriteU32(kHandle + 4, 0x2222);  // moved on to something else
  Call(slots::ReleaseAllSounds);
  EXPECT_EQ(Slot(SlotAddress(0)).cue, 0u);
  EXPECT_EQ(Slot(SlotAddress(1)).cue, 0u);
  EXPECT_EQ(ReadU32(kHandle), 0u);
  EXPECT_EQ(ReadU32(kHandle + 4), 0x2222u);
  Call(slots::ReleaseAllSounds);  // an empty table: nothing
}

TEST_F(SoundSlotsTest, ListenersFollowThePlayersThatHear) {
  Effects();
  player_count_ = 3;
  PutPlayer(0, 1, 2, 3);
  PutPlayer(1, 0, 0, 0, /*hears=*/false);
  PutPlayer(2, 7, 8, 9);
  // The last listener's word is reset with the others; the word after the
  // four is not theirs.
  WriteU32(kAudio3DState + kListenerPlayersOffset + 4 * 3, 5);
  WriteU32(kAudio3DState + kListenerPlayersOffset + 4 * kListenerCount, 0x5A5A5A5A);
  Call(slots::AudioFrameUpdate);
  ASSERT_EQ(Listeners(), 2u);
  EXPECT_EQ(ListenerPlayer(0), 0);
  EXPECT_EQ(ListenerPlayer(1), 2);
  EXPECT_EQ(ListenerPlayer(2), -1);
  EXPECT_EQ(ListenerPlayer(3), -1);
  EXPECT_EQ(ListenerPlayer(kListenerCount), 0x5A5A5A5A);
  const uint32_t second = kAudio3DState + kListenersOffset + kListenerSize;
  EXPECT_EQ(ReadF32(second + 24), 7.0f);
  EXPECT_EQ(ReadF32(second + 28), -8.0f);  // the second component is negated
  EXPECT_EQ(ReadF32(second + 16), -1.0f);  // so is the top vector's
  SetStage(game_main::kFrontEndStage);
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(Listeners(), 1u);
  EXPECT_EQ(ListenerPlayer(0), 0);
  EXPECT_EQ(ListenerPlayer(1), -1);
}

// Each listener is its player's view, every vector with its second
// component negated and no velocity; the front end has one fixed listener.
TEST_F(SoundSlotsTest, ListenerVectorsAreThePlayersViewWithTheSecondComponentNegated) {
  Effects();
  player_count_ = 2;
  PutPlayer(0, 0, 0, 0, /*hears=*/false);
  PutPlayer(1, 1.5f, 2.5f, 3.5f);
  auto& p = View<PlayerRecord>(base(), ReadU32(kPlayerRecords + 4));
  const float direction[3] = {0.25f, 0.5f, 0.75f}, up[3] = {-4.0f, 5.0f, -6.0f};
  for (int k = 0; k < 3; ++k) {
    p.view_direction[k] = direction[k];
    p.view_up[k] = up[k];
  }
  const uint32_t listener = kAudio3DState + kListenersOffset;
  auto vectors = [&] {
    std::vector<float> v;
    for (uint32_t k = 0; k < 48; k += 4) v.push_back(ReadF32(listener + k));
    return v;
  };
  for (uint32_t k = 36; k < 48; k += 4) WriteF32(listener + k, 9.0f);  // a stale velocity
  Call(slots::AudioFrameUpdate);
  ASSERT_EQ(Listeners(), 1u);
  EXPECT_EQ(ListenerPlayer(0), 1);
  EXPECT_EQ(vectors(), (std::vector<float>{0.25f, -0.5f, 0.75f, -4, -5, -6, 1.5f, -2.5f, 3.5f, 0, 0, 0}));

  for (uint32_t k = 0; k < 48; k += 4) WriteF32(listener + k, 9.0f);
  SetStage(game_main::kFrontEndStage);
  Call(slots::AudioFrameUpdate);
  ASSERT_EQ(Listeners(), 1u);
  EXPECT_EQ(vectors(), (std::vector<float>{1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SoundSlotsTest, NearestListenerIsTheNearestAndTheEarliestOnATie) {
  Effects();
  struct Case {
    const char* what;
    std::vector<float> x;  // listener positions along x; the emitter at 0
    float start;
    int32_t want;
  };
  const Case cases[] = {
      {"nearest", {5, 2, 3}, 1e30f, 1},
      {"tie keeps the earlier", {5, 2, -2}, 1e30f, 1},
      {"first is nearest", {1, 2, 3}, 1e30f, 0},
      {"first beyond the start, then a tie", {10, 2, 2}, 50, 1},
      {"none below the start", {10, 20}, 50, -1},
      {"no listener", {}, 1e30f, -1},
  };
  for (const Case& c : cases) {
    WriteF32(kConst6F34, c.start);
    WriteU32(kAudio3DState + kListenerCountOffset, static_cast<uint32_t>(c.x.size()));
    for (size_t i = 0; i < c.x.size(); ++i) {
      const uint32_t l = kAudio3DState + kListenersOffset + kListenerSize * static_cast<uint32_t>(i);
      WriteF32(l + 24, c.x[i]);
      WriteF32(l + 28, 0);
      WriteF32(l + 32, 0);
    }
    for (uint32_t k = 28; k < 40; k += 4) WriteF32(kAudio3DState + k, 0);
    EXPECT_EQ(Call(slots::NearestListener, {kAudio3DState}).s32(), c.want) << c.what;
  }
  SetStage(game_main::kFrontEndStage);
  EXPECT_EQ(Call(slots::NearestListener, {kAudio3DState}).s32(), 0);
}

TEST_F(SoundSlotsTest, OnlyPositionalSlotsWithAListenerGetThe3DMix) {
  Effects(48000);
  auto& calculate = Double(slots::Calculate3DAudio);
  Play();
  const uint32_t positional = Play(kHandle + 4);
  player_count_ = 1;
  PutPlayer(0, 0, 0, 0, /*hears=*/false);
  WriteF32(kPoint, 1);
  WriteF32(kPoint + 4, 2);
  WriteF32(kPoint + 8, 3);
  Call(slots::SetSoundPosition, {positional, kPoint});
  EXPECT_EQ(Slot(positional).positional, 1);
  EXPECT_EQ(Slot(positional).position[1], 2.0f);
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(calculate.count(), 0u);  // no listener
  PutPlayer(0, 0, 0, 0);
  Call(slots::AudioFrameUpdate);
  ASSERT_EQ(calculate.count(), 1u);
  EXPECT_EQ(calculate.last().r[1], kAudio3DState + kListenersOffset);
  EXPECT_EQ(ReadF32(kAudio3DState + kEmitterPositionOffset + 4), -2.0f);
}

// The whole road of a positional sound: played, placed to the player's
// right, positioned by the frame update and heard on the right.
TEST_F(SoundSlotsTest, PositionalSoundIsHeardOnTheListenersRight) {
  Effects(48000, 16384);
  player_count_ = 1;
  PutPlayer(0, 0, 0, 0);
  const uint32_t slot = Play();
  WriteF32(kPoint, -3250);  // half the reach, to the right (-x facing +z, up +y)
  WriteF32(kPoint + 4, 0);
  WriteF32(kPoint + 8, 0);
  Call(slots::SetSoundPosition, {slot, kPoint});
  Call(slots::AudioFrameUpdate);
  const auto out = Mix(4);
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[1], 0.5f * 0.5f * 0.5f * 2, 1e-4);  // half volume; front and back right fold together
}

TEST_F(SoundSlotsTest, ForwardedPositionReachesTheSlotsPositionWithBothArguments) {
  tb::test::CallRecorder& position = Double(slots::SetSoundPosition);
  Call(slots::SetSoundPositionForward, {0x1234, 0x5678});
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.last().r[0], 0x1234u);
  EXPECT_EQ(position.last().r[1], 0x5678u);
}

TEST_F(SoundSlotsTest, ThreeDStepsRefuseNullRecords) {
  EXPECT_EQ(Call(slots::Calculate3DAudio, {1, 0, kAudio3DState, 1}).u32(), kStatusNullPointer);
  EXPECT_EQ(Call(slots::Apply3DAudio, {0, kFakeCue}).u32(), kStatusNullPointer);
  EXPECT_EQ(Call(slots::Apply3DAudio, {kAudio3DState + kDspSettingsOffset, 0}).u32(), kStatusNullPointer);
  EXPECT_EQ(Call(slots::Init3DAudio, {0, kAudio3DState + k3DInstanceOffset}).u32(), kStatusNullPointer);
}

// Each distance curve the emitter leaves 0 gets the default, each set one is
// kept; an emitter of several channels needs its azimuths.
TEST_F(SoundSlotsTest, ThreeDCalculationFillsOnlyTheCurvesAnEmitterLeavesEmpty) {
  constexpr uint32_t kEmitter = 0x7FE10000, kVolume = 0x82001000, kLow = 0x82002000;
  auto& calculate = Double(slots::PositionalCalculate);
  const struct {
    uint32_t volume, low;
  } cases[] = {{0, 0}, {kVolume, 0}, {0, kLow}, {kVolume, kLow}};
  for (const auto& c : cases) {
    for (uint32_t k = 0; k < 96; k += 4) WriteU32(kEmitter + k, 0xA5A50000 + k);
    auto& e = View<AudioEmitter>(base(), kEmitter);
    e.channel_count = 1;
    e.azimuths = 0;
    e.volume_curve = c.volume;
    e.low_frequency_curve = c.low;
    ASSERT_EQ(Call(slots::Calculate3DAudio, {1, 2, kEmitter, 3}).u32(), 0u);
    EXPECT_EQ(e.volume_curve, c.volume != 0 ? c.volume : kDefaultDistanceCurve) << c.volume << " " << c.low;
    EXPECT_EQ(e.low_frequency_curve, c.low != 0 ? c.low : kDefaultDistanceCurve) << c.volume << " " << c.low;
    EXPECT_EQ(ReadU32(kEmitter + 80), 0xA5A50000u + 80);
    ASSERT_EQ(calculate.count(), 1u);
    EXPECT_EQ(std::vector<uint64_t>(calculate.last().r, calculate.last().r + 5),
              (std::vector<uint64_t>{1, 2, kEmitter, k3DCalculateFlags, 3}));
    calculate.calls.clear();
  }
  View<AudioEmitter>(base(), kEmitter).channel_count = 2;
  EXPECT_EQ(Call(slots::Calculate3DAudio, {1, 2, kEmitter, 3}).u32(), kStatusUnsupportedChannels);
  EXPECT_EQ(calculate.count(), 0u);
}

}  // namespace

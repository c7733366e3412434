// The music state machine, the music slots and the stage's tracks.
#include "game/game_audio/audio_bench.h"
#include "game_hooks/game_hooks.h"
#include "players/player_options.h"

namespace {

using namespace tb;
using tb::test::ConstantWave;

class MusicTest : public tb::test::AudioBench {
 protected:
  void Table(const std::vector<std::array<uint16_t, 4>>& records) {
    uint32_t at = kStageMusicTable;
    for (const auto& r : records) {
      for (uint32_t i = 0; i < 4; ++i) WriteU16(at + 2 * i, r[i]);
      at += 8;
    }
    WriteU16(at, 0);
  }
  void RandomList(const std::vector<uint16_t>& list) {
    for (size_t i = 0; i < list.size(); ++i) WriteU16(kRandomMusicList + 2 * static_cast<uint32_t>(i), list[i]);
    WriteU16(kRandomMusicList + 2 * static_cast<uint32_t>(list.size()), 0);
  }
  int32_t Number(uint32_t n) { return static_cast<int32_t>(ReadU32(kMusicSlotNumbers + 4 * n)); }
};

// What each transition does to the slots, recorded from the two slot calls.
TEST_F(MusicTest, TransitionsStartAndStopTheSlotsOfTheirTable) {
  Table({{7, 11, 12, 13}});
  WriteU32(kStageMusicKey, 7);
  std::vector<std::string> log;
  Double(slots::PlayMusicCue, [&](PPCContext& c, uint8_t*) {
    log.push_back("play" + std::to_string(c.r3.u32) + ":" + std::to_string(c.r4.s32));
  });
  Double(slots::StopMusicSlot, [&](PPCContext& c, uint8_t*) { log.push_back("stop" + std::to_string(c.r3.u32)); });
  auto& print = Double(slots::CrtDebugPrint);
  struct Case {
    uint32_t from, to;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0, 0, {"stop0", "stop1", "stop2"}},
      {0, 1, {"play0:11"}},
      {0, 4, {"play0:11", "play2:12"}},
      {1, 2, {"play1:13"}},
      {2, 5, {"play1:13"}},
      {3, 3, {"play1:24"}},
      {6, 6, {"play1:58"}},
      {1, 1, {}},
      {4, 4, {}},
      {4, 2, {}},   // undefined: the slots stay
      {6, 3, {}},   // undefined
      {0, 7, {}},   // no such state
      {7, 1, {}},   // from no such state
  };
  for (const Case& c : cases) {
    log.clear();
    WriteU32(kMusicState, c.from);
    for (uint32_t n = 0; n < 3; ++n) WriteU32(kMusicSlotWords + 4 * n, 9);
    Call(slots::SetMusicState, {c.to});
    EXPECT_EQ(log, c.want) << c.from << " to " << c.to;
    EXPECT_EQ(Call(slots::GetMusicState).u32(), c.to);
    if (!c.want.empty() && c.want[0].rfind("play", 0) == 0) {
      EXPECT_EQ(ReadU32(kMusicSlotWords + 4 * (c.want[0][4] - '0')), 0u) << c.from << " to " << c.to;
    }
  }
  EXPECT_EQ(print.count(), 4u);
  EXPECT_EQ(print.last().r[0], kMusicStateText);
}

TEST_F(MusicTest, StageStartChoosesStateFourWithASecondTrackElseOne) {
  Table({{7, 11, 12, 13}, {8, 21, 0xFFFF, 23}, {9, 31, 0, 33}});
  auto& play = Double(slots::PlayMusicCue);
  // Every music slot is stopped first, and nothing past the three.
  for (uint32_t n = 0; n < 4; ++n) WriteU32(kMusicSlotNumbers + 4 * n, 5 + n);
  Call(slots::ResetStageMusic, {7});
  EXPECT_EQ(ReadU32(kMusicState), 4u);
  EXPECT_EQ(play.count(), 2u);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Number(n), -1) << n;
  EXPECT_EQ(Number(3), 8);
  Call(slots::ResetStageMusic, {8});
  EXPECT_EQ(ReadU32(kMusicState), 1u);
  EXPECT_EQ(ReadU32(kStageMusicKey), 8u);
  EXPECT_EQ(play.count(), 3u);
  EXPECT_EQ(play.last().r[1], 21u);
  // Track 0 is a second track.
  Call(slots::ResetStageMusic, {9});
  EXPECT_EQ(ReadU32(kMusicState), 4u);
  EXPECT_EQ(play.count(), 5u);
  EXPECT_EQ(play.last().r[0], 2u);
  EXPECT_EQ(play.last().r[1], 0u);
}

TEST_F(MusicTest, TrackLookupsSignExtendAndStopAtTheFirstZeroKey) {
  Table({{0xFFFE, 11, 0xFFFF, 13}, {9, 0xFFFF, 5, 6}});
  EXPECT_EQ(Call(slots::StageMusicTrackB, {0xFFFFFFFE}).s32(), -1);  // key -2, track 0xFFFF
  EXPECT_EQ(Call(slots::StageMusicTrackC, {0xFFFFFFFE}).s32(), 13);
  EXPECT_EQ(Call(slots::StageMusicTrackB, {9}).s32(), 5);
  EXPECT_EQ(Call(slots::StageMusicTrackB, {4}).s32(), -1);
  Table({});
  EXPECT_EQ(Call(slots::StageMusicTrackC, {9}).s32(), -1);
}

TEST_F(MusicTest, StageWithoutItsOwnTrackDrawsFromTheRandomList) {
  Table({{9, 0xFFFF, 5, 6}, {3, 40, 0xFFFF, 0xFFFF}});
  RandomList({30, 31, 32, 33, 34});
  EXPECT_EQ(Call(slots::PickStageMusicTrack, {3}).s32(), 40);
  std::vector<uint32_t> draws = {7, 12};
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = draws.front();
    draws.erase(draws.begin());
  });
  EXPECT_EQ(Call(slots::PickStageMusicTrack, {9}).s32(), 30);  // ((7 & 1) + 24) mod 5 = 0
  // The lobby's match music wins while it is inside the list, at both ends,
  // and is told with its entry.
  struct Choice {
    int32_t entry, track;
    const char* told;
  } choices[] = {{0, 30, "TBMUSIC match music 30 (entry 0 of 5)"},
                 {3, 33, "TBMUSIC match music 33 (entry 3 of 5)"},
                 {4, 34, "TBMUSIC match music 34 (entry 4 of 5)"}};
  for (const Choice& c : choices) {
    SetMatchMusicChoice(c.entry);
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::PickStageMusicTrack, {4}).s32(), c.track);
    EXPECT_TRUE(log.Contains(c.told)) << c.told;
  }
  SetMatchMusicChoice(5);
  draws = {0, 1};
  EXPECT_EQ(Call(slots::PickStageMusicTrack, {4}).s32(), 32);
  SetMatchMusicChoice(-1);
  RandomList({});
  EXPECT_EQ(Call(slots::PickStageMusicTrack, {4}).s32(), -1);
}

TEST_F(MusicTest, MusicSlotPlaysItsCueStopsTheOneBeforeAndAMissingTrackStartsNothing) {
  MusicFiles({ConstantWave(100, 48000)}, {11, 12});
  Call(slots::AudioInit);
  Call(slots::PlayMusicCue, {0, 11});
  const uint32_t first = ReadU32(kMusicSlotSounds);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Number(0), 11);
  Call(slots::AudioFrameUpdate);
  Call(slots::PlayMusicCue, {0, 12});
  EXPECT_EQ(Call(slots::GetSoundState, {first}).u32(), 2u);  // stopping
  const uint32_t second = ReadU32(kMusicSlotSounds);
  EXPECT_NE(second, first);
  EXPECT_EQ(Number(0), 12);
  Call(slots::PlayMusicCue, {2, 0xFFFFFFFF});
  EXPECT_EQ(ReadU32(kMusicSlotSounds + 8), 0u);
  EXPECT_EQ(Number(2), -1);
  Call(slots::StopMusicSlot, {0});
  EXPECT_EQ(Number(0), -1);
  EXPECT_EQ(Call(slots::GetSoundState, {second}).u32(), 0u);  // prepared: stopped at once
  Call(slots::AudioFrameUpdate);
  EXPECT_EQ(ReadU32(kMusicSlotSounds), 0u);
}

// Each of the three music slots stops its own sound, the last one's included,
// when it is stopped and when it plays its next cue.
TEST_F(MusicTest, EachSlotStopsItsOwnSound) {
  MusicFiles({ConstantWave(100, 48000)}, {11, 12});
  Call(slots::AudioInit);
  Call(slots::PlayMusicCue, {1, 11});
  Call(slots::PlayMusicCue, {2, 12});
  const uint32_t one = ReadU32(kMusicSlotSounds + 4), two = ReadU32(kMusicSlotSounds + 8);
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  Call(slots::AudioFrameUpdate);
  const uint32_t playing = Call(slots::GetSoundState, {one}).u32();
  ASSERT_NE(playing, 2u);
  Call(slots::StopMusicSlot, {2});
  EXPECT_EQ(Call(slots::GetSoundState, {two}).u32(), 2u);  // stopping
  EXPECT_EQ(Call(slots::GetSoundState, {one}).u32(), playing);
  Call(slots::PlayMusicCue, {1, 12});
  EXPECT_EQ(Call(slots::GetSoundState, {one}).u32(), 2u);
  EXPECT_NE(ReadU32(kMusicSlotSounds + 4), one);
}

// A track whose number has no cue in the bank takes no sound slot, so the
// slot's stop later touches no other sound.
TEST_F(MusicTest, ATrackWithoutACueTakesNoSoundSlot) {
  MusicFiles({ConstantWave(100, 48000)}, {11});
  Call(slots::AudioInit);
  Double(slots::CrtDebugPrint);
  Call(slots::PlayMusicCue, {1, 13});
  EXPECT_EQ(Number(1), 13);
  EXPECT_EQ(ReadU32(kMusicSlotSounds + 4), 0u);
  EXPECT_EQ(Slot(SlotAddress(0)).handle_word, 0u);
  auto& stop = Double(slots::StopSound);
  Call(slots::StopMusicSlot, {1});
  EXPECT_EQ(stop.count(), 0u);
}

// A music cue that finds no free sound slot is destroyed at once; one that
// finds a slot plays on in it.
TEST_F(MusicTest, AMusicCueWithoutAFreeSlotIsDestroyed) {
  MusicFiles({ConstantWave(100, 48000)}, {11});
  Call(slots::AudioInit);
  Double(slots::CrtDebugPrint);
  auto& destroyed = Double(slots::CueDestroy, [](PPCContext& c, uint8_t* b) { tb::CueDestroy(c, b); });
  constexpr uint32_t kTaken = 0x7FE00800;
  for (uint32_t i = 0; i < 200; ++i) Slot(SlotAddress(i)).cue = kTaken;
  Call(slots::PlayMusicCue, {0, 11});
  EXPECT_EQ(ReadU32(kMusicSlotSounds), 0u);
  EXPECT_EQ(destroyed.count(), 1u);
  Slot(SlotAddress(5)).cue = 0;
  Call(slots::PlayMusicCue, {0, 11});
  EXPECT_EQ(ReadU32(kMusicSlotSounds), SlotAddress(5));
  EXPECT_EQ(destroyed.count(), 1u);
  for (uint32_t i = 0; i < 200; ++i)
    if (i != 5) Slot(SlotAddress(i)).cue = 0;
}

TEST_F(MusicTest, StopOnANumberOfMinusOneStillStopsASetHandleButPlayDoesNot) {
  auto& stop = Double(slots::StopSound);
  Double(slots::PlayBankCue);
  WriteU32(kMusicSlotSounds + 4, 0x830640E0);
  Call(slots::StopMusicSlot, {1});
  EXPECT_EQ(stop.count(), 1u);
  Call(slots::PlayMusicCue, {1, 3});
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(Number(1), 3);
  // Track 0 is a track: stopping or replacing it stops the sound and clears the number.
  WriteU32(kMusicSlotNumbers + 4, 0);
  Call(slots::PlayMusicCue, {1, 3});
  EXPECT_EQ(stop.count(), 2u);
  WriteU32(kMusicSlotNumbers + 4, 0);
  WriteU32(kMusicSlotSounds + 4, 0);
  Call(slots::StopMusicSlot, {1});
  EXPECT_EQ(Number(1), -1);
}

// The music's level is the primary profile's second volume, built with the
// players' options above the audio; the first volume is the effects'.
TEST_F(MusicTest, OptionLevelIsThePrimaryProfilesSecondVolume) {
  Double(slots::GetPrimaryVolumeA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1100; });
  Double(slots::GetPrimaryVolumeB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xAB00; });
  EXPECT_EQ(Call(slots::MusicOptionLevel).u32(), 0xAB00u);
}

}  // namespace

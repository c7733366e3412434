// The X-track slots' timers and pauses, and the music repairs of the frame
// tick, against doubles of the game's music routines.
#include <algorithm>

#include "audio_engine/engine.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "game_hooks/game_hooks.h"
#include "players/player_record.h"
#include "stage_words/stage_words.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class Music : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40100000;
  static constexpr uint32_t kSound0 = 0x40200000, kSound1 = 0x40200100, kSound2 = 0x40200200;
  static constexpr uint32_t kCue = 0x40300000, kTable = 0x40300100;

  void SetUp() override {
    GuestBench::SetUp();
    ResetMusicForTesting();
    InstallFunctionTable();
    SetMusicClockForTesting([this] { return now_ns_; });
    WriteU32(game_main::kCurrentStage, 20);
    WriteU32(game_main::kNextStage, 0xFFFFFFFF);
    WriteU32(kPlayerRecords, kPlayer);
    WriteU32(kCue, kTable);
    WriteU32(kTable + 48, rex::GuestRoutineAddress(slots::CueSetVariable));  // the engine's routine stands in
    Sound(0, kSound0, kCue);
    set_state_ = &Double(slots::SetMusicState, [](PPCContext& c, uint8_t* b) { Store32(b, kMusicState, c.r3.u32); });
    stops_ = &Double(slots::StopMusicSlot, [this](PPCContext& c, uint8_t* b) {
      stopped_.push_back(c.r3.s32);
      Store32(b, kMusicSlotSounds + 4 * c.r3.u32, 0);
    });
    plays_ = &Double(slots::PlayMusicCue, [this](PPCContext& c, uint8_t* b) {
      played_.emplace_back(c.r3.s32, c.r4.s32);
      if (play_gives_sound_) Store32(b, kMusicSlotSounds + 4 * c.r3.u32, kSound2);
    });
    pauses_ = &Double(slots::CueSetVariable, [this](PPCContext& c, uint8_t*) {
      pause_calls_.emplace_back(c.r3.u32, c.r4.u32);
      c.r3.s64 = pause_result_;
    });
    DoubleReturning(slots::PickStageMusicTrack, 11);
    DoubleReturning(slots::StageMusicTrackC, 12);
  }
  void TearDown() override {
    ResetMusicForTesting();
    GuestBench::TearDown();
  }
  void Sound(uint32_t slot, uint32_t sound, uint32_t cue) {
    WriteU32(kMusicSlotSounds + 4 * slot, sound);
    if (sound != 0) WriteU32(sound, cue);
  }
  void State(int32_t s) { WriteU32(kMusicState, static_cast<uint32_t>(s)); }
  void WatchOverUnpausableMusic(uint32_t method, int32_t state) {
    Sound(0, kSound0, kCue);
    State(state);
    WriteU32(kTable + 48, method);
    Frame();
    WriteU32(kPauseWord, 1);
    WriteU32(kPlayer + 744, 1);
    LogCapture log;
    Frame();
    ASSERT_FALSE(stopped_.empty());
    EXPECT_EQ(stopped_.front(), 0);
    EXPECT_TRUE(pause_calls_.empty());
    // Only a table word that names no function is warned about.
    EXPECT_EQ(log.Contains("has no pause routine"), method != 0);
    WriteU32(kPlayer + 744, 0);
    Frame();
    EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{0, 11}));
    EXPECT_TRUE(log.Contains("TBWATCHMUSIC restored primary level cue"));
  }
  int32_t State() { return static_cast<int32_t>(ReadU32(kMusicState)); }
  // An X-track started in state 4 plays in slot 1, its cue with a pause method.
  void XtrackInSlotOne() {
    State(4);
    Frame();
    XtrackSlots()[0] = {1, 0, 60};
    Frame();
    Sound(1, kSound1, kCue + 0x40);
    WriteU32(kCue + 0x40, kTable);
  }
  // A watch over an X-track whose cue cannot pause, closed after the X-track
  // ended: slot 1 gets the stage's second track, `track`.
  void StoppedWatchOverAnXtrack(int32_t track);
  // One frame of `seconds`: the timers, then the repairs.
  void Frame(double seconds = 0.1) {
    now_ns_ += static_cast<uint64_t>(seconds * 1e9);
    XtrackTimersTick(ctx(), base());
    MusicRepairsTick(ctx(), base());
  }
  void Frames(double seconds, double step = 0.1) {
    for (double t = 0; t < seconds - 1e-9; t += step) Frame(step);
  }

  uint64_t now_ns_ = 1'000'000'000;
  int64_t pause_result_ = 0;
  bool play_gives_sound_ = true;
  std::vector<int32_t> stopped_;
  std::vector<std::pair<int32_t, int32_t>> played_;
  std::vector<std::pair<uint32_t, uint32_t>> pause_calls_;
  CallRecorder* set_state_ = nullptr;
  CallRecorder* stops_ = nullptr;
  CallRecorder* plays_ = nullptr;
  CallRecorder* pauses_ = nullptr;
};

TEST_F(Music, SlotTwoPausesTheStageMusicUntilItsMinimumRunsOut) {
  State(4);
  Frame();
  XtrackSlots()[2] = {1, 20, 90};  // what F4 2, 20, 90 leaves
  Sound(1, kSound1, kCue + 0x40);  // the line tells slot 1's cue
  LogCapture log;
  Frame();
  EXPECT_EQ(State(), 5);
  ASSERT_EQ(pause_calls_.size(), 1u);
  EXPECT_EQ(pause_calls_[0], (std::pair<uint32_t, uint32_t>{kCue, 1}));
  EXPECT_TRUE(log.Contains("TBXTRACK paused primary cue=40300000"));
  EXPECT_TRUE(log.Contains("TBXTRACK state 4 -> 5 (native cue slot1=40300040)"));
  Frames(10);
  XtrackSlots()[2].active = 0;  // F5 2 ten seconds in: the minimum holds it
  Frames(9.5);
  EXPECT_EQ(State(), 5);
  Frames(1);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(stopped_, (std::vector<int32_t>{1}));
  ASSERT_EQ(pause_calls_.size(), 2u);
  EXPECT_EQ(pause_calls_[1], (std::pair<uint32_t, uint32_t>{kCue, 0}));
  EXPECT_TRUE(log.Contains("TBXTRACK resumed primary cue=40300000"));
  EXPECT_TRUE(log.Contains("TBXTRACK state 5 -> 4"));
}

TEST_F(Music, TimeCountsAtMostAQuarterSecondAFrameAndNotWhilePaused) {
  State(1);
  Frame();
  XtrackSlots()[0] = {1, 0, 1};
  XtrackSlots()[3] = {0, 0, 5};  // stopped: its total stands
  Frame(5.0);  // counts as 0.25
  EXPECT_DOUBLE_EQ(XtrackSlots()[0].total, 0.75);
  EXPECT_EQ(State(), 2) << "under a second to go still pauses the music";
  WriteU32(kPauseWord, 1);
  Frame(0.2);
  EXPECT_DOUBLE_EQ(XtrackSlots()[0].total, 0.75);
  WriteU32(kPauseWord, 0);
  Frames(0.75, 0.25);
  EXPECT_EQ(XtrackSlots()[0].active, 0) << "the total ran out";
  EXPECT_EQ(State(), 1);
  EXPECT_DOUBLE_EQ(XtrackSlots()[3].total, 5.0);
}

TEST_F(Music, TotalZeroNeverPausesAndAFailedPauseStopsAndRestarts) {
  State(4);
  Frame();
  XtrackSlots()[1] = {1, 30, 0};
  Frame();
  EXPECT_EQ(State(), 4);
  EXPECT_TRUE(pause_calls_.empty());
  EXPECT_EQ(XtrackSlots()[1].active, 1) << "no total to run out";
  XtrackSlots()[1] = {1, 0, 5};
  pause_result_ = -1;
  LogCapture log;
  Frame();
  EXPECT_EQ(State(), 5);
  EXPECT_EQ(stopped_, (std::vector<int32_t>{0}));
  EXPECT_TRUE(log.Contains("TBXTRACK could not pause primary cue; using restart fallback"));
  XtrackSlots()[1] = {};
  Frame();
  EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{0, 11})) << "the stage's track again";
  EXPECT_TRUE(log.Contains("TBXTRACK could not resume primary cue; used restart fallback"));
}

// The stage's track, picked for its key, plays in slot 0; track 0 is a track
// like the others, a negative one names none.
TEST_F(Music, TheStageTrackRestartsInSlotZero) {
  WriteU32(kStageMusicKey, 7);
  using Plays = std::vector<std::pair<int32_t, int32_t>>;
  for (int32_t track : {11, 0, -1}) {
    SCOPED_TRACE(track);
    auto& pick = DoubleReturning(slots::PickStageMusicTrack, static_cast<uint64_t>(static_cast<int64_t>(track)));
    played_.clear();
    RestartStageMusic(ctx(), base());
    ASSERT_EQ(pick.count(), 1u);
    EXPECT_EQ(pick.last().r[0], 7u);
    EXPECT_EQ(played_, track >= 0 ? Plays({{0, track}}) : Plays{});
  }
}

TEST_F(Music, TheGameMovingTheStateItselfDropsTheSlots) {
  State(4);
  Frame();
  XtrackSlots()[3] = {1, 0, 50};
  Frame();
  ASSERT_EQ(State(), 5);
  State(4);  // the game resumed on its own
  LogCapture log;
  Frame();
  EXPECT_FALSE(XtrackBusy());
  EXPECT_TRUE(log.Contains("TBXTRACK cleared stale slots at native state 4"));
  EXPECT_EQ(set_state_->count(), 1u) << "nothing is paused again";
}

TEST_F(Music, WithNoActivePlayerTheSlotsAreDropped) {
  State(4);
  Frame();
  XtrackSlots()[3] = {1, 0, 50};
  Frame();
  ASSERT_TRUE(XtrackBusy());
  WriteU32(kPlayerRecords, 0);
  Frame();
  EXPECT_FALSE(XtrackBusy());
  EXPECT_EQ(State(), 5) << "nothing moves the music while nobody plays";
  EXPECT_TRUE(played_.empty());
  // Back with a player: the pause went with the slots, so the stage's track
  // starts again rather than the paused cue going on.
  WriteU32(kPlayerRecords, kPlayer);
  Frame();
  EXPECT_EQ(State(), 4);
  ASSERT_FALSE(played_.empty());
  EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{0, 11}));
  EXPECT_EQ(pause_calls_.size(), 1u) << "the pause only, no resume";
}

TEST_F(Music, AStateTheGameSetWhileNobodyPlaysIsTheOneANewSlotFollows) {
  State(4);
  Frame();
  XtrackSlots()[3] = {1, 0, 50};
  Frame();
  ASSERT_EQ(State(), 5);
  WriteU32(kPlayerRecords, 0);
  State(4);  // the game resumed on its own meanwhile
  Frame();
  WriteU32(kPlayerRecords, kPlayer);
  XtrackSlots()[0] = {1, 0, 50};
  Frame();
  EXPECT_EQ(State(), 5) << "the new slot pauses the music again";
  EXPECT_TRUE(XtrackBusy());
}

TEST_F(Music, MissionSelectPlaysOnTheThirdFrontEndFrame) {
  Frame();  // in a mission
  LogCapture log;
  WriteU32(game_main::kNextStage, 90);
  Frame();
  EXPECT_TRUE(log.Contains("TBMISSINGMUSIC armed Mission Select cue at stage transition current=20 pending=90"));
  WriteU32(game_main::kCurrentStage, 90);
  WriteU32(kPlayerRecords, 0);
  Frame();
  Frame();
  EXPECT_TRUE(played_.empty());
  Frame();
  EXPECT_EQ(played_, (std::vector<std::pair<int32_t, int32_t>>{{0, 23}}));
  EXPECT_EQ(stopped_, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(log.Contains("TBMISSINGMUSIC started native XACT Mission Select cue"));
  Frame();
  EXPECT_EQ(played_.size(), 1u);
  // A second mission, left with the watch open: the watch closes with the
  // players gone, and the count starts afresh.
  auto mission_selects = [&] { return std::count(played_.begin(), played_.end(), std::pair<int32_t, int32_t>{0, 23}); };
  WriteU32(game_main::kCurrentStage, 20);
  WriteU32(game_main::kNextStage, 0xFFFFFFFF);
  WriteU32(kPlayerRecords, kPlayer);
  Frame();
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  Frame();
  ASSERT_EQ(played_.back(), (std::pair<int32_t, int32_t>{1, 24})) << "the watch plays";
  WriteU32(game_main::kNextStage, 90);
  Frame();
  WriteU32(game_main::kCurrentStage, 90);
  WriteU32(kPlayerRecords, 0);
  stopped_.clear();
  Frame();
  EXPECT_EQ(stopped_, (std::vector<int32_t>{1})) << "the watch's slot";
  Frame();
  EXPECT_EQ(mission_selects(), 1);
  Frame();
  EXPECT_EQ(mission_selects(), 2) << "on the third front-end frame again";
}

// A Mission Select cue that gives no sound is told, with the stages it was
// for, and not taken for playing.
TEST_F(Music, AMissionSelectCueThatGivesNoSoundIsTold) {
  play_gives_sound_ = false;
  Frame();  // in a mission
  WriteU32(game_main::kNextStage, 90);
  Frame();
  WriteU32(game_main::kCurrentStage, 90);
  WriteU32(game_main::kNextStage, 91);
  WriteU32(kPlayerRecords, 0);
  LogCapture log;
  Frames(0.3);
  EXPECT_EQ(played_, (std::vector<std::pair<int32_t, int32_t>>{{0, 23}}));
  EXPECT_TRUE(log.Contains("TBMISSINGMUSIC could not play native Mission Select current=90 pending=91"));
  EXPECT_FALSE(log.Contains("started native XACT Mission Select"));
}

// A watch whose player is still named in the front end: the Mission Select
// stopped its slot, so its close stops none, even when that cue gave no sound.
TEST_F(Music, AWatchKeptOpenIntoTheFrontEndIsGoneWithTheSlotsTheMissionSelectStopped) {
  Frame();  // in a mission
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  Frame();
  ASSERT_EQ(played_.back(), (std::pair<int32_t, int32_t>{1, 24})) << "the watch plays";
  WriteU32(game_main::kNextStage, 90);
  Frame();
  WriteU32(game_main::kCurrentStage, 90);
  WriteU32(kPlayerRecords, 0);
  WriteU32(kCurrentPlayerWord, kPlayer);
  play_gives_sound_ = false;
  Frames(0.3);
  EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{0, 23}));
  stopped_.clear();
  WriteU32(kPlayer + 744, 0);
  Frame();
  EXPECT_TRUE(stopped_.empty());
}

// Back in a mission before the Mission Select played: a watch opened there
// still stops its own slot at its close.
TEST_F(Music, AWatchInAMissionReenteredBeforeTheMissionSelectStopsItsSlot) {
  Frame();  // in a mission
  WriteU32(game_main::kNextStage, 90);
  Frame();
  WriteU32(game_main::kCurrentStage, 90);
  WriteU32(kPlayerRecords, 0);
  Frame();  // one front-end frame
  WriteU32(game_main::kCurrentStage, 20);
  WriteU32(game_main::kNextStage, 0xFFFFFFFF);
  WriteU32(kPlayerRecords, kPlayer);
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  Frame();
  ASSERT_EQ(played_.back(), (std::pair<int32_t, int32_t>{1, 24})) << "the watch plays";
  Frame();
  stopped_.clear();
  WriteU32(kPlayer + 744, 0);
  Frame();
  EXPECT_EQ(stopped_, (std::vector<int32_t>{1}));
}

TEST_F(Music, WatchDuringAnXtrackPausesSlotOneAndResumesIt) {
  XtrackInSlotOne();
  pause_calls_.clear();
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  LogCapture log;
  Frame();
  EXPECT_EQ(pause_calls_, (std::vector<std::pair<uint32_t, uint32_t>>{{kCue + 0x40, 1}}));
  EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{0, 24})) << "the watch in slot 0";
  EXPECT_TRUE(log.Contains("TBWATCHMUSIC paused slot 1 cue=40300040; watch in slot 0"));
  stopped_.clear();
  WriteU32(kPlayer + 744, 0);
  Frame();
  EXPECT_EQ(pause_calls_.back(), (std::pair<uint32_t, uint32_t>{kCue + 0x40, 0}));
  EXPECT_TRUE(log.Contains("TBWATCHMUSIC resumed slot 1 cue=40300040"));
  EXPECT_EQ(stopped_, (std::vector<int32_t>{0})) << "the watch's slot, and only it";
}

// A watch cue that does not play is told and left alone: the close stops no
// slot for it and still resumes the paused X-track.
TEST_F(Music, AWatchCueThatDoesNotPlayIsNotStoppedAtTheClose) {
  XtrackInSlotOne();
  Sound(0, 0, 0);
  play_gives_sound_ = false;
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Contains("TBWATCHMUSIC could not play native watch cue"));
  EXPECT_FALSE(log.Contains("watch in slot"));
  const size_t stops = stopped_.size();
  WriteU32(kPlayer + 744, 0);
  Frame();
  EXPECT_EQ(stopped_.size(), stops);
  EXPECT_TRUE(log.Contains("TBWATCHMUSIC resumed slot 1 cue=40300040"));
}

// No pause method, or a table word that names no function (a cue whose
// sound has ended): the music is stopped and the stage track restarted.
// Each state of the plain mission music restarts the stage's own track.
TEST_F(Music, AWatchOverMusicThatCannotPauseStopsItAndRestartsTheStageTrack) {
  for (int32_t state : {1, 4, 6}) {
    SCOPED_TRACE(state);
    WatchOverUnpausableMusic(0, state);
  }
}
TEST_F(Music, AWatchOverACueWhoseTableNamesNoFunctionStopsItAndRestartsTheStageTrack) {
  WatchOverUnpausableMusic(0x1B, 1);
}

// Without an X-track, in any state but the two paused ones, the watch
// pauses slot 0's music, plays in slot 1 and resumes slot 0 on closing.
TEST_F(Music, AWatchOverThePlainMusicPausesSlotZeroInEachOfItsStates) {
  for (int32_t state : {1, 3, 4, 6}) {
    SCOPED_TRACE(state);
    State(state);
    Frame();
    WriteU32(kPauseWord, 1);
    WriteU32(kPlayer + 744, 1);
    Frame();
    ASSERT_FALSE(pause_calls_.empty());
    EXPECT_EQ(pause_calls_.back(), (std::pair<uint32_t, uint32_t>{kCue, 1}));
    EXPECT_EQ(played_.back(), (std::pair<int32_t, int32_t>{1, 24}));
    const size_t plays = played_.size(), pauses = pause_calls_.size();
    Frame();
    EXPECT_EQ(played_.size(), plays) << "a watch left open plays once";
    EXPECT_EQ(pause_calls_.size(), pauses);
    stopped_.clear();
    WriteU32(kPlayer + 744, 0);
    Frame();
    EXPECT_EQ(pause_calls_.back(), (std::pair<uint32_t, uint32_t>{kCue, 0})) << "slot 0 resumed";
    EXPECT_EQ(stopped_, (std::vector<int32_t>{1})) << "the watch's slot";
    WriteU32(kPauseWord, 0);
  }
}

// The state at the watch's start decides the track put back, also when the
// X-track ended while the watch was open.
TEST_F(Music, AStoppedWatchOverAnXtrackRestoresTheSecondTrackAfterTheXtrackEnded) {
  // Track 0 is a track like the others; a negative one names none.
  for (int32_t track : {12, 0, -1}) {
    SCOPED_TRACE(track);
    ResetMusicForTesting();
    SetMusicClockForTesting([this] { return now_ns_; });
    played_.clear();
    stopped_.clear();
    WriteU32(kPauseWord, 0);
    WriteU32(kPlayer + 744, 0);
    Sound(0, kSound0, kCue);
    Sound(1, 0, 0);
    DoubleReturning(slots::StageMusicTrackC, static_cast<uint64_t>(static_cast<int64_t>(track)));
    StoppedWatchOverAnXtrack(track);
  }
}

void Music::StoppedWatchOverAnXtrack(int32_t track) {
  State(4);
  WriteU32(kTable + 48, 0);  // no pause method
  Frame();
  XtrackSlots()[0] = {1, 0, 60};
  Frame();
  ASSERT_EQ(State(), 5);
  Sound(1, kSound1, kCue);
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  LogCapture log;
  Frame();
  ASSERT_FALSE(stopped_.empty());
  EXPECT_EQ(stopped_.back(), 1) << "the X-track's slot";
  XtrackSlots()[0] = {};
  WriteU32(kPlayer + 744, 0);
  const size_t before = played_.size();
  Frame();
  using Plays = std::vector<std::pair<int32_t, int32_t>>;
  Plays second;  // what slot 1 got as the watch closed
  for (size_t i = before; i < played_.size(); ++i)
    if (played_[i].first == 1) second.push_back(played_[i]);
  const Plays want = track >= 0 ? Plays{{1, track}} : Plays{};
  EXPECT_EQ(second, want);
  EXPECT_TRUE(log.Contains("TBWATCHMUSIC restored elevator/X-track cue"));
}

// The watch heard is the one of the player with the first view, not the
// current player's: the split game's other player opens none.
TEST_F(Music, TheWatchIsThePlayerWithTheFirstViewsNotTheCurrentOnes) {
  constexpr uint32_t kSecond = 0x40110000;
  WriteU32(kPlayerRecords + 4, kSecond);
  WriteU32(kSecond + kPlayerViewCornerWord, 0x00100010);  // a view of its own
  WriteU32(kCurrentPlayerWord, kSecond);
  WriteU32(kPauseWord, 1);
  WriteU32(kSecond + 744, 1);
  Frame();
  EXPECT_TRUE(played_.empty()) << "the current player's watch";
  WriteU32(kSecond + 744, 0);
  WriteU32(kPlayer + 744, 1);
  Frame();
  EXPECT_EQ(played_, (std::vector<std::pair<int32_t, int32_t>>{{1, 24}}));
}

TEST_F(Music, NoActivePlayerNoWatch) {
  WriteU32(kPlayer + kPlayerViewCornerWord, 0x00100010);
  WriteU32(kPauseWord, 1);
  WriteU32(kPlayer + 744, 1);
  WriteU32(kPlayerRecords, 0);
  Frame();
  EXPECT_TRUE(played_.empty());
}

}  // namespace
}  // namespace tb::test

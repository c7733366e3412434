// The stage words' accessors, the switch machine of the per-frame runner, the
// game's frame update and the stage unload.
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "core_heap/heap.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_words.h"
#include "players/player_slots.h"
#include "net_transport/net_transport.h"
#include "game_audio/game_audio.h"
#include "game_frame/logic_update.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "game_menus/player_table.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "player_control/player_control.h"
#include "render_device/render_device.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "support/call_log.h"
#include "world_geometry/world_geometry.h"
#include "game_frame/game_frame.h"
#include "game_state.h"
#include "characters/character_slots.h"

namespace {

namespace gm = tb::game_main;
namespace s = tb::slots;
using tb::PPCContext;
using tb::test::CallLog;

// Checks the stage words' accessors, the runner that waits, switches stages or updates the game
// once per call, the frame update with its loop over players, and the stage unload. The runner's
// fixtures work on shared guest words: a next stage of -1 means no request, one counter holds the
// frames waited before a switch and another the frames since it. A request waits out the delay,
// then the old stage is unloaded and the new one started, and frame updates resume on a later
// call. The derived fixtures share the signed word helpers and the call log.
class StageSwitchTest : public tb::test::GuestBench {
 protected:
  int32_t S32(uint32_t a) const { return static_cast<int32_t>(ReadU32(a)); }
  void WriteS32(uint32_t a, int32_t v) { WriteU32(a, static_cast<uint32_t>(v)); }
  CallLog log_;
};

TEST_F(StageSwitchTest, AccessorsReadAndWriteTheirWords) {
  constexpr uint32_t kState = tb::kGameStateBlock;
  // In progress means a counter above 0. Both 0 and -1 must answer 0, so a test for a nonzero
  // value would fail on the third case.
  WriteS32(tb::kSwitchDelayCounter, 2);
  EXPECT_EQ(Call(s::StageSwitchInProgress).u32(), 1u);
  WriteS32(tb::kSwitchDelayCounter, 0);
  EXPECT_EQ(Call(s::StageSwitchInProgress).u32(), 0u);
  WriteS32(tb::kSwitchDelayCounter, -1);
  EXPECT_EQ(Call(s::StageSwitchInProgress).u32(), 0u);

  // The setters are also checked for their return value, which is the value just stored.
  EXPECT_EQ(Call(s::SetFrameStepOverride, {7}).u32(), 7u);
  EXPECT_EQ(Call(s::FrameStepOverride).s32(), 7);
  EXPECT_EQ(Call(s::SetNextStage, {33}).u32(), 33u);
  EXPECT_EQ(S32(gm::kNextStage), 33);
  // Set to no request first, so the 90 can only come from RequestFrontEndStage.
  WriteS32(gm::kNextStage, -1);
  Call(s::RequestFrontEndStage);
  EXPECT_EQ(S32(gm::kNextStage), 90);

  WriteS32(gm::kCurrentStage, 90);
  EXPECT_EQ(Call(s::CurrentStage).s32(), 90);
  EXPECT_EQ(Call(s::IsFrontEndStage).u32(), 1u);
  WriteS32(gm::kCurrentStage, 12);
  EXPECT_EQ(Call(s::IsFrontEndStage).u32(), 0u);

  WriteU8(tb::kRenderPausedByte, 1);
  WriteU8(gm::kMissionComplete, 1);
  EXPECT_EQ(Call(s::FrameFlagByte).u32(), 1u);
  EXPECT_EQ(Call(s::MissionCompleteFlag).u32(), 1u);

  // Written through the accessor and read straight from memory, which ties the accessor to offset
  // 8; the read through PauseWord then closes the circle.
  Call(s::SetPauseWord, {1});
  EXPECT_EQ(ReadU32(kState + 8), 1u);
  EXPECT_EQ(Call(s::PauseWord).u32(), 1u);
  Call(s::SetCurrentDifficulty, {3});
  EXPECT_EQ(ReadU32(kState + 0x20), 3u);
  EXPECT_EQ(Call(s::CurrentDifficulty).u32(), 3u);

  // Both times are exact in binary, so comparing floats for equality is sound. They differ, so a
  // reader using the other one's offset is caught.
  WriteF32(kState + 0x38, 12.5f);
  WriteF32(kState + 0x40, 99.25f);
  EXPECT_EQ(Call(s::MatchTimeSeconds).f32(), 12.5f);
  EXPECT_EQ(Call(s::MatchTimeBSeconds).f32(), 99.25f);
}

// Starts idle: stage 5 loaded, no request and a delay of one frame. StageStart and GameFrameUpdate
// are doubled, so the tests see the runner's decisions alone.
class RunnerTest : public StageSwitchTest {
 protected:
  void SetUp() override {
    StageSwitchTest::SetUp();
    WriteS32(gm::kNextStage, -1);
    WriteS32(gm::kCurrentStage, 5);
    WriteS32(gm::kStageSwitchDelay, 1);
    log_.Watch(*this, {&s::UnloadStage, &s::ReleaseAllSounds, &s::ResetStagePool, &s::StageStart,
                       &s::GameFrameUpdate});
  }
  // One runner call; answers whether the game frame was updated.
  bool Run() {
    // The log is cleared first, so the answer and the names left in the log describe this call
    // alone.
    log_.Clear();
    Call(s::FrameUpdateRunner, {2}, {0.5});
    return log_.Count("GameFrameUpdate") == 1;
  }
  // The order of one switch: sounds are released after the stage is unloaded, and the stage pool
  // is emptied before the new stage starts and can allocate from it.
  const std::vector<std::string> kSwitch = {"UnloadStage", "ReleaseAllSounds", "ResetStagePool", "StageStart"};
};

TEST_F(RunnerTest, IdleFramesUpdateWithTheStepAndFrameTime) {
  // A request taken back after a frame of waiting: its waited frame stays
  // counted, as no switch has run to clear it.
  WriteS32(tb::kSwitchDelayCounter, 1);
  EXPECT_TRUE(Run());
  auto update = log_.Calls("GameFrameUpdate")[0];
  // The step count and the frame time given to the runner must reach the frame update unchanged.
  EXPECT_EQ(update.r[0], 2u);
  EXPECT_EQ(update.f[0], 0.5);
  EXPECT_EQ(S32(tb::kSwitchDelayCounter), 1);
}

TEST_F(RunnerTest, ARequestWaitsTheDelayThenSwitchesThenUpdates) {
  // The first pass leaves the runner idle again, so the second starts from the same state. A check
  // for a nonzero request would ignore stage 0; the mark for no request is -1.
  for (int32_t stage : {12, 0}) {  // stage 0 is a stage like any other
    SCOPED_TRACE(stage);
    WriteS32(gm::kNextStage, stage);
    // With a delay of 1, the first call raises the counter from 0 to 1 and does nothing else, the
    // second switches, and the third clears both counters and updates the game.
    EXPECT_FALSE(Run());  // waiting
    EXPECT_EQ(S32(tb::kSwitchDelayCounter), 1);
    EXPECT_TRUE(log_.names().empty());
    EXPECT_EQ(Call(s::StageSwitchInProgress).u32(), 1u);

    EXPECT_FALSE(Run());  // switching
    EXPECT_EQ(log_.names(), kSwitch);
    EXPECT_EQ(S32(gm::kCurrentStage), stage);
    // The request is taken back by the switch itself; were it left in place, the same stage would
    // be loaded again.
    EXPECT_EQ(S32(gm::kNextStage), -1);
    EXPECT_EQ(S32(gm::kPostSwitchCounter), 1);

    EXPECT_TRUE(Run());  // counters reset before the frame is drawn
    EXPECT_EQ(S32(tb::kSwitchDelayCounter), 0);
    EXPECT_EQ(S32(gm::kPostSwitchCounter), 0);
    EXPECT_EQ(Call(s::StageSwitchInProgress).u32(), 0u);
  }
}

TEST_F(RunnerTest, ARequestRightAfterASwitchIsHeldForTheDelay) {
  struct Case {
    int32_t delay;
    std::vector<bool> updates;  // calls after the switch, a new request pending
  };
  // With a delay of 1 the first call already releases the counters and updates. With a delay of 2
  // one call is held before that, and the new request then waits its own two calls.
  const Case cases[] = {
      {1, {true, false, false, true}},                // releasing, waiting, switching, idle
      {2, {false, true, false, false, false, true}},  // holding, releasing, waiting x2, switching, idle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    WriteS32(gm::kStageSwitchDelay, c.delay);
    // Places the runner right after a switch by hand: the delay counter is full and one call has
    // been counted since the switch. If the runner looked at the request alone, it would switch at
    // once on the full counter.
    WriteS32(tb::kSwitchDelayCounter, c.delay);
    WriteS32(gm::kPostSwitchCounter, 1);
    WriteS32(gm::kNextStage, 20);
    std::vector<bool> updates;
    // Runs as many calls as the case lists, so the recorded answers can be compared as a whole
    // sequence.
    for (size_t i = 0; i < c.updates.size(); ++i) updates.push_back(Run());
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(S32(gm::kCurrentStage), 20);
  }
}

TEST_F(RunnerTest, AStageStartThatAsksForAnotherStageSwitchesAgainInTheSameFrame) {
  std::vector<int32_t> started;
  // The double stands in for a stage that asks for another one while it starts. It records the
  // current stage word, which must already hold the new stage at that moment.
  log_.Watch(*this, s::StageStart, [&](PPCContext&, uint8_t*) {
    started.push_back(S32(gm::kCurrentStage));
    // The first start asks for stage 0, the second for stage 42.
    if (started.size() < 3) WriteS32(gm::kNextStage, started.size() == 1 ? 0 : 42);
  });
  WriteS32(gm::kNextStage, 5);  // the loaded stage itself: unloaded and restarted
  // The delay of 1 is already used up, so the next call switches without a waiting frame.
  WriteS32(tb::kSwitchDelayCounter, 1);
  // All three switches happen within this call and no game frame follows them.
  EXPECT_FALSE(Run());
  EXPECT_EQ(started, (std::vector<int32_t>{5, 0, 42}));
  EXPECT_EQ(log_.Count("UnloadStage"), 3u);
  EXPECT_EQ(log_.Count("ResetStagePool"), 3u);
  // The counter is 1, not 3: the calls since a switch are counted, not the switches.
  EXPECT_EQ(S32(gm::kPostSwitchCounter), 1);
}

TEST_F(RunnerTest, TheLaterOfTwoRequestsWins) {
  WriteS32(gm::kNextStage, 12);
  // Uses up the waiting frame for stage 12. The second request then overwrites the word without
  // starting the wait again, so the next call goes straight to stage 14.
  Run();
  Call(s::SetNextStage, {14});
  Run();
  EXPECT_EQ(S32(gm::kCurrentStage), 14);
}

// The runner over the game's own pools: a switch empties the stage pool, an
// update flips the frame pool.
TEST_F(RunnerTest, SwitchEmptiesTheStagePoolAndUpdatesFlipTheFramePool) {
  constexpr uint32_t kNames = 0x82001000;
  // Gives each pool entry a name of its own and the same 0x8000, as the real pool set-up below
  // reads this table.
  for (uint32_t i = 0; i < tb::kGamePoolCount; ++i) {
    WriteString(kNames + 16 * i, "pool" + std::to_string(i));
    WriteU32(tb::PoolEntryAddress(i), kNames + 16 * i);
    WriteU32(tb::PoolEntryAddress(i) + 4, 0x8000);
    WriteU32(tb::PoolEntryAddress(i) + 8, 0);
  }
  // The switch must run the real reset here, as the block count of the stage pool is what the test
  // looks at.
  rex::ClearDouble(s::ResetStagePool);
  Call(s::InitGamePools);
  // Follows the pool's heap word to its heap record and reads the number of blocks in use there.
  auto blocks = [this](uint32_t pool) {
    return tb::View<tb::HeapRecord>(base(), ReadU32(tb::PoolHeapWord(pool))).block_count.get();
  };
  // One block in each of two pools, so the switch can be seen to empty the stage pool and leave
  // the general pool alone.
  ASSERT_NE(Call(s::PoolAlloc, {64, tb::kPoolStage}).u32(), 0u);
  ASSERT_NE(Call(s::PoolAlloc, {64, tb::kPoolGeneral}).u32(), 0u);
  ASSERT_EQ(blocks(tb::kPoolStage), 1u);

  WriteS32(gm::kNextStage, 90);
  // The first call waits out the delay of 1, the second switches.
  Run();
  Run();
  EXPECT_EQ(blocks(tb::kPoolStage), 0u);
  EXPECT_EQ(blocks(tb::kPoolGeneral), 1u);

  // The real frame update runs from here on with its other steps doubled. FlipFramePool is left
  // real, and as stage 90 is now loaded, no player steps are reached that would need player
  // records.
  rex::ClearDouble(s::GameFrameUpdate);
  log_.Watch(*this, {&s::FrameClockTick, &s::UpdatePadBlock, &s::GameLogicUpdate, &s::ShufflePlayerOrder});
  // The frame pools take turns, so an index of 3 must become 2 after one update.
  WriteU32(tb::kCurrentPoolIndex, 3);
  Run();
  EXPECT_EQ(ReadU32(tb::kCurrentPoolIndex), 2u);
  EXPECT_EQ(log_.Count("GameLogicUpdate"), 1u);
}

// Gives four players view fields that encode both the field and the player: 103 is the first field
// of player 3, 203 the second. A value from the wrong record or field is then visible in the
// viewport calls.
class FrameUpdateTest : public StageSwitchTest {
 protected:
  static constexpr uint32_t kRecords = 0x82F40000;
  void SetUp() override {
    StageSwitchTest::SetUp();
    for (uint32_t p = 0; p < 4; ++p) {
      const uint32_t r = kRecords + 0x4000 * p;
      WriteU16(r + 2304, static_cast<uint16_t>(100 + p));
      WriteU16(r + 2306, static_cast<uint16_t>(200 + p));
      WriteU16(r + 2308, static_cast<uint16_t>(0x8000 + p));  // zero-extended, not signed
      WriteU16(r + 2310, static_cast<uint16_t>(400 + p));
    }
    // The doubles keep the player path working without the real table: index 0 leads to player 3
    // and any other to player 1, and selecting a player writes the address of that player's record
    // to the current player word, from which the frame update reads the view fields. The count
    // comes from players_ on each call.
    log_.Watch(*this,
               {&s::FrameClockTick, &s::UpdatePadBlock, &s::FlipFramePool, &s::GameLogicUpdate,
                &s::ShufflePlayerOrder, &s::UpdateViewLayout, &s::NumberLocalPlayers, &s::CountPlayers,
                &s::NthPresentPlayer, &s::SelectCurrentPlayer, &s::ViewportSetExtent, &s::ViewportSetOrigin,
                &s::PlayerInputStep},
               {{"CountPlayers", [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; }},
                // The order table puts player 3 first, then player 1.
                {"NthPresentPlayer", [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 3 : 1; }},
                {"SelectCurrentPlayer",
                 [this](PPCContext& c, uint8_t*) { WriteU32(tb::kCurrentPlayerWord, kRecords + 0x4000 * c.r3.u32); }},
                // Calls that pass no frame time leave f1 as they like.
                {"ViewportSetOrigin", [](PPCContext& c, uint8_t*) { c.f1.f64 = -7.0; }}});
  }
  uint32_t players_ = 2;
};

TEST_F(FrameUpdateTest, OnAStageEveryPresentPlayerGetsItsViewportAndInputStep) {
  WriteS32(gm::kCurrentStage, 12);
  Call(s::GameFrameUpdate, {3}, {0.25});
  // The count is asked again at the end of each player's steps, so it closes this list, and the
  // call before the first player belongs to the steps in front of the loop.
  const std::vector<std::string> player = {"NthPresentPlayer", "SelectCurrentPlayer", "ViewportSetExtent",
                                           "ViewportSetOrigin", "PlayerInputStep", "CountPlayers"};
  std::vector<std::string> expected = {"FrameClockTick",      "UpdatePadBlock",        "FlipFramePool",
                                       "GameLogicUpdate",      "ShufflePlayerOrder",    "UpdateViewLayout"    ,
                                       "NumberLocalPlayers", "CountPlayers"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), player.begin(), player.end());
  EXPECT_EQ(log_.names(), expected);
  EXPECT_EQ(log_.Calls("FrameClockTick")[0].r[0], 3u);
  auto select = log_.Calls("SelectCurrentPlayer");
  // The selection uses the player number from the order table, 3 and then 1, not the loop index 0
  // and 1.
  EXPECT_EQ(select[0].r[0], 3u);
  EXPECT_EQ(select[1].r[0], 1u);
  auto extent = log_.Calls("ViewportSetExtent")[0];
  auto origin = log_.Calls("ViewportSetOrigin")[0];
  EXPECT_EQ(extent.r[0], 103u);
  EXPECT_EQ(extent.r[1], 203u);
  // A sign-extending load would give 0xFFFF8003 here, so this value proves that the 16-bit field
  // is widened with zeros.
  EXPECT_EQ(origin.r[0], 0x8003u);
  EXPECT_EQ(origin.r[1], 403u);
  // ViewportSetOrigin's double leaves -7.0 in f1 just before this step, so 0.25 arrives for both
  // players only if the frame time is loaded again for each call.
  for (const auto& input : log_.Calls("PlayerInputStep")) EXPECT_EQ(input.f[0], 0.25);
}

// The count drops from 2 to 1 during the first player's input step. The loop asks again
// afterwards, finds index 1 no longer below the count and ends; a count kept from the start would
// run a second step.
TEST_F(FrameUpdateTest, APlayerLeavingDuringTheLoopShortensIt) {
  WriteS32(gm::kCurrentStage, 12);
  log_.Watch(*this, s::PlayerInputStep, [this](PPCContext&, uint8_t*) { players_ = 1; });
  Call(s::GameFrameUpdate, {1}, {0.25});
  EXPECT_EQ(log_.Count("PlayerInputStep"), 1u);
}

// The list ends with the player order step: neither the view layout nor the player count is asked
// for on stage 90.
TEST_F(FrameUpdateTest, TheFrontEndRunsNoPlayerSteps) {
  WriteS32(gm::kCurrentStage, 90);
  Call(s::GameFrameUpdate, {1}, {0.25});
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"FrameClockTick", "UpdatePadBlock", "FlipFramePool",
                                                    "GameLogicUpdate", "ShufflePlayerOrder"}));
}

// The frame update works out the split layout with the real routine and
// the port's hook: the count and option bit 15 decide, the single-view flag
// makes it one view.
TEST_F(FrameUpdateTest, TheLayoutFollowsThePlayersAndThePortsSingleViewFlag) {
  rex::ClearDouble(s::UpdateViewLayout);
  uint64_t match_players = 4, bits = 0;
  Double(s::GetMatchPlayerCount, [&](PPCContext& c, uint8_t*) { c.r3.u64 = match_players; });
  DoubleReturning(s::PrimaryPlayerSlot, 0x42000000);
  // Answers with the bit whose number is passed in r4, so the test can set any option through one
  // word of bits.
  Double(s::TestPlayerOptionBit, [&](PPCContext& c, uint8_t*) { c.r3.u64 = (bits >> c.r4.u32) & 1; });
  DoubleReturning(s::NetMultiplayerFlagGet, 0);
  // The layout takes its count from the match player count above. With this count at 0 the loop
  // over players stays empty and the log of steps does not matter here.
  players_ = 0;
  WriteS32(gm::kCurrentStage, 12);
  // Three or four players give layout 0. Two give 1, or 2 when option bit 15 is set, and one gives
  // 3. With the flag byte nonzero, shown with both 1 and 0xFF, the result is 3 whatever the
  // players and the option say.
  struct Case {
    uint64_t players, bits;
    uint8_t flag;
    int32_t layout;
  } cases[] = {{4, 0, 0, 0},        {3, 0, 0, 0},        {2, 0, 0, 1}, {2, 1u << 15, 0, 2},
               {1, 0, 0, 3},        {4, 0, 1, 3},        {2, 1u << 15, 0xFF, 3}};
  for (const Case& c : cases) {
    match_players = c.players;
    bits = c.bits;
    WriteU8(tb::fe::kPortSingleViewFlag, c.flag);
    // Reset to a value no layout uses, so a case cannot pass on the result of the one before.
    WriteS32(tb::kViewLayout, -1);
    Call(s::GameFrameUpdate, {1}, {0.25});
    EXPECT_EQ(S32(tb::kViewLayout), c.layout) << c.players << " players, flag " << int{c.flag};
  }
  // The front end leaves the layout to its screens.
  WriteS32(gm::kCurrentStage, 90);
  WriteS32(tb::kViewLayout, -1);
  Call(s::GameFrameUpdate, {1}, {0.25});
  EXPECT_EQ(S32(tb::kViewLayout), -1);
}

// Doubles the steps of the unload. The answer of GetSoundState comes from playing_, where 0 means
// the countdown sound is silent.
class UnloadTest : public StageSwitchTest {
 protected:
  void SetUp() override {
    StageSwitchTest::SetUp();
    // Must arrive as the argument of D3DDevice_UnsetAll, the first step of the unload.
    WriteU32(tb::kRenderDeviceWord, 0x7E000000);
    log_.Watch(*this,
               {&s::D3DDevice_UnsetAll, &s::GetSoundState, &s::StopSound, &s::UnloadPlayersStep,
                &s::RevertModifiersForAllPlayers, &s::CharacterSlotsCleanup, &s::AiStopSounds,
                &s::ReleaseEffectObjects, &s::StopStageStates, &s::RemoveSetupObjects,
                &s::ObjectiveDefaultStatusUpdate, &s::PlayerSoundsStop, &s::UnloadStageRooms},
               {{"GetSoundState", [this](PPCContext& c, uint8_t*) { c.r3.u64 = playing_; }}});
  }
  uint32_t playing_ = 0;
};

TEST_F(UnloadTest, AStageIsUnloadedInOrder) {
  WriteS32(tb::kGameStateBlock, 12);
  // A nonzero slot together with a nonzero sound state is what leads to StopSound, and the slot's
  // address must be the one passed to it.
  WriteU32(tb::kGameStateBlock + 0x34, 0x83200000);  // countdown sound slot
  playing_ = 2;
  Call(s::UnloadStage);
  EXPECT_EQ(log_.names(),
            (std::vector<std::string>{"D3DDevice_UnsetAll", "GetSoundState", "StopSound", "UnloadPlayersStep",
                                      "RevertModifiersForAllPlayers", "CharacterSlotsCleanup", "AiStopSounds",
                                      "ReleaseEffectObjects", "StopStageStates", "RemoveSetupObjects",
                                      "ObjectiveDefaultStatusUpdate", "PlayerSoundsStop", "UnloadStageRooms"}));
  EXPECT_EQ(log_.Calls("D3DDevice_UnsetAll")[0].r[0], 0x7E000000u);
  EXPECT_EQ(log_.Calls("StopSound")[0].r[0], 0x83200000u);
}

// Combines the front end, which leaves out UnloadPlayersStep, with the two ways a countdown needs
// no stopping. The remaining steps still run, for which RemoveSetupObjects stands here.
TEST_F(UnloadTest, FrontEndAndSilentCountdownLeaveTheirStepsOut) {
  struct Case {
    uint32_t slot;
    uint32_t playing;
    size_t state_queries;
  };
  // Without a slot the state is not even asked for, although it would answer 1. With a slot whose
  // state is 0 it is asked once, and nothing is stopped.
  const Case cases[] = {{0, 1, 0}, {0x83200000, 0, 1}};
  for (const auto& c : cases) {
    log_.Clear();
    WriteS32(tb::kGameStateBlock, 90);
    WriteU32(tb::kGameStateBlock + 0x34, c.slot);
    playing_ = c.playing;
    Call(s::UnloadStage);
    EXPECT_EQ(log_.Count("GetSoundState"), c.state_queries);
    EXPECT_EQ(log_.Count("StopSound"), 0u);
    EXPECT_EQ(log_.Count("UnloadPlayersStep"), 0u);
    EXPECT_EQ(log_.Count("RemoveSetupObjects"), 1u);
  }
}

}  // namespace

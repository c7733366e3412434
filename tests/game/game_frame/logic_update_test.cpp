/*
 * GameLogicUpdate and the difficulty settings are checked by writing guest memory, running the
 * guest routine, and reading back memory and the log of calls. GameLogicTest doubles the routines
 * a frame reaches; the doubles answer from fixture fields or guest words, so a test scripts a
 * frame by setting those and calling Frame, which starts a fresh log. Guest memory carries over
 * from one Frame to the next, so match time, pause and the sound slot build up within a test.
 * DifficultyTest runs ApplyDifficultySettings itself and tells by bit pattern which constant
 * reached each setting.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core_view/view.h"
#include "active_objects/pending_entries.h"
#include "effects/effects.h"
#include "effects/glass.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "active_objects/active_objects.h"
#include "game_menus/modifiers.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "render_draw/render_draw.h"
#include "game_frame/game_frame.h"
#include "player_support/player_support.h"
#include "frame_bench.h"
#include "player_control/pad_control.h"
#include "player_control/scene_steps.h"
#include "player_control/match_state_words.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "net_transport/net_transport.h"
#include "render_text/render_text.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_words/game_state_words.h"

namespace {

using NameList = std::vector<std::string>;

constexpr uint32_t kPlayers = 0x82E00000;  // player records, 0x4000 apart
constexpr uint32_t kSoundSlot = 0x83100040;
constexpr uint32_t kEffectsBank = 0x83100000;
// One tick is a sixtieth of a second, so the 7200-tick limits below are 120 seconds, with the
// warning at 60 seconds left and the countdown at 10.
constexpr float kTickSeconds = 1.0f / 60;

class GameLogicTest : public tb::test::FrameBench {
 protected:
  // The base state is stage 5, one tick a frame and one player, which takes the world branch
  // without any music, network or score call.
  void SetUp() override {
    FrameBench::SetUp();
    WriteF32(tb::kConst19B0, kTickSeconds);
    WriteU32(tb::kEffectsBankWord, kEffectsBank);
    WriteU32(tb::kGameStateBlock, 5);
    WriteU32(tb::kFrameTicks, 1);

    // The answer comes from the guest word, so a test's write and the match-end double below both
    // change what the next frame sees.
    Stub(tb::slots::ReadWord3063EC.guest_address(), "ReadMatchEnded",
         [](tb::PPCContext& c, uint8_t* b) { c.r3.u64 = tb::Load32(b, 0x830633EC); });
    Stub(tb::slots::CountPlayers.guest_address(), "CountPlayers",
         [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Stub(tb::slots::IsModifierCode28.guest_address(), "IsModifier28",
         [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 28; });
    Stub(tb::slots::ApplyModifiersForAllPlayers.guest_address(), "ApplyModifier");
    Stub(tb::slots::RevertModifier.guest_address(), "RevertModifier");
    Stub(tb::slots::GetMusicState, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = music_; });
    Stub(tb::slots::SetMusicState);
    // r5 is the address of the word that receives the sound's slot. It has to be filled: the
    // nonzero word is what keeps the countdown from starting again on the next frame.
    Stub(tb::slots::PlaySoundEffect, [](tb::PPCContext& c, uint8_t* b) {
      tb::Store32(b, c.r5.u32, kSoundSlot);
      c.r3.u64 = kSoundSlot;
    });
    Stub(tb::slots::GetSoundState, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = playing_; });
    Stub(tb::slots::StopSound);
    Stub(tb::slots::SelectCurrentPlayer.guest_address(), "SelectCurrentPlayer");
    Stub(tb::slots::TextById.guest_address(), "TextById",
         [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x82F50000 + c.r3.u32; });
    Stub(tb::slots::ShowOnScreenMessage.guest_address(), "ShowOnScreenMessage");
    Stub(tb::slots::NetModeGet.guest_address(), "NetModeGet", [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = net_; });
    // The match end as the game runs it: the clock stops from the next frame.
    Stub(tb::slots::GameStateTransition, [](tb::PPCContext&, uint8_t* b) {
      tb::Store32(b, tb::kPauseWord, 1);
      tb::Store32(b, 0x830633EC, 1);
    });
    Stub(tb::slots::SetInputHoldWord.guest_address(), "SetMatchEndPending");
    // The cast to uint32_t keeps a negative score in the low half of r3 instead of sign-extending
    // it to 64 bits.
    Stub(tb::slots::PlayerScore,
         [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = uint32_t(scores_[c.r3.u32]); });
    Stub(tb::slots::GetGameTypeIndex, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    Stub(tb::slots::FrontEndUpdateDispatch);
    Stub(tb::slots::ApplyDifficultySettings);
    Stub(tb::slots::AdvanceEnvironmentScroll.guest_address(), "AdvanceCycleTimer");
    Stub(tb::slots::TimedSpriteTickEntry.guest_address(), "StepTimedSlots");
    Stub(tb::slots::ModelPoolUpdateStep);
    Stub(tb::slots::UpdateGlassShards);
    Stub(tb::slots::UpdateParticles);
    Stub(tb::slots::ActiveThingsRespawnStep.guest_address(), "ActiveThingsRespawnStep");
    Install();
  }

  // Both halves are needed: the double reports the count, and the pointer table leads to the
  // records.
  void AddPlayers(uint32_t n) {
    players_ = n;
    for (uint32_t i = 0; i < n; ++i) WriteU32(tb::kPlayerRecords + 4 * i, Player(i));
  }
  static uint32_t Player(uint32_t i) { return kPlayers + 0x4000 * i; }
  // An unsettled death (stages 0, float 1.0) holds back the end of the match; a settled one
  // (stages 1, float -1.0) lets it go ahead. A second call on the same player switches between the
  // two.
  void Kill(uint32_t i, bool settled) {
    WriteU32(Player(i) + tb::kPlayerDeathState, 1);
    WriteU32(Player(i) + tb::kPlayerDeathStageA, settled);
    WriteU32(Player(i) + tb::kPlayerDeathStageB, settled);
    WriteF32(Player(i) + tb::kPlayerDeathFloat, settled ? -1.0f : 1.0f);
  }
  // Each killer has a 112-byte record with kill counts by victim from offset 36. Kills(2, 2, 1)
  // writes at 224 + 36 + 8 = 268, a death by the player's own hand. The count is set, not added
  // to.
  void Kills(uint32_t killer, uint32_t victim, uint32_t n) {
    WriteU32(tb::kPlayerStatsRecords + 112 * killer + 36 + 4 * victim, n);
  }
  // Reads 0 until the elimination rule gives the player a place.
  uint8_t Place(uint32_t i) { return ReadU8(tb::kPlayerStatsRecords + 112 * i + 104); }

  void Frame() {
    // Clearing first makes Count, Calls and Names cover the latest frame alone.
    events_.clear();
    ASSERT_FALSE(Call(tb::slots::GameLogicUpdate).stopped);
  }
  int32_t S32(uint32_t a) { return static_cast<int32_t>(ReadU32(a)); }

  // The doubles read these when they are called, so a change takes effect in the next Frame
  // without a new Stub.
  uint32_t players_ = 1, music_ = 0, playing_ = 0, net_ = 0, game_type_ = 0;
  std::array<int32_t, 4> scores_{};
};

TEST_F(GameLogicTest, ClockAdvancesOnlyWhileRunning) {
  // Every row starts from the same values, so a step of 3 gives game time 103, match times 63 and
  // 123, and 63 / 60 = 1.05 match seconds.
  struct Case {
    uint32_t pause, ended;
    int32_t ticks, step;
  } cases[] = {{0, 0, 3, 3}, {1, 0, 3, 0}, {0, 1, 3, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pause " << c.pause << " ended " << c.ended);
    WriteU32(tb::kPauseWord, c.pause);
    WriteU32(0x830633EC, c.ended);
    WriteU32(tb::kFrameTicks, static_cast<uint32_t>(c.ticks));
    WriteU32(tb::kGameTime, 100);
    WriteU32(tb::kRunFrameCount, 7);
    WriteU32(tb::kMatchTime, 60);
    WriteU32(tb::kMatchTimeB, 120);
    Frame();
    EXPECT_EQ(S32(tb::kFrameStep), c.step);
    EXPECT_EQ(S32(tb::kGameTime), 100 + c.step);
    // This counter goes by running frames, not ticks: it reaches 8 both for the row with 3 ticks
    // and for the running row with 0.
    EXPECT_EQ(ReadU32(tb::kRunFrameCount), c.pause || c.ended ? 7u : 8u);
    EXPECT_EQ(ReadF32(tb::kFrameStepFactor), float(c.step));
    EXPECT_EQ(ReadF32(tb::kFrameStepFloat), float(c.step));
    EXPECT_EQ(S32(tb::kMatchTime), 60 + c.step);
    EXPECT_EQ(S32(tb::kMatchTimeB), 120 + c.step);
    EXPECT_EQ(ReadF32(tb::kMatchSeconds), float(60 + c.step) * kTickSeconds);
    EXPECT_EQ(ReadF32(tb::kMatchSecondsB), float(120 + c.step) * kTickSeconds);
    // The match-ended word is asked only while the game is not paused.
    EXPECT_EQ(Count("ReadMatchEnded"), c.pause ? 0u : 1u);
    // The world steps run whether or not the clock moved.
    EXPECT_EQ(Count("ActiveThingsRespawnStep"), 1u);
  }
}

TEST_F(GameLogicTest, DispatchRunsTheFrontEndOrTheWorldSteps) {
  Frame();
  EXPECT_EQ(Names(), (NameList{"ReadMatchEnded", "CountPlayers", "ApplyDifficultySettings",
                            "AdvanceCycleTimer", "StepTimedSlots", "ModelPoolUpdateStep",
                            "UpdateGlassShards", "UpdateParticles", "ActiveThingsRespawnStep"}));
  WriteU32(tb::kGameStateBlock, 90);
  AddPlayers(2);
  WriteU32(tb::kMatchTimeLimit, 10);
  Frame();
  // No match rule on the front end, yet its timers still advance.
  EXPECT_EQ(Names(), (NameList{"ReadMatchEnded", "CountPlayers", "FrontEndUpdateDispatch"}));
  // One tick came from each of the two frames, the front end's included.
  EXPECT_EQ(S32(tb::kMatchTime), 2);
}

TEST_F(GameLogicTest, FirstAdvancingFrameOfAStageAppliesTheSelectedModifiers) {
  // The switch word gates the whole pass, and the selection holds one byte per modifier code, up
  // to 80. Code 28 is selected too, yet must be neither applied nor reverted.
  WriteU32(tb::kModifierSwitch, 1);
  WriteU8(tb::kModifierSelection + 3, 1);
  WriteU8(tb::kModifierSelection + 28, 1);
  WriteU8(tb::kModifierSelection + 80, 1);
  Frame();
  const auto applied = Calls("ApplyModifier");
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].u(3), 3u);
  EXPECT_EQ(applied[1].u(3), 80u);
  const auto reverted = Calls("RevertModifier");
  ASSERT_EQ(reverted.size(), 77u);  // 80 less the two applied and 28
  for (const auto& r : reverted) EXPECT_NE(r.u(3), 28u);
  EXPECT_EQ(Count("IsModifier28"), 80u);

  Frame();  // the match time has left 0
  EXPECT_EQ(Count("IsModifier28"), 0u);

  // Each row breaks one condition of the pass while the others hold. The selection bytes stay set
  // throughout, so the last row shows that the switch word alone turns the pass off.
  struct Case {
    const char* what;
    int32_t stage;
    uint32_t ticks, switch_word;
  } none[] = {{"front end", 90, 1, 1}, {"no step", 5, 0, 1}, {"nothing selected", 5, 1, 0}};
  for (const Case& c : none) {
    SCOPED_TRACE(c.what);
    // Earlier frames moved the match time off 0, which by itself suppresses the pass, so it is put
    // back for each row.
    WriteU32(tb::kMatchTime, 0);
    WriteU32(tb::kGameStateBlock, static_cast<uint32_t>(c.stage));
    WriteU32(tb::kFrameTicks, c.ticks);
    WriteU32(tb::kModifierSwitch, c.switch_word);
    Frame();
    EXPECT_EQ(Count("IsModifier28"), 0u);
  }
}

// With two players the first frame applies a modifier of several players to
// each in turn through the real walk: modifier 3 puts both in the all-items
// state, so both numbered item lists start with the 32 fixed codes.
TEST_F(GameLogicTest, TwoPlayersFirstFrameAppliesAModifierToEachAndTheirItemLists) {
  // With these doubles removed the real routines run and are not logged, so the checks rest on the
  // messages shown and on guest memory. RevertModifier stays doubled and can still be counted.
  for (auto* slot : tb::test::SlotList{&tb::slots::IsModifierCode28, &tb::slots::ApplyModifiersForAllPlayers,
                     &tb::slots::SelectCurrentPlayer})
    rex::ClearDouble(*slot);
  AddPlayers(2);
  WriteU32(tb::kCurrentPlayerWord, Player(0));
  WriteU32(tb::kModifierSwitch, 1);
  WriteU32(tb::kModifierRecords + 16 * 3 + 12, 0x04);  // several players, each their own
  WriteU8(tb::kModifierSelection + 3, 1);
  Frame();
  EXPECT_EQ(Count("ShowOnScreenMessage"), 2u);
  // One bit per player: 1 for player 0 plus 2 for player 1.
  EXPECT_EQ(ReadU8(tb::kModifierActiveBits + 3), 0x03);
  // The 80 codes less 28 and the applied 3.
  EXPECT_EQ(Count("RevertModifier"), 78u);
  EXPECT_EQ(ReadU32(tb::kCurrentPlayerWord), Player(0));  // the walk's player again
  for (uint32_t i : {1u, 0u}) {
    // The list routines take no player argument and work on the current player, so one is selected
    // first. Index 31 is the last of the 32 entries, counted from 0.
    Call(tb::slots::SelectCurrentPlayer, {i});
    EXPECT_EQ(ReadU32(Player(i) + 4756), 1u);
    EXPECT_EQ(Call(tb::slots::CountInventoryEntries).u32(), 32u);
    EXPECT_EQ(Call(tb::slots::ItemCodeAtListIndex, {31}).u32(), 32u);
  }
}

TEST_F(GameLogicTest, TimeLimitWarnsCountsDownAndEndsALocalMatchOnce) {
  AddPlayers(2);
  WriteU32(tb::kMatchTimeLimit, 7200);
  // The counts are per frame, not running totals, and two warnings mean one for each player. With
  // a limit of 7200 the warning falls at 7200 - 3600 = 3600 and the countdown at 7200 - 600 =
  // 6600. The jump from 3590 to 3610 shows that passing the mark is enough.
  struct Step {
    int32_t ticks;
    size_t warnings, sounds, transitions;
  } steps[] = {
      {3590, 0, 0, 0},  // 3590
      {20, 2, 0, 0},    // 3610: jumps over 3600
      {10, 0, 0, 0},    // 3620
      {2979, 0, 0, 0},  // 6599
      {1, 0, 1, 0},     // 6600: the countdown starts
      {1, 0, 0, 0},     // the slot is kept: no second start
      {599, 0, 0, 1},   // 7200
      {1, 0, 0, 0},     // stopped clock: nothing more
  };
  int32_t t = 0;
  for (const Step& s : steps) {
    WriteU32(tb::kFrameTicks, static_cast<uint32_t>(s.ticks));
    // The pause word is read before the frame, so the 599 ticks that end the match still count:
    // 6601 + 599 = 7200. The transition double then sets the word, and t stays at 7200 just as the
    // match time must.
    if (ReadU32(tb::kPauseWord) == 0) t += s.ticks;
    Frame();
    SCOPED_TRACE(testing::Message() << "match time " << t);
    EXPECT_EQ(Count("ShowOnScreenMessage"), s.warnings);
    EXPECT_EQ(Count("PlaySoundEffect"), s.sounds);
    EXPECT_EQ(Count("GameStateTransition"), s.transitions);
    EXPECT_EQ(S32(tb::kMatchTime), t);
  }
}

TEST_F(GameLogicTest, WarningGoesToEveryPlayerAndTheCountdownUsesTheEffectsBank) {
  AddPlayers(3);
  WriteU32(tb::kMatchTimeLimit, 7200);
  // One tick takes this to 3600, exactly the warning mark.
  WriteU32(tb::kMatchTime, 3599);
  Frame();
  EXPECT_EQ(Between("CountPlayers", "NetModeGet"),
            (NameList{"GetMusicState", "SelectCurrentPlayer", "TextById", "ShowOnScreenMessage",
                   "SelectCurrentPlayer",
                   "TextById", "ShowOnScreenMessage", "SelectCurrentPlayer", "TextById",
                   "ShowOnScreenMessage"}));
  const auto selected = Calls("SelectCurrentPlayer");
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(selected[i].u(3), i);
  EXPECT_EQ(Calls("TextById")[0].u(3), 45124u);
  // The TextById double adds the id to a fixed base, so this value proves that the text looked up
  // is the text shown.
  EXPECT_EQ(Calls("ShowOnScreenMessage")[0].u(3), 0x82F50000u + 45124);

  // The next frame reaches 6600, where the countdown starts.
  WriteU32(tb::kMatchTime, 6599);
  Frame();
  const auto sound = Calls("PlaySoundEffect");
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0].u(3), 0u);
  EXPECT_EQ(sound[0].u(4), 161u);
  // The routine is handed the address of the countdown word itself; the double stores the slot
  // there, which the last check reads back.
  EXPECT_EQ(sound[0].u(5), tb::kCountdownSound);
  EXPECT_EQ(sound[0].u(6), kEffectsBank);
  EXPECT_EQ(sound[0].u(7), 0x8200326Cu);
  EXPECT_EQ(sound[0].u(8), 886u);
  EXPECT_EQ(ReadU32(tb::kCountdownSound), kSoundSlot);
}

TEST_F(GameLogicTest, PauseStopsThePlayingCountdownAndDoesNotRestartIt) {
  AddPlayers(2);
  WriteU32(tb::kMatchTimeLimit, 7200);
  // 6700 lies inside the countdown, between 6600 and 7200, and the nonzero slot word below marks
  // the sound as already started.
  WriteU32(tb::kMatchTime, 6700);
  WriteU32(tb::kCountdownSound, kSoundSlot);
  WriteU32(tb::kPauseWord, 1);
  playing_ = 1;
  Frame();
  ASSERT_EQ(Count("StopSound"), 1u);
  EXPECT_EQ(Calls("StopSound")[0].u(3), kSoundSlot);
  EXPECT_EQ(Calls("GetSoundState")[0].u(3), kSoundSlot);

  playing_ = 0;  // stopped, and the slot word is still set
  Frame();
  EXPECT_EQ(Count("StopSound"), 0u);
  // Time moves again inside the countdown, but the kept slot word blocks a new start, and an
  // advancing frame does not ask for the sound's state.
  WriteU32(tb::kPauseWord, 0);
  Frame();
  EXPECT_EQ(Count("PlaySoundEffect"), 0u);
  EXPECT_EQ(Count("GetSoundState"), 0u);

  // A null slot is never asked about.
  WriteU32(tb::kCountdownSound, 0);
  WriteU32(tb::kPauseWord, 1);
  Frame();
  EXPECT_EQ(Count("GetSoundState"), 0u);
}

TEST_F(GameLogicTest, NetworkSessionLeavesTheEndOfTheMatchToThePeers) {
  AddPlayers(2);
  // Several reasons to end the match meet in one frame: the time limit (99 + 1 = 100), the score
  // limit (5 against 1) and, under game type 1, two recorded deaths of player 1. With a nonzero
  // net mode none of them acts, and the scores are not even read.
  net_ = 1;
  game_type_ = 1;
  WriteU32(tb::kMatchTimeLimit, 100);
  WriteU32(tb::kMatchTime, 99);
  WriteU32(tb::kMatchScoreLimit, 1);
  scores_ = {5, 5};
  Kills(0, 1, 2);
  Frame();
  EXPECT_EQ(Count("GameStateTransition"), 0u);
  EXPECT_EQ(Count("SetMatchEndPending"), 0u);
  EXPECT_EQ(Count("PlayerScore"), 0u);
  EXPECT_EQ(Place(1), 0);
}

TEST_F(GameLogicTest, ScoreLimitWaitsForRunningDeathSequences) {
  AddPlayers(3);
  WriteU32(tb::kMatchScoreLimit, 10);
  // Player 0 stands exactly at the limit, which is enough to decide the match; the unsettled death
  // of player 1 only delays the transition.
  scores_ = {10, 3, 2};
  Kill(1, false);
  Frame();
  EXPECT_EQ(Count("SetMatchEndPending"), 1u);
  EXPECT_EQ(Count("GameStateTransition"), 0u);
  Frame();  // marked again on every advancing frame
  EXPECT_EQ(Count("SetMatchEndPending"), 1u);

  // Once the death has settled, the transition takes the place of the pending mark in that frame.
  Kill(1, true);
  Frame();
  EXPECT_EQ(Count("GameStateTransition"), 1u);
  EXPECT_EQ(Count("SetMatchEndPending"), 0u);
  Frame();  // the clock stands: no step, no rule
  EXPECT_EQ(Count("PlayerScore"), 0u);

  // Below the limit nothing is decided.
  WriteU32(tb::kPauseWord, 0);
  // The transition double set both this word and the pause word, and either one would keep the
  // clock still.
  WriteU32(0x830633EC, 0);
  scores_ = {9, 3, 2};
  Frame();
  EXPECT_EQ(Count("PlayerScore"), 3u);
  EXPECT_EQ(Count("GameStateTransition") + Count("SetMatchEndPending"), 0u);
}

TEST_F(GameLogicTest, EliminationPlacesTheOutPlayersAndDecidesWhenOneIsLeft) {
  AddPlayers(3);
  // Player 2 has died twice (once by player 0, once by its own hand) and is
  // dying again; the other two are alive, player 0 after one death.
  Kills(0, 2, 1);
  // A victim's deaths are summed over all killers' records, the victim's own included: 1 + 1 = 2
  // for player 2.
  Kills(2, 2, 1);
  Kills(1, 0, 1);
  Kill(2, false);
  // Other game types, and a frame that does not advance, leave the rule out.
  for (uint32_t type : {0u, 2u}) {
    game_type_ = type;
    Frame();
    EXPECT_EQ(Place(2), 0) << "game type " << type;
  }
  game_type_ = 1;
  WriteU32(tb::kFrameTicks, 0);
  Frame();
  EXPECT_EQ(Place(2), 0) << "a frame without a step";
  WriteU32(tb::kFrameTicks, 1);
  Frame();
  // The place is the number still alive plus one, here 2 + 1 = 3; when player 1 goes out below it
  // is 1 + 1 = 2.
  EXPECT_EQ(Place(2), 3);  // two alive at that frame
  EXPECT_EQ(Place(0), 0) << "one death does not put a player out";
  EXPECT_EQ(Count("SetMatchEndPending"), 0u);  // one out of three

  // Player 1 goes out as well: two of three are out, one still dying.
  Kills(0, 1, 2);
  Kill(1, false);
  Frame();
  EXPECT_EQ(Place(1), 2);  // only player 0 alive
  EXPECT_EQ(Place(2), 3);  // kept
  // With one player left the match is decided, but the unsettled deaths hold the transition back.
  EXPECT_EQ(Count("SetMatchEndPending"), 1u);
  EXPECT_EQ(Count("GameStateTransition"), 0u);

  Kill(1, true);
  Kill(2, true);
  Frame();
  EXPECT_EQ(Count("GameStateTransition"), 1u);
}

TEST_F(GameLogicTest, MusicChangesOnceEveryDeadPlayerHasReachedTheSecondStage) {
  AddPlayers(2);
  // A change needs music state 6, at least one dead player, and the StageA word set for every dead
  // player. Row two fails because player 1 is dead without it, row three because nobody is dead,
  // row four because the state is 5.
  struct Case {
    uint32_t music;
    bool dead0, stage0, dead1, stage1;
    size_t changes;
  } cases[] = {
      {6, true, true, false, false, 1}, {6, true, true, true, false, 0},
      {6, false, false, false, false, 0}, {5, true, true, false, false, 0},
      {6, true, true, true, true, 1},
  };
  for (const Case& c : cases) {
    music_ = c.music;
    // All four words are rewritten for each row, so no death carries over from the row before.
    WriteU32(Player(0) + tb::kPlayerDeathState, c.dead0);
    WriteU32(Player(0) + tb::kPlayerDeathStageA, c.stage0);
    WriteU32(Player(1) + tb::kPlayerDeathState, c.dead1);
    WriteU32(Player(1) + tb::kPlayerDeathStageA, c.stage1);
    Frame();
    ASSERT_EQ(Count("SetMusicState"), c.changes);
    if (c.changes) {
      EXPECT_EQ(Calls("SetMusicState")[0].u(3), 1u);
    }
  }
}

// --- the difficulty settings ---

class DifficultyTest : public tb::test::GuestBench {
 protected:
  // The order matters: entry i of a column in the level test names the source expected in setting
  // i.
  static constexpr uint32_t kSettings[] = {0x82424BD0, 0x82424BD4, 0x82424BD8, 0x82424BDC,
                                           0x82424BE0, 0x82424BE4, 0x82424BBC, 0x82C86D40,
                                           0x82C86D44, 0x82C86D48, 0x82C86D4C, 0x82DEDD98};
  void SetUp() override {
    GuestBench::SetUp();
    // Each source constant gets a distinct bit pattern, NaN-like ones
    // included: the copy is bit for bit.
    for (uint32_t a : {0x82000A84u, 0x82000AD8u, 0x82000BF4u, 0x82003254u, 0x82003258u,
                       0x8200325Cu, 0x82003260u, 0x82003264u, 0x82003268u})
      WriteU32(a, 0x7FC00000u | (a & 0xFFFF));
    // A setting left unwritten comes out of Sources as 0x8200BEEF, which matches no source
    // constant.
    for (uint32_t s : kSettings) WriteU32(s, 0xDEADBEEF);
  }
  std::vector<uint32_t> Sources() {
    std::vector<uint32_t> v;
    // Each pattern carries the low half of its own address: 0x82000BF4 holds 0x7FC00BF4, and
    // 0x0BF4 joined to 0x82000000 gives the address back. This relies on every source lying in
    // 0x8200xxxx.
    for (uint32_t s : kSettings) v.push_back(0x82000000u | (ReadU32(s) & 0xFFFF));
    return v;
  }
};

TEST_F(DifficultyTest, EachLevelCopiesItsColumn) {
  using V = std::vector<uint32_t>;
  // Where a level is run with both flag values, only the seventh setting differs: 0x82003258
  // becomes 0x82003254 on level 1, and 0x8200325C becomes 0x82003258 on level 2. The round
  // brackets in V(12, ...) make twelve copies; braces would make a list of two.
  struct Case {
    int32_t level;
    uint32_t flag;
    V sources;
  } cases[] = {
      {0, 0, V{0x82000BF4, 0x82000BF4, 0x82000A84, 0x82000A84, 0x82000BF4, 0x82000BF4, 0x82003260,
               0x82003268, 0x82000A84, 0x82000BF4, 0x8200325C, 0x82003264}},
      {1, 0, V{0x82000AD8, 0x82000AD8, 0x82003258, 0x82003258, 0x82000AD8, 0x82003260, 0x82003258,
               0x82003258, 0x82003258, 0x82000AD8, 0x82000A84, 0x82003258}},
      {1, 1, V{0x82000AD8, 0x82000AD8, 0x82003258, 0x82003258, 0x82000AD8, 0x82003260, 0x82003254,
               0x82003258, 0x82003258, 0x82000AD8, 0x82000A84, 0x82003258}},
      {2, 0, V{0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x8200325C,
               0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8}},
      {2, 1, V{0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82003258,
               0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8, 0x82000AD8}},
      {3, 1, V(12, 0x82000AD8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " flag " << c.flag);
    WriteU32(tb::kDifficulty, static_cast<uint32_t>(c.level));
    WriteU32(tb::kVariantMode, c.flag);
    ASSERT_FALSE(Call(tb::slots::ApplyDifficultySettings).stopped);
    EXPECT_EQ(Sources(), c.sources);
  }
}

TEST_F(DifficultyTest, NegativeLevelIsRepairedAndLevelsAboveThreeChangeNothing) {
  // The word holds 0xFFFFFFFB, which counts as below zero only when read as signed.
  WriteU32(tb::kDifficulty, static_cast<uint32_t>(-5));
  ASSERT_FALSE(Call(tb::slots::ApplyDifficultySettings).stopped);
  EXPECT_EQ(ReadU32(tb::kDifficulty), 0u);
  // This source appears in no other level's column, so one entry is enough to identify level 0.
  EXPECT_EQ(Sources()[7], 0x82003268u);  // level 0's column

  // The level 0 run filled the settings, so the pattern is put back to make any write by level 4
  // visible.
  for (uint32_t s : kSettings) WriteU32(s, 0xDEADBEEF);
  WriteU32(tb::kDifficulty, 4);
  ASSERT_FALSE(Call(tb::slots::ApplyDifficultySettings).stopped);
  for (uint32_t s : kSettings) EXPECT_EQ(ReadU32(s), 0xDEADBEEFu);
  // A level above the range is left as it is, while a negative one is rewritten to 0.
  EXPECT_EQ(ReadU32(tb::kDifficulty), 4u);
}

}  // namespace

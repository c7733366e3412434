// The stage set-up: the hook before the body, the reset game state and
// statistics, the front end's own branch, modifier 28, the players' set-up
// and the order of the world's creation.
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "characters/route_network.h"
#include "active_objects/pending_entries.h"
#include "effects/glass.h"
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/stage_start.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_words.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_main/game_main.h"
#include "front_end_lobby/front_end_lobby.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/modifiers.h"
#include "stage_objects/player_items.h"
#include "game_menus/menu_stage_start.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/stage_objects_net.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "player_control/held_item_setup.h"
#include "player_control/spawn_points.h"
#include "player_control/match_state_words.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "players/player_slots.h"
#include "support/call_log.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_frame/game_frame.h"
#include "players/player_record.h"
#include "render_models/render_models.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_session/object_table.h"
#include "render_draw/front_end_textures.h"
#include "render_draw/view_effect.h"
#include "player_hands/held_item_actions.h"

namespace {

namespace gm = tb::game_main;
namespace s = tb::slots;
using tb::PPCContext;
using tb::test::CallLog;

// Drives the stage set-up body on a guest-memory bench where the routines it calls are logged
// doubles, so a test can check both the order of calls and the words left in memory. SetUp lays a
// pattern over the state and statistics, RunSetup stores the stage and calls the body, and the
// checks tell a written word from an untouched one by that pattern. Tests that need a real routine
// clear its double before the run. The doubles for the player count and game type read fixture
// members at call time, so a test steers the next run by assigning those members.
constexpr uint32_t kSwitchWord = 0x82F60FB8;
// The selection byte of modifier 28, at 0x82F60DD8 + 28 = 0x82F60DF4. It is written as a single
// byte, unlike the switch word above, which is a full word.
constexpr uint32_t kSelection28 = 0x82F60DD8 + 28;
// Seeded with 5 in SetUp. A run on stage 12 must bring it to 0, while the front end's run must
// leave the 5 in place.
constexpr uint32_t kModifierListWord = 0x82F60AEC;
// The address the NetObjectTableAddr double answers with. The order test expects the same value as
// the argument of NetObjectTableRebuild, which proves the result is passed on.
constexpr uint32_t kNetTable = 0x830796A8;
// Plays the same part for NetStageObjectTableGet, whose answer must arrive as the first argument
// of NetStageObjectsSetup.
constexpr uint32_t kLobbyState = 0x83087900;

// The shared bench for the set-up tests. Guest memory is seeded once per test, not once per run,
// so a test that calls RunSetup several times sees what its earlier runs wrote.
class StageSetupTest : public tb::test::GuestBench {
 protected:
  // The base set-up has to run first, because the writes below go into the guest memory it
  // provides.
  void SetUp() override {
    GuestBench::SetUp();
    // The several-player test expects this 0.5 at offset 92 for game type 4, where other types
    // take the figure from PlayerValueRowFloat.
    WriteF32(tb::kConstB7C, 0.5f);
    // Everything the set-up writes starts as a pattern.
    for (uint32_t a = tb::kGameStateBlock; a < tb::kGameStateBlock + 0x50; a += 4) WriteU32(a, 0xAAAAAAAA);
    // The pattern runs one record past the four: a write past the table shows.
    for (uint32_t a = tb::kPlayerStatsRecords; a < tb::kPlayerStatsRecords + 5 * 112; a += 4) WriteU32(a, 0xAAAAAAAA);
    // Two distinct figures, so a one-player run can show that both limits are kept, and a mix-up
    // of the two would show as well.
    WriteU32(tb::kMatchTimeLimit, 1111);
    WriteU32(tb::kMatchScoreLimit, 2222);
    // Not a valid result, so the 1.0f the one-player test reads here must have been written by the
    // set-up.
    WriteU32(gm::kStageSetupRecord, 0xAAAAAAAA);
    WriteU32(kModifierListWord, 5);
    // The first list names the routines to log; the second gives a body to those whose answer
    // matters. Answers follow the PowerPC convention: integers in r3, floats in f1. The two
    // per-player floats are built from the incoming r3, so player 2 gets 12.0 and 22.0, and a
    // wrong player index or a swap of the two routines changes the number.
    log_.Watch(*this,
               {&s::SetModelSetupPhase, &s::ClearGameWords0633EC, &s::LoadFrontEndTextures,
                &s::SelectStageViewRange, &s::ClearScreenHistory, &s::RevertModifier,
                &s::ApplyModifiersForAllPlayers, &s::LoadStageRooms, &s::ApplyPlayerSettingsAtStageStart,
                &s::ResetStageMusic, &s::CountPlayers, &s::GetGameTypeIndex, &s::PlayerValueRowFloat,
                &s::PlayerCharacterFloat, &s::CurrentSetupRowTime, &s::CurrentSetupRowValue,
                &s::ApplyPlayerOptionsAtStageStart, &s::ResetObjectives, &s::ClearPendingEntries,
                &s::ResetModelPoolWords, &s::ResetActiveWorld, &s::ObjectsStageReset, &s::ResetAiRecordTable,
                &s::ResetCharacterGlobals, &s::PreloadStageBodies, &s::StageObjectSetup, &s::EffectPoolSetupA,
                &s::SetUpGlassShardPool, &s::ResetViewEffectState, &s::RouteNetworkSetup, &s::HeldItemStageSetupA,
                &s::SelectCurrentPlayer, &s::ResetPlayerItemSlots, &s::HeldItemStageSetupB, &s::PlayerSpawnSetup,
                &s::PlayerStageSetup, &s::PlayerBodyStageSetup, &s::PlayerModelStageSetup,
                &s::NetObjectTableAddr, &s::NetObjectTableRebuild, &s::NetStageObjectTableGet,
                &s::NetStageObjectsSetup, &s::PreloadAiPropModels, &s::PreloadAiListModels},
               {{"CountPlayers", [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; }},
                {"GetGameTypeIndex", [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; }},
                {"PlayerValueRowFloat", [](PPCContext& c, uint8_t*) { c.f1.f64 = 10.0 + c.r3.u32; }},
                {"PlayerCharacterFloat", [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0 + c.r3.u32; }},
                {"CurrentSetupRowTime", [](PPCContext& c, uint8_t*) { c.r3.u64 = 3600; }},
                {"CurrentSetupRowValue", [](PPCContext& c, uint8_t*) { c.r3.u64 = 25; }},
                {"NetObjectTableAddr", [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetTable; }},
                {"NetStageObjectTableGet", [](PPCContext& c, uint8_t*) { c.r3.u64 = kLobbyState; }}});
  }
  // Clears the log so that counts and indices cover this run alone, then gives the stage both
  // ways: in the current stage word and as the argument. It calls the body directly, so the hook
  // is not part of these runs.
  void RunSetup(int32_t stage) {
    log_.Clear();
    WriteU32(gm::kCurrentStage, static_cast<uint32_t>(stage));
    Call(s::StageSetupBody, {static_cast<uint32_t>(stage)});
  }
  // Records are 112 bytes apart. Player index 4 is accepted on purpose: it reads the patterned
  // record past the table, which starts at byte 448.
  uint32_t Stat(uint32_t player, uint32_t offset) const { return ReadU32(tb::kPlayerStatsRecords + 112 * player + offset); }
  // The same address as Stat, read as a float, for the factors at offsets 92 and 100.
  float StatF(uint32_t player, uint32_t offset) const { return ReadF32(tb::kPlayerStatsRecords + 112 * player + offset); }

  CallLog log_;
  // Answered by the CountPlayers double until a test clears that double; from then on this member
  // has no effect on the count.
  uint32_t players_ = 1;
  uint32_t game_type_ = 0;
};

// Both doubles record r3 on entry. The hook's double overwrites r3 before returning, so the second
// 43 shows that the stage is kept across the hook and loaded again for the body.
TEST_F(StageSetupTest, TheHookRunsFirstAndTheBodyGetsTheStage) {
  std::vector<uint64_t> seen;
  log_.Watch(*this, s::StageSetupHook, [&](PPCContext& c, uint8_t*) {
    seen.push_back(c.r3.u64);
    c.r3.u64 = 0x82000000;  // the hook may leave r3 as it likes
  });
  log_.Watch(*this, s::StageSetupBody, [&](PPCContext& c, uint8_t*) { seen.push_back(c.r3.u64); });
  Call(s::StageSetup, {43});
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"StageSetupHook", "StageSetupBody"}));
  EXPECT_EQ(seen, (std::vector<uint64_t>{43, 43}));
}

// With the real SetModelSetupPhase back in place the phase word itself can be sampled, not just
// the calls that set it.
TEST_F(StageSetupTest, TheModelSetUpPhaseHoldsForTheSetUpOnly) {
  rex::ClearDouble(s::SetModelSetupPhase);
  // A value the phase never takes, so the check on it fails if the sampling double below is not
  // reached.
  uint32_t during = 0xEE;
  // Takes the place of the plain double from SetUp. LoadFrontEndTextures runs between the two
  // SetModelSetupPhase calls, so it sees the word in the middle of the set-up.
  log_.Watch(*this, s::LoadFrontEndTextures, [&](PPCContext&, uint8_t* b) { during = tb::Load32(b, tb::kModelSetupPhase); });
  // Neither 0 nor 1, so both the value during the set-up and the one after it must come from
  // writes of the set-up.
  WriteU32(tb::kModelSetupPhase, 7);
  RunSetup(12);
  EXPECT_EQ(during, 1u);
  EXPECT_EQ(ReadU32(tb::kModelSetupPhase), 0u);
}

// The real ResetCharacterGlobals calls on to ResetAiGlobals, which gets its own double here so the
// test can count that call without running it.
TEST_F(StageSetupTest, TheCharactersStageResetRunsForReal) {
  rex::ClearDouble(s::ResetCharacterGlobals);
  auto& ai = Double(s::ResetAiGlobals);
  // Values unlike the expected ones: the id counter must go back to 5000, not to 0, while the slot
  // address and slot count both go to 0.
  WriteU32(tb::kNextCharacterIdWord, 5123);
  WriteU32(tb::kChrSlotsWord, 0x40001000);
  WriteU32(tb::kChrSlotCountWord, 9);
  RunSetup(12);
  EXPECT_EQ(ReadU32(tb::kNextCharacterIdWord), 5000u);
  EXPECT_EQ(ReadU32(tb::kChrSlotsWord), 0u);
  EXPECT_EQ(ReadU32(tb::kChrSlotCountWord), 0u);
  EXPECT_EQ(ai.count(), 1u);
}

// Two real routines run here. ClearGameWords0633EC and ClearPendingEntries must between them clear
// the two words and the entry table.
TEST_F(StageSetupTest, TheMenusStageStepsClearTheirWordsAndThePendingSprites) {
  rex::ClearDouble(s::ClearGameWords0633EC);
  rex::ClearDouble(s::ClearPendingEntries);
  WriteU32(tb::kGamePausedWord, 1);
  WriteU32(tb::kNetEndWaitStart, 777);
  // The first and the last entry stand for the whole table: a loop that stops one entry early
  // leaves the last one filled.
  const uint32_t last = tb::kPendingEntries + tb::kPendingEntrySize * (tb::kPendingEntryCount - 1);
  for (uint32_t a : {tb::kPendingEntries, last}) {
    WriteU32(a, 3);
    WriteU32(a + 4, 0x00090000);
    WriteU32(a + 12, 5);
  }
  WriteU32(last + 40, 0x11223344);  // a sprite's colour is left as it was
  RunSetup(12);
  EXPECT_EQ(ReadU32(tb::kGamePausedWord), 0u);
  EXPECT_EQ(ReadU32(tb::kNetEndWaitStart), 0u);
  // The three words are combined with OR, so the result is 0 when all of them are 0 and a single
  // leftover bit fails the check.
  for (uint32_t a : {tb::kPendingEntries, last})
    EXPECT_EQ(ReadU32(a) | ReadU32(a + 4) | ReadU32(a + 12), 0u) << std::hex << a;
  EXPECT_EQ(ReadU32(last + 40), 0x11223344u);
}

// Compares the whole log, not a selection, so an extra call, a lost call or a swapped pair fails
// the test.
TEST_F(StageSetupTest, AOnePlayerStageInOrder) {
  RunSetup(12);
  std::vector<std::string> expected = {
      "SetModelSetupPhase", "ClearGameWords0633EC", "LoadFrontEndTextures", "LoadStageRooms",
      "ApplyPlayerSettingsAtStageStart", "ResetStageMusic"};
  // The set-up asks for the count four times in a row. With one player nothing logged happens
  // between the calls: no factor, limit or option routine may appear here, which the
  // several-player test expects instead.
  for (int k = 0; k < 4; ++k) expected.push_back("CountPlayers");
  // The count is asked before the player's steps and again after them, as a loop does when it
  // tests its condition on each pass. The second SelectCurrentPlayer comes after that loop. The
  // model set-up phase ends after the player models but before the network tables and the AI model
  // preloads.
  for (const char* n : {"ResetObjectives", "ClearPendingEntries", "ResetModelPoolWords", "ResetActiveWorld",
                        "ObjectsStageReset", "ResetAiRecordTable", "ResetCharacterGlobals", "PreloadStageBodies",
                        "StageObjectSetup", "EffectPoolSetupA", "SetUpGlassShardPool", "ResetViewEffectState",
                        "RouteNetworkSetup", "HeldItemStageSetupA", "CountPlayers", "SelectCurrentPlayer",
                        "ResetPlayerItemSlots", "HeldItemStageSetupB", "PlayerSpawnSetup", "PlayerStageSetup",
                        "PlayerBodyStageSetup", "PlayerModelStageSetup", "CountPlayers", "SelectCurrentPlayer",
                        "SetModelSetupPhase", "NetObjectTableAddr", "NetObjectTableRebuild",
                        "NetStageObjectTableGet", "NetStageObjectsSetup", "PreloadAiPropModels",
                        "PreloadAiListModels"})
    expected.push_back(n);
  EXPECT_EQ(log_.names(), expected);

  // The same routine opens and closes the phase, so the log holds two calls: the first with 1, the
  // second with 0.
  auto character = log_.Calls("SetModelSetupPhase");
  EXPECT_EQ(character[0].r[0], 1u);
  EXPECT_EQ(character[1].r[0], 0u);
  for (const char* n : {"LoadStageRooms", "ResetStageMusic", "StageObjectSetup"})
    EXPECT_EQ(log_.Calls(n)[0].r[0], 12u) << n;
  EXPECT_EQ(log_.Calls("NetObjectTableRebuild")[0].r[0], kNetTable);
  EXPECT_EQ(log_.Calls("NetStageObjectsSetup")[0].r[0], kLobbyState);
  auto select = log_.Calls("SelectCurrentPlayer");
  // The first selection is the loop's player 0, the second the return to player 0 after the loop.
  // With one player both carry the same number; the several-player test tells them apart.
  EXPECT_EQ(select[0].r[0], 0u);
  EXPECT_EQ(select[1].r[0], 0u);
  EXPECT_EQ(ReadU32(kModifierListWord), 0u);
  // The sum is 0 only if neither call was made, as both counts are unsigned.
  EXPECT_EQ(log_.Count("RevertModifier") + log_.Count("ApplyModifiersForAllPlayers"), 0u);
  EXPECT_EQ(ReadF32(gm::kStageSetupRecord), 1.0f);
  EXPECT_EQ(ReadU32(tb::kGameWord0480), 1u);
}

TEST_F(StageSetupTest, GameStateAndStatisticsAreReset) {
  // The pause word is clear for every step of the set-up, not only at its end.
  uint32_t pause_during = 0xEE;
  // Samples offset 8 of the game state early in the run; if the word were cleared late, the
  // pattern 0xAAAAAAAA would be seen here.
  log_.Watch(*this, s::LoadFrontEndTextures,
             [&](PPCContext&, uint8_t* b) { pause_during = tb::Load32(b, tb::kGameStateBlock + 8); });
  RunSetup(12);
  EXPECT_EQ(pause_during, 0u);
  struct Word {
    uint32_t offset;
    uint32_t value;
  };
  // 0x3F800000 is the bit pattern of 1.0f, which lets float fields share a table with integer
  // words. An entry that expects the pattern states that the set-up must not write that word.
  const uint32_t one = 0x3F800000, pattern = 0xAAAAAAAA;
  // Offset 0 takes the stage number. Offset 0x20 is the word behind CurrentDifficulty, so the
  // difficulty survives the set-up, while 0x38, the match time, goes back to 0 and 0x40, the
  // second match time, is kept.
  const Word state[] = {{0x00, 12}, {0x04, pattern}, {0x08, 0},       {0x0C, 1},       {0x10, one},
                        {0x14, 0},  {0x18, 0},       {0x1C, one},     {0x20, pattern}, {0x24, 0},
                        {0x28, 0},  {0x2C, 0},       {0x30, 0},       {0x34, 0},       {0x38, 0},
                        {0x3C, pattern}, {0x40, pattern}, {0x44, 0},  {0x48, 0}};
  for (const auto& w : state) EXPECT_EQ(ReadU32(tb::kGameStateBlock + w.offset), w.value) << std::hex << w.offset;

  // Offsets 68 and 80 start at 0x7FFFFFFF, the largest signed 32-bit value, not at 0. Offsets 32
  // and 108 lie on either side of the fields that are reset and must keep the pattern.
  const Word stats[] = {{36, 0}, {40, 0}, {44, 0}, {48, 0}, {52, 0}, {56, 0}, {60, 0}, {64, 0},
                        {68, 0x7FFFFFFF}, {72, 0}, {76, 0}, {80, 0x7FFFFFFF}, {84, 0}, {88, 0},
                        {92, one}, {96, 0}, {100, one}, {32, pattern}, {108, pattern}};
  // All four records are reset although one player is present. In the word at +104 guest memory is
  // big-endian, so the kept byte +105 is the second highest one and the word reads 0x00AA0000.
  for (uint32_t k = 0; k < 4; ++k) {
    for (const auto& w : stats) EXPECT_EQ(Stat(k, w.offset), w.value) << k << " +" << w.offset;
    // Bytes +104, +106 and +107 cleared; +105 kept.
    EXPECT_EQ(Stat(k, 104), 0x00AA0000u) << k;
  }
  // With one player the limits are not taken from the set-up row, so the figures from SetUp stand.
  EXPECT_EQ(ReadU32(tb::kMatchTimeLimit), 1111u);
  EXPECT_EQ(ReadU32(tb::kMatchScoreLimit), 2222u);
}

TEST_F(StageSetupTest, SeveralPlayersTakeFactorsAndLimitsFromTheFrontEnd) {
  // Any count but one takes the front end's figures, none as well as two.
  for (uint32_t players : {2u, 0u}) {
    // Type 0 takes the factor at +92 from the per-player routine, type 4 uses the fixed 0.5 for
    // all players. The factor at +100 does not depend on the type.
    for (uint32_t type : {0u, 4u}) {
      SCOPED_TRACE(testing::Message() << players << " players, type " << type);
      players_ = players;
      game_type_ = type;
      RunSetup(12);
      // The four records are filled whatever the count: with two players or none, records 2 and 3
      // still get theirs. For type 0, j = 3 gives 13.0 at +92 and 23.0 at +100.
      for (uint32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(StatF(j, 92), type == 4 ? 0.5f : 10.0f + j) << j;
        EXPECT_EQ(StatF(j, 100), 20.0f + j) << j;
        EXPECT_EQ(ReadU8(tb::kPlayerStatsRecords + 112 * j + 106), 0xAA) << j;  // kept with several players
      }
      EXPECT_EQ(Stat(4, 92), 0xAAAAAAAAu);  // the record after the four is not theirs
      EXPECT_EQ(Stat(4, 100), 0xAAAAAAAAu);
      EXPECT_EQ(ReadU32(tb::kMatchTimeLimit), 3600u);
      EXPECT_EQ(ReadU32(tb::kMatchScoreLimit), 25u);
      // The options are applied for four players, but the model set-up on the next line runs once
      // per counted player, so with a count of 0 it does not run at all.
      EXPECT_EQ(log_.Count("ApplyPlayerOptionsAtStageStart"), 4u);
      EXPECT_EQ(log_.Count("PlayerModelStageSetup"), players);
      auto select = log_.Calls("SelectCurrentPlayer");
      // One selection per counted player plus the final return to player 0: three calls for two
      // players, one for none. The assertion stops the test here if the size is wrong, since the
      // lines below index the list.
      ASSERT_EQ(select.size(), players + 1);
      for (uint32_t j = 0; j < players; ++j) EXPECT_EQ(select[j].r[0], j);
      EXPECT_EQ(select.back().r[0], 0u);
    }
  }
}

// The real row readers replace the doubles, whose 3600 and 25 differ from the figures written
// here, so a double left in place would be noticed.
TEST_F(StageSetupTest, TheLimitsComeFromTheChosenSetUpRow) {
  rex::ClearDouble(s::CurrentSetupRowTime);
  rex::ClearDouble(s::CurrentSetupRowValue);
  // One player would keep the old limits and never show the row's figures.
  players_ = 2;
  WriteU32(tb::kSetupRowIndex, 3);
  // Rows are 12 bytes. Row 3 starts at byte 36, so the time lies at byte 40 of the table and the
  // value at byte 44.
  WriteU32(tb::kSetupRows + 12 * 3 + 4, 7200);  // ticks
  WriteU32(tb::kSetupRows + 12 * 3 + 8, 15);
  RunSetup(12);
  EXPECT_EQ(ReadU32(tb::kMatchTimeLimit), 7200u);
  EXPECT_EQ(ReadU32(tb::kMatchScoreLimit), 15u);
}

// The switch word decides whether modifier 28 is touched at all, and the selection byte then
// decides between applying and reverting it.
TEST_F(StageSetupTest, ModifierTwentyEightFollowsItsSelection) {
  struct Case {
    uint32_t switch_word;
    uint8_t selected;
    size_t reverts, applies;
  };
  // With the switch word 0, a selected modifier causes neither call. With it set, an unselected
  // modifier is reverted and a selected one applied, once in both cases and never both together.
  const Case cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 1}};
  for (const auto& c : cases) {
    WriteU32(kSwitchWord, c.switch_word);
    WriteU8(kSelection28, c.selected);
    RunSetup(12);
    EXPECT_EQ(log_.Count("RevertModifier"), c.reverts);
    EXPECT_EQ(log_.Count("ApplyModifiersForAllPlayers"), c.applies);
    // Picks the list of whichever call the case expects. In the first case that list is empty, so
    // the loop has nothing to check and the two counts above carry the case.
    for (const auto& call : log_.Calls(c.reverts ? "RevertModifier" : "ApplyModifiersForAllPlayers"))
      EXPECT_EQ(call.r[0], 28u);
  }
}

TEST_F(StageSetupTest, TheFrontEndSetsUpItsScreensAndNoPlayers) {
  // The switch is on, so the absence of both modifier calls further down is due to the front end's
  // branch and not to a switch left at 0.
  WriteU32(kSwitchWord, 1);
  RunSetup(90);
  // The rooms come first: the view range reads the stage's scale they set.
  EXPECT_EQ(log_.Only({"LoadFrontEndTextures", "LoadStageRooms", "SelectStageViewRange", "ClearScreenHistory",
                       "ResetObjectives"}),
            (std::vector<std::string>{"LoadFrontEndTextures", "LoadStageRooms", "SelectStageViewRange",
                                      "ClearScreenHistory", "ResetObjectives"}));
  EXPECT_EQ(log_.Calls("LoadStageRooms")[0].r[0], 90u);
  auto view_range = log_.Calls("SelectStageViewRange")[0];
  EXPECT_EQ(view_range.r[0], 90u);
  EXPECT_EQ(view_range.r[1], 0u);
  for (const char* n : {"ResetStageMusic", "CountPlayers", "RevertModifier",
                        "ApplyModifiersForAllPlayers", "RouteNetworkSetup", "SelectCurrentPlayer"})
    EXPECT_EQ(log_.Count(n), 0u) << n;
  for (const char* n : {"StageObjectSetup", "ResetAiRecordTable", "EffectPoolSetupA", "NetStageObjectsSetup"})
    EXPECT_EQ(log_.Count(n), 1u) << n;
  // The pattern still stands where a stage would have written 0x7FFFFFFF, so the statistics reset
  // was skipped.
  EXPECT_EQ(Stat(0, 68), 0xAAAAAAAAu);
  // The 5 from SetUp is still there, whereas a run on stage 12 clears this word.
  EXPECT_EQ(ReadU32(kModifierListWord), 5u);
  // The game state is still given its stage number; the branch for the front end leaves out the
  // players, not the state.
  EXPECT_EQ(ReadU32(tb::kGameStateBlock), 90u);
}

// The stage start runs the real player table, item slot reset, menu reset and
// profile apply: the menu comes back closed whatever the last stage left, the
// profile's volumes reach the audio code, and its control layout only reaches
// a player alone.
TEST_F(StageSetupTest, TheStageStartClosesTheMenuAndAppliesTheProfile) {
  // Free guest addresses chosen by the test: the first for two player records 0x2200 apart, the
  // second for the profile slot.
  constexpr uint32_t kRecords = 0x40100000, kSlot = 0x42000000;
  constexpr uint32_t kMenuEffectFirst = 0x8242458C, kMenuEffectLast = 0x82424680;
  // With the real CountPlayers back, the count follows the player table built below and no longer
  // players_.
  for (auto* slot : tb::test::SlotList{&s::ApplyPlayerSettingsAtStageStart, &s::ResetPlayerItemSlots, &s::SelectCurrentPlayer,
                     &s::CountPlayers})
    rex::ClearDouble(*slot);
  tb::test::PlayerRecordBuilder(base(), kRecords).Slot(0).Current();
  tb::test::PlayerRecordBuilder(base(), kRecords + 0x2200).Slot(1);
  // Player 0 is tied to the profile slot and any other player gets 0, so the settings in this test
  // come from a single slot.
  Double(s::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
  Double(s::PlayerSlotByPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? kSlot : 0; });
  // Two different volumes, so the checks can tell which one reached the music and which one the
  // sound effects.
  Double(s::GetPlayerVolumeA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40; });
  Double(s::GetPlayerVolumeB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x80; });
  auto& music = Double(s::SetMusicVolume);
  auto& effects = Double(s::SetSoundEffectsVolume);
  auto& marked = Double(s::MarkPlayerSettingsChanged);
  InstallFunctionTable();
  // The control layout held by the slot. It must reach the player record in the second run but not
  // in the first.
  WriteU8(kSlot + 796, 3);
  // Puts the words into a state that differs from what the set-up should leave. It is called
  // before both runs, because the first run has already reset them and the second would otherwise
  // prove nothing.
  auto leave_a_stage = [&] {
    WriteU32(tb::kInGameMenuPage, 2);
    WriteU32(tb::kMenuSection, 1);
    WriteU32(tb::kMenuStickReadyV, 1);
    WriteU32(tb::kMenuFlicker, 130);
    WriteU32(tb::kQuitToFrontEnd, 1);
    WriteF32(tb::kItemPagePosition, 7.0f);
    // Expected back in kMenuHighlightColour: the menu reset copies the text colour there, so the
    // value has to be in place before the run.
    WriteU32(tb::kMenuTextColour, 0x11223344);
    for (uint32_t p : {kRecords, kRecords + 0x2200}) {
      WriteU32(p + 4756, 1);
      WriteU32(p + 4776, 5);
    }
    // A layout of 5 is neither the 0 of the reset nor the 3 of the slot, so the result shows which
    // of the two was written last.
    WriteU32(kRecords + 8412, 5);
    WriteU32(kRecords + 8424, 0);
    for (uint32_t a : {kMenuEffectFirst, kMenuEffectLast}) WriteU32(a, 7);
  };
  leave_a_stage();
  RunSetup(12);
  EXPECT_EQ(ReadU32(tb::kInGameMenuPage), 0u);
  EXPECT_EQ(ReadU32(tb::kMenuSection), 4u);
  EXPECT_EQ(ReadU32(tb::kMenuStickReadyV), 0u);
  EXPECT_EQ(ReadU32(tb::kMenuFlicker), 224u);
  EXPECT_EQ(ReadU32(tb::kMenuExtraSoundChance), 0xF800u);
  EXPECT_EQ(ReadU32(kMenuEffectFirst), 0xFFFFFFFFu);  // the menu effect's first and last start words
  EXPECT_EQ(ReadU32(kMenuEffectLast), 50u);
  EXPECT_EQ(ReadU32(tb::kQuitToFrontEnd), 0u);
  EXPECT_EQ(ReadF32(tb::kItemPagePosition), 0.0f);
  // The colour written to kMenuTextColour, now found in the highlight word.
  EXPECT_EQ(ReadU32(tb::kMenuHighlightColour), 0x11223344u);
  for (uint32_t p : {kRecords, kRecords + 0x2200}) {
    EXPECT_EQ(ReadU32(p + 4756), 0u);  // both players' item slots reset
    EXPECT_EQ(ReadU32(p + 4776), 0xFFFFFFFFu);
  }
  ASSERT_EQ(music.count(), 1u);
  // The volumes go out multiplied by 256: 0x80 from GetPlayerVolumeB becomes 0x8000 for the music,
  // and 0x40 from GetPlayerVolumeA becomes 0x4000 for the effects.
  EXPECT_EQ(music.last().r[0], 0x8000u);
  EXPECT_EQ(effects.last().r[0], 0x4000u);
  EXPECT_EQ(ReadU32(kRecords + 8412), 0u);  // two players: no layout from the profile
  EXPECT_EQ(ReadU32(kRecords + 8424), 1u);

  // The table holds one 4-byte record address per player, so + 4 is player 1's entry. With it 0
  // the real count finds one player, which is what allows the layout to be applied.
  WriteU32(tb::kPlayerRecords + 4, 0);  // player 1 gone
  leave_a_stage();
  RunSetup(12);
  EXPECT_EQ(ReadU32(kRecords + 8412), 3u);  // applied after the reset
  EXPECT_EQ(ReadF32(kRecords + 8416), 3.0f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRecords + 8420)), -30);
  EXPECT_EQ(ReadU32(kRecords + 8424), 1u);
  EXPECT_EQ(ReadU32(tb::kInGameMenuPage), 0u);
  EXPECT_EQ(marked.count(), 0u);  // the slot already holds layout 3
}

}  // namespace

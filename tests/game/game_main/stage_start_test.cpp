// The one-time start-up before the first stage and the start of a stage: its
// player count, the network steps and the one-tick step after it.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/effects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_main/game_main.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/game_menus.h"
#include "game_menus/player_records.h"
#include "game_menus/player_table.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/session_control.h"
#include "matchmaking/matchmaking.h"
#include "net_transport/net_transport.h"
#include "players/record_accessors.h"
#include "support/call_log.h"

namespace {

namespace gm = tb::game_main;
namespace s = tb::slots;
using tb::PPCContext;
using tb::test::CallLog;

// Calls the one-time start-up and the stage start with the routines below them doubled, and checks
// the order of steps, the arguments passed and a few words written. The first fixture builds the
// record that the start-up reads its random seed from, so the seed is a known number. The second
// answers the network and player questions from its members; a test sets these, calls Start and
// then reads the player count given to BuildPlayerOrder and the steps that followed.
constexpr uint32_t kKernelRecord = 0x82A00000;

// The random seed routine is left out of the common doubles, so a test can choose between logging
// it and letting the real generator run.
class FirstStageStartTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The seed is found in two steps: the import word holds the record's address, and the running
    // count lies 16 bytes into that record. Both must be written before FirstStageStart is called.
    WriteU32(gm::kTickCountRecordImport, kKernelRecord);
    WriteU32(kKernelRecord + 16, 0x12345678);
  }
  // A separate method and not part of SetUp, since a test may clear one of these doubles again and
  // has to do so after they are installed.
  void WatchSteps() {
    log_.Watch(*this, {&s::LoadAllTextBanks, &s::ResetPlayerStatFloats, &s::FrameClockReset,
                       &s::EffectMatrixReset, &s::CharacterTablesStartEntry, &s::CountHeadLists, &s::StageDefaultsInit,
                       &s::InitFrontEndState, &s::StageStart});
  }
  CallLog log_;
};

TEST_F(FirstStageStartTest, StepsRunInOrderAndSeedFromTheRunningCount) {
  WatchSteps();
  // Seeding is logged here without a body, so the generator keeps its state and the argument can
  // be checked below.
  log_.Watch(*this, s::SeedRandom, {});
  Call(s::FirstStageStart);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"LoadAllTextBanks", "ResetPlayerStatFloats", "FrameClockReset",
                                                    "EffectMatrixReset", "CharacterTablesStartEntry", "CountHeadLists",
                                                    "StageDefaultsInit", "InitFrontEndState", "SeedRandom",
                                                    "StageStart"}));
  EXPECT_EQ(log_.Calls("SeedRandom")[0].r[0], 0x12345678u);
}

TEST_F(FirstStageStartTest, TheHeadAndBodyListsAreCountedOnce) {
  WatchSteps();
  // Has to follow WatchSteps, which would put the double back over the real counting routine.
  rex::ClearDouble(s::CountHeadLists);
  log_.Watch(*this, s::SeedRandom, {});
  // Covers a filled list, an empty one and another filled one with a different length, so a count
  // stored in the wrong word is noticed.
  const std::pair<uint32_t, uint32_t> lists[] = {
      {tb::kRandomBodyList, 3}, {tb::kCyclingHeadList, 0}, {tb::kFixedHeadList, 2}};
  for (const auto& [list, n] : lists) {
    // The entries count up from 0, so each filled list starts with a 0 entry. The count must not
    // stop there, but at the 0xFFFFFFFF behind the entries: 0, 1, 2, end gives 3, and a list that
    // starts with the end mark gives 0.
    for (uint32_t i = 0; i < n; ++i) WriteU32(list + 4 * i, i);
    WriteU32(list + 4 * n, 0xFFFFFFFF);
  }
  Call(s::FirstStageStart);
  EXPECT_EQ(ReadU32(tb::kRandomBodyCountWord), 3u);
  EXPECT_EQ(ReadU32(tb::kCyclingHeadCountWord), 0u);
  EXPECT_EQ(ReadU32(tb::kFixedHeadCountWord), 2u);
}

// Proves the seeding by its effect: the numbers drawn after the start must equal those drawn after
// seeding by hand with the same count.
TEST_F(FirstStageStartTest, TheSeedReachesTheSharedGenerator) {
  WatchSteps();
  // Drawing moves the generator on, so a reseed is needed before each sequence that is compared.
  auto draws = [this] {
    std::vector<uint32_t> v;
    for (int i = 0; i < 4; ++i) v.push_back(Call(s::RandomInt).u32());
    return v;
  };
  Call(s::InitRandom);
  Call(s::FirstStageStart);
  const auto after_start = draws();
  Call(s::SeedRandom, {0x12345678});
  EXPECT_EQ(draws(), after_start);
  // A seed one higher must give other numbers; without this check a generator that ignores its
  // seed would pass.
  Call(s::SeedRandom, {0x12345679});
  EXPECT_NE(draws(), after_start);
}

// Holds the answers to the network questions as members. Their defaults describe a local game with
// one player.
class StageStartTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    log_.Watch(*this,
               {&s::IsNetworkGame, &s::GetMatchPlayerCount, &s::NetMultiplayerFlagGet, &s::BuildPlayerOrder,
                &s::StageSetup, &s::NetworkGameStartFlag, &s::SetPlayerCharacterNetFlag, &s::SessionStageStartFlags,
                &s::SessionStageStartFlagsB, &s::NetPlayersStageStartA, &s::NetPlayersStageStartB,
                &s::SessionControlGet, &s::NetStageStartPlayers},
               {{"IsNetworkGame", [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; }},
                {"GetMatchPlayerCount", [this](PPCContext& c, uint8_t*) { c.r3.u64 = match_players_; }},
                {"NetMultiplayerFlagGet", [this](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer_; }},
                {"NetworkGameStartFlag", [this](PPCContext& c, uint8_t*) { c.r3.u64 = playing_; }},
                {"SessionControlGet", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x830850E8; }}});
  }
  // Sets the mission-complete byte to 1 and the step override to -1, the opposite of what a start
  // should leave, so the 0 and the 1 checked later must come from StageStart.
  void Start(int32_t stage) {
    log_.Clear();
    WriteU32(gm::kCurrentStage, static_cast<uint32_t>(stage));
    WriteU8(gm::kMissionComplete, 1);
    WriteU32(gm::kFrameStepOverride, static_cast<uint32_t>(-1));
    Call(s::StageStart);
  }
  CallLog log_;
  uint32_t network_ = 0, match_players_ = 1, multiplayer_ = 0, playing_ = 0;
};

TEST_F(StageStartTest, PlayerCountOfTheStage) {
  struct Case {
    const char* name;
    int32_t stage;
    uint32_t network, match_players, multiplayer;
    int32_t local_word;
    int32_t players;
  };
  // The front end gives 0 whatever the other inputs say. A local game uses the count word, raised
  // to 1 when it is 0 or negative. A network game ignores that word and takes the match count,
  // except that a count of 1 with the multiplayer flag set becomes 2.
  const Case cases[] = {
      {"front end", 90, 1, 3, 1, 3, 0},
      {"local, count word 3", 12, 0, 1, 0, 3, 3},
      {"local, count word 0", 12, 0, 1, 0, 0, 1},
      {"local, count word negative", 12, 0, 1, 0, -2, 1},
      {"network, one player, multiplayer", 12, 1, 1, 1, 3, 2},
      {"network, one player", 12, 1, 1, 0, 3, 1},
      {"network, three players", 12, 1, 3, 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network_ = c.network;
    match_players_ = c.match_players;
    multiplayer_ = c.multiplayer;
    WriteU32(gm::kStagePlayerCountWord, static_cast<uint32_t>(c.local_word));
    Start(c.stage);
    auto order = log_.Calls("BuildPlayerOrder");
    // The count check indexes this list, so the test must stop here if BuildPlayerOrder was not
    // called exactly once.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(order[0].r[0]), c.players);
    EXPECT_EQ(log_.Calls("StageSetup").at(0).r[0], static_cast<uint32_t>(c.stage));
    EXPECT_EQ(ReadU8(gm::kMissionComplete), 0);
    // The override is 1 after the start, which gives the one-tick step.
    EXPECT_EQ(ReadU32(gm::kFrameStepOverride), 1u);
  }
}

TEST_F(StageStartTest, NetworkStepsFollowTheSetUp) {
  network_ = 1;
  playing_ = 1;
  match_players_ = 2;
  const std::vector<std::string> kLater = {
      "NetworkGameStartFlag", "SetPlayerCharacterNetFlag", "SessionStageStartFlags", "SessionStageStartFlagsB",
      "NetPlayersStageStartA", "NetPlayersStageStartB", "SessionControlGet", "NetStageStartPlayers"};
  // Keeps the network steps in the order they were logged and drops the others, so the lists below
  // need not repeat the calls for the count and the set-up.
  auto later = [&] {
    std::vector<std::string> v;
    for (const auto& n : log_.names())
      if (std::find(kLater.begin(), kLater.end(), n) != kLater.end()) v.push_back(n);
    return v;
  };
  Start(12);
  EXPECT_EQ(later(), (std::vector<std::string>{"NetworkGameStartFlag", "SetPlayerCharacterNetFlag", "SessionStageStartFlags",
                                               "NetPlayersStageStartA", "SessionControlGet",
                                               "NetStageStartPlayers"}));
  EXPECT_EQ(log_.Calls("NetStageStartPlayers")[0].r[0], 0x830850E8u);
  // The front end takes the B versions of the two paired steps and ends there, without asking for
  // the session control.
  Start(90);
  EXPECT_EQ(later(), (std::vector<std::string>{"NetworkGameStartFlag", "SetPlayerCharacterNetFlag",
                                               "SessionStageStartFlagsB", "NetPlayersStageStartB"}));
  // Without a network game the start flag is still asked for, and its 0 skips the character flag
  // and the session steps. The last two steps run on a stage all the same.
  network_ = 0;
  playing_ = 0;
  Start(12);
  EXPECT_EQ(later(), (std::vector<std::string>{"NetworkGameStartFlag", "SessionControlGet", "NetStageStartPlayers"}));
  // The set-up comes before every network step.
  EXPECT_EQ(log_.names()[0], "IsNetworkGame");
  EXPECT_EQ(log_.names()[1], "BuildPlayerOrder");
  EXPECT_EQ(log_.names()[2], "StageSetup");
}

}  // namespace

// The match set-up checks and the players' item pairs.
#include <array>
#include <utility>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "stage_words/stage_words.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "player_control/player_control.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;

class MatchChecksTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kSlot = 0x42000000;
  void SetUp() override {
    GuestBench::SetUp();
    Double(slots::GetMatchPlayerCount, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::PrimaryPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    Double(slots::TestPlayerOptionBit,
           [this](PPCContext& c, uint8_t*) { c.r3.u64 = (option_bits_ >> c.r4.u32) & 1; });
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_flag_; });
    // Answers in the query record, as the object list's walk does: its
    // current object, and r3 left as the record's address.
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      query_args_ = {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32};
      Store32(b, c.r3.u32 + 12, static_cast<uint32_t>(own_object_));
    });
    DoubleReturning(slots::NetPlayerSettingGet, 1);
    Double(slots::PlayerEliminatedCheck, [this](PPCContext& c, uint8_t*) { c.r3.u64 = eliminated_; });
    DoubleReturning(slots::InGameCounterPositive, 0);
    Double(slots::IsModifierActiveForCurrentPlayer,
           [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 75 && any_stage_; });
    Double(slots::StageCompletionAnyPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 7 ? 1 : 0; });
  }
  void GameType(uint32_t type, uint8_t minimum, uint8_t maximum) {
    WriteU32(kGameTypeIndex, type);
    WriteU8(fe::kGameTypeTable + 4 * type + 2, minimum);
    WriteU8(fe::kGameTypeTable + 4 * type + 3, maximum);
  }
  void StageRow(uint32_t row, uint32_t present, int32_t maximum, int32_t key) {
    const uint32_t at = fe::kMultiplayerStageTable + 24 * row;
    WriteU32(at + 12, static_cast<uint32_t>(key));
    WriteU32(at + 16, present);
    WriteU32(at + 20, static_cast<uint32_t>(maximum));
  }
  int32_t Layout() {
    Call(slots::UpdateViewLayout);
    return static_cast<int32_t>(ReadU32(kViewLayout));
  }
  uint64_t players_ = 1, slot_ = kSlot, option_bits_ = 0, network_ = 0, net_flag_ = 0, own_object_ = 0,
           eliminated_ = 0;
  std::array<uint32_t, 4> query_args_{};
  bool any_stage_ = false;
};

TEST_F(MatchChecksTest, EnoughPlayersFollowsTheGameTypeRow) {
  struct Case {
    uint64_t players;
    uint32_t type;
    uint8_t minimum, maximum, fourth_team;
    uint64_t want;
  };
  const Case cases[] = {
      {1, 0, 2, 4, 0, 0},  // a local game counts one player
      {2, 0, 2, 4, 0, 1}, {4, 0, 2, 4, 0, 1}, {5, 0, 2, 4, 0, 0},
      {3, 6, 2, 4, 1, 0},  // the fourth player on the second side needs four
      {4, 6, 2, 4, 1, 1}, {3, 6, 2, 4, 0, 1}, {3, 6, 2, 4, 2, 1},
      {3, 1, 4, 3, 0, 0},  // a row whose maximum is below its minimum
  };
  for (const Case& c : cases) {
    players_ = c.players;
    GameType(c.type, c.minimum, c.maximum);
    WriteU8(fe::kPlayerTeams + 3, c.fourth_team);
    EXPECT_EQ(Call(slots::EnoughPlayersForGameType).r3, c.want)
        << c.players << " players, type " << c.type << " team " << int{c.fourth_team};
  }
}

TEST_F(MatchChecksTest, TheViewLayoutFollowsThePlayersAndTheOptions) {
  players_ = 3;
  EXPECT_EQ(Layout(), 0);
  players_ = 2;
  EXPECT_EQ(Layout(), 1);
  option_bits_ = 1u << 15;
  EXPECT_EQ(Layout(), 2);
  slot_ = 0;  // no primary slot: both bits clear
  EXPECT_EQ(Layout(), 1);
  players_ = 1;
  EXPECT_EQ(Layout(), 3);

  // A network game with the single-view option: one view unless this
  // machine's player is out.
  slot_ = kSlot;
  players_ = 4;
  network_ = 1;
  net_flag_ = 1;
  option_bits_ = 1u << 14;
  EXPECT_EQ(Layout(), 3);
  // The real flag counts this machine's numbered players: two of them keep
  // their own views.
  rex::ClearDouble(slots::NetFlagGet);
  for (auto [numbered, layout] : {std::pair{2, 0}, {1, 3}}) {
    WriteU8(kNetPlayersNumbered, static_cast<uint8_t>(numbered));
    EXPECT_EQ(Layout(), layout) << numbered << " numbered";
  }
  own_object_ = 0x42100000;
  EXPECT_EQ(Layout(), 3);
  eliminated_ = 1;
  EXPECT_EQ(Layout(), 0);
  // The walk takes this machine's own player objects through a record on
  // the guest stack.
  const uint32_t stack_top = kStackBase + kStackSize;
  EXPECT_GE(query_args_[0], kStackBase);
  EXPECT_LT(query_args_[0], stack_top);
  EXPECT_EQ(query_args_[1], 2u);
  EXPECT_EQ(query_args_[2], 0u);
  EXPECT_EQ(query_args_[3], kNetObjectTypePlayer);
  // The port's single-view flag wins.
  WriteU8(fe::kPortSingleViewFlag, 1);
  EXPECT_EQ(Layout(), 3);
}

TEST_F(MatchChecksTest, AStageIsAvailableWhenPresentRoomyAndOpen) {
  players_ = 2;
  StageRow(1, 1, 2, -1);  // no completion needed
  StageRow(2, 1, 4, 7);   // completed
  StageRow(3, 1, 4, 9);   // not completed
  StageRow(4, 0, 4, -1);  // not present
  StageRow(5, 1, 1, -1);  // no room
  for (auto [row, want] : {std::pair{1u, 1u}, {2u, 1u}, {3u, 0u}, {4u, 0u}, {5u, 0u}, {15u, 0u}})
    EXPECT_EQ(Call(slots::StageAvailable, {row}).r3, want) << row;
  any_stage_ = true;  // modifier 75 opens every present row with room
  EXPECT_EQ(Call(slots::StageAvailable, {3}).r3, 1u);
  EXPECT_EQ(Call(slots::StageAvailable, {5}).r3, 0u);
}

TEST_F(MatchChecksTest, TheModelDisplayStateTests) {
  for (uint8_t state : {0, 2, 9, 0x82}) {
    WriteU8(kModelDisplaySettings, state);  // the display's state byte
    EXPECT_EQ(Call(slots::ModelDisplayStateIs2).r3, state == 2 ? 1u : 0u);
    EXPECT_EQ(Call(slots::ModelDisplayStateIs9).r3, state == 9 ? 1u : 0u);
  }
}

TEST_F(MatchChecksTest, AnItemPairGoesToTheCurrentPlayersEntryOnly) {
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kPlayerCarryPairs + 4 * i, 0xEE);
  DoubleReturning(slots::GetCurrentPlayerIndex, 2);
  Call(slots::RecordPlayerItemPair, {0x11, 0x22});
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(ReadU32(kPlayerCarryPairs + 4 * i), i == 4 ? 0x11u : i == 5 ? 0x22u : 0xEEu) << i;
  DoubleReturning(slots::GetCurrentPlayerIndex, 4);  // no fifth entry
  Call(slots::RecordPlayerItemPair, {0x33, 0x44});
  EXPECT_EQ(ReadU32(kPlayerCarryPairs + 32), 0u);
}

// The primary player's settings go to the profile slot in use.
TEST_F(MatchChecksTest, SavingThePrimarySettingsStoresTheActiveProfileSlot) {
  DoubleReturning(slots::ActiveProfileSlot, 3);
  tb::test::CallRecorder& store = Double(slots::StoreProfileSlot);
  Call(slots::SavePrimaryPlayerSettings);
  ASSERT_EQ(store.count(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(store.last().r[0]), 3u);
}

}  // namespace

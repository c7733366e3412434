// The split-screen layout of a networked single-view match asks whether the
// local player is out; both checks run for real behind it.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "players/option_bits.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/player_slots.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kChecksPlayers[2] = {0x40100000, 0x40110000};
constexpr uint32_t kChecksSlot = 0x42000000, kChecksObject = 0x42100000;

class MatchPlayerChecksTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kChecksPlayers[0]).Slot(0).Current();
    PlayerRecordBuilder(base(), kChecksPlayers[1]).Slot(1);
    Double(slots::GetMatchPlayerCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    Double(slots::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kChecksSlot; });
    Double(slots::TestPlayerOptionBit, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 14 ? 1 : 0; });
    Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::NetFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // The walk leaves this machine's player object in the query record.
    Double(slots::NetObjectQueryFirst,
           [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + 12, kChecksObject); });
    Double(slots::NetPlayerSettingGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = number_; });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_game_; });
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
  }
  void Tally(uint32_t record, uint32_t against, int32_t value) {
    WriteU32(kPlayerStatsRecords + kPlayerStatsRecordSize * record + 36 + 4 * against, static_cast<uint32_t>(value));
  }
  // 3: the single view; 1: two panes, the player is out and watches both.
  uint32_t Layout() {
    EXPECT_FALSE(Call(slots::UpdateViewLayout).stopped);
    return ReadU32(kViewLayout);
  }
  uint32_t number_ = 1, network_game_ = 1, game_type_ = 1;
};

TEST_F(MatchPlayerChecksTest, APlayerDownInGameTypeOneIsOutOnceTwoTalliesAgainstIt) {
  struct Case {
    int32_t death, tally_a, tally_b;
    uint32_t network_game, game_type;
    int32_t counter;
    uint32_t layout;
  } cases[] = {
      {0, 1, 1, 1, 1, 0, 3},   // alive: in play whatever the tallies
      {1, 1, 0, 1, 1, 0, 3},   // one against it: still in
      {1, 1, 1, 1, 1, 0, 1},   // two: out
      {2, 2, 0, 1, 1, 0, 1},
      {1, 1, 1, 1, 2, 0, 3},   // another game type respawns
      {1, 0, 0, 0, 2, 0, 1},   // a local game: down is out
      {0, 0, 0, 1, 1, 1, 1},   // the counter above 0 shows both panes too
      {0, 0, 0, 1, 1, -1, 3},
  };
  for (const Case& c : cases) {
    View<PlayerRecord>(base(), kChecksPlayers[1]).death_state = c.death;
    Tally(0, 1, c.tally_a);
    Tally(1, 1, c.tally_b);
    network_game_ = c.network_game, game_type_ = c.game_type;
    WriteU32(kInGameCounter, static_cast<uint32_t>(c.counter));
    EXPECT_EQ(Layout(), c.layout) << c.death << " " << c.tally_a << c.tally_b << " " << c.game_type << " "
                                  << c.counter;
  }
}

TEST_F(MatchPlayerChecksTest, ANumberPastTheFourPlayersIsNeverOut) {
  for (uint32_t n : {4u, 0xFFFFFFFFu}) EXPECT_EQ(Call(slots::PlayerEliminatedCheck, {n}).u32(), 0u) << n;
  EXPECT_EQ(Call(slots::PlayerEliminatedCheck, {2}).u32(), 0u);  // an empty slot
}

}  // namespace
}  // namespace tb::test

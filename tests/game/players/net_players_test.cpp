// Network-player lookups and the statistics copy over a walked object list.
#include "front_end_setup/front_end_setup.h"
#include "players/net_players.h"
#include "matchmaking/matchmaking.h"
#include "game/game_menus/menus_bench.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_transport.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Both answers are read from the members at call time, so a test changes the game kind by
// assigning network_ or mode_ between two calls.
class NetPlayersTest : public MenusBench {
 protected:
  // The low twelve bits are zero in all three, which lets the statistics test mask a property's
  // address back to its object.
  static constexpr uint32_t kA = 0x41000000, kB = 0x41001000, kC = 0x41002000;
  void SetUp() override {
    MenusBench::SetUp();
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    Double(slots::NetObjectIsLocal, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kA; });
  }
  uint32_t network_ = 1, mode_ = 2;
};

TEST_F(NetPlayersTest, PlayerLookupsCompareTheLowByte) {
  NetPlayers({{kA, 1}, {kB, 2}, {kC, 2}});
  // 0x102 has the low byte 2, which matches both kB and kC, and list order decides for kB.
  EXPECT_EQ(Call(slots::FindNetPlayerStateForPlayer, {0x102}).u32(), kB);  // the first of two
  EXPECT_EQ(Call(slots::FindNetPlayerStateForPlayer, {3}).u32(), 0u);
  Player(1).Current();
  EXPECT_EQ(Call(slots::FindNetPlayerStateForCurrentPlayer).u32(), kA);
  EXPECT_EQ(Call(slots::CurrentPlayerNetValue).u32(), 1u);
  EXPECT_EQ(Call(slots::PlayerNetValue, {2}).u32(), 0u);  // kB belongs to another console
  EXPECT_EQ(Call(slots::PlayerNetValue, {3}).u32(), 1u);  // no object
}

TEST_F(NetPlayersTest, UserLookupsKeepOrTruncateTheUserIndex) {
  NetPlayers({{kA, 1}, {kB, 3}});
  WriteU32(kA + 820, 0x100);
  WriteU32(kB + 820, 0);
  // Here the whole word counts: a lookup by low byte would see 0 in both objects and could not
  // tell 0x100 from 0.
  EXPECT_EQ(Call(slots::FindNetPlayerByUserIndex, {0x100}).u32(), kA);
  EXPECT_EQ(Call(slots::FindNetPlayerByUserIndex, {0}).u32(), kB);
  EXPECT_EQ(Call(slots::NetPlayerNumberForUser, {0x100}).s32(), 3);  // low byte 0 matches kB
  EXPECT_EQ(Call(slots::NetPlayerNumberForUser, {5}).s32(), -1);
  mode_ = 0;
  // In mode 0 the index itself comes back, and without a network game the answer is 0.
  EXPECT_EQ(Call(slots::NetPlayerNumberForUser, {5}).s32(), 5);
  network_ = 0;
  EXPECT_EQ(Call(slots::NetPlayerNumberForUser, {5}).s32(), 0);
}

TEST_F(NetPlayersTest, UserOfAPlayerByGameKind) {
  NetPlayers({{kA, 1}, {kB, 2}});
  WriteU32(kB + 820, 3);
  EXPECT_EQ(Call(slots::UserIndexForPlayer, {2}).s32(), 3);
  EXPECT_EQ(Call(slots::UserIndexForPlayer, {0}).s32(), -1);
  mode_ = 0;
  // Mode 0 hands the player to this routine instead of walking the objects, so player 1 gives 1 +
  // 10 = 11.
  Double(slots::LocalUserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 10; });
  EXPECT_EQ(Call(slots::UserIndexForPlayer, {1}).s32(), 11);
  network_ = 0;
  int32_t menu_user = 2;
  Double(slots::GetMenuPlayerIndex, [&](PPCContext& c, uint8_t*) { c.r3.s64 = menu_user; });
  EXPECT_EQ(Call(slots::UserIndexForPlayer, {3}).s32(), 2);
  menu_user = -1;
  // A negative menu index is turned into user 0 and not passed on.
  EXPECT_EQ(Call(slots::UserIndexForPlayer, {3}).s32(), 0);
}

TEST_F(NetPlayersTest, StatisticsCopySkipsPlayerNumbersOutsideTheTable) {
  Player(1);
  NetPlayers({{kA, 1}, {kB, 7}});
  // Every property answers its own index x 100 + the object's number.
  constexpr uint32_t kTable = 0x41100000;
  Stub(0x8240F000, "PropertyValue", [](PPCContext& c, uint8_t* b) {
    const uint32_t property = c.r3.u32;
    const uint32_t object = property & ~0xFFFu;
    // For kA's fifth property the offset is 1336 + 52 x 4 = 1544, which gives index 4 and the
    // value 401. The last offset, 1336 + 52 x 11 = 1908, stays below 0x1000, so the mask above
    // still finds the object.
    const uint32_t index = (property - object - 1336) / 52;
    c.r3.u64 = index * 100 + (object == kA ? 1 : 7);
  });
  Install();
  WriteU32(kTable + 24, 0x8240F000);
  for (uint32_t o : {kA, kB})
    for (uint32_t k = 0; k < 12; ++k) WriteU32(o + 1336 + 52 * k, kTable);
  tb::test::LogCapture log;
  Call(slots::CopyNetPlayerStats);
  // Statistics lie 112 bytes apart, so this is the entry for player 1, kA's number.
  const uint32_t stats = kPlayerStatsRecords + 112;
  EXPECT_EQ(ReadU32(stats + 28), 401u);
  EXPECT_EQ(ReadU32(stats + 48), 901u);
  // This field is one byte wide: 1001 is stored as 1001 - 3 x 256 = 233.
  EXPECT_EQ(ReadU8(stats + 104), static_cast<uint8_t>(1001));
  EXPECT_EQ(ReadU32(RecordAddress(1) + 8280), 1101u);
  EXPECT_EQ(query_args_.back(), 1u);
}

}  // namespace

#include "net_core/peer_records.h"
#include "peer_bench.h"

namespace tb::test {
namespace {

class NetStateTest : public PeerBench {};

TEST_F(NetStateTest, FlagIndicesPastTheTablesAreIgnored) {
  for (uint32_t i : {20u, 0xFFFFFFFFu}) Call(slots::NetEventFlagSet, {i});
  for (uint32_t i = 0; i < kNetEventFlagCount; ++i) EXPECT_EQ(State().event_flags[i], 0) << i;
  EXPECT_EQ(State().multiplayer, 0u) << "the word after the flags";
  Call(slots::NetEventFlagSet, {19});
  EXPECT_EQ(Call(slots::NetEventFlagGet, {19}).u32(), 1u);
  WriteU8(kNetStateBlock + offsetof(NetStateBlock, event_flags) + 20, 7);
  EXPECT_EQ(Call(slots::NetEventFlagGet, {20}).u32(), 0u);
  Call(slots::NetEventFlagClear, {19});
  EXPECT_EQ(Call(slots::NetEventFlagGet, {19}).u32(), 0u);

  Call(slots::UserEventFlagSet, {4, 0});
  Call(slots::UserEventFlagSet, {0, 20});
  for (uint8_t f : State().user_event_flags) EXPECT_EQ(f, 0);
  Call(slots::UserEventFlagSet, {3, 19});
  EXPECT_EQ(State().user_event_flags[3 * kNetEventFlagCount + 19], 1);
}

TEST_F(NetStateTest, MigrationAndOwnerWords) {
  for (uint32_t state = 0; state <= 5; ++state) {
    State().host_migration = state;
    EXPECT_EQ(Call(slots::NetPendingTest).u32(), state != 0 ? 1u : 0u) << state;
  }
  // Hosting: our own record has connection -1.
  EXPECT_EQ(Call(slots::NetSessionActiveGet).u32(), 1u);
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), -1);
  const uint32_t host = Join(6, 1);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), 6);
  EXPECT_EQ(Call(slots::NetSessionActiveGet).u32(), 0u);
  Call(slots::LobbyManagerSetActive, {host, 0});
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), -1) << "no owner";
}

}  // namespace
}  // namespace tb::test

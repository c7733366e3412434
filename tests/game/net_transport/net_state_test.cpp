/*
 * Calls the guest's accessors of the network state block and checks both what they return and what
 * they leave alone. Bounds and widths are tested by filling memory with a known byte, or planting
 * one beside a field, and looking at the neighbours afterwards. The session's owner is not set
 * directly: it follows from which peer record is marked active.
 */
#include <cstring>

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
  // Planted just behind the flags: a getter without a bound would return 7.
  WriteU8(kNetStateBlock + offsetof(NetStateBlock, event_flags) + 20, 7);
  EXPECT_EQ(Call(slots::NetEventFlagGet, {20}).u32(), 0u);
  Call(slots::NetEventFlagClear, {19});
  EXPECT_EQ(Call(slots::NetEventFlagGet, {19}).u32(), 0u);

  // User 4 would land on entry 80, one past the last, 3 * 20 + 19 = 79. Flag 20 of user 0 would
  // land on entry 20, which is user 1's flag 0, so each index needs its own bound.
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
  // Our own mark is cleared first, leaving the joined record as the active one when the owner is
  // looked up.
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), 6);
  EXPECT_EQ(Call(slots::NetSessionActiveGet).u32(), 0u);
  // Without an active record the answer is -1, the same as when hosting, so -1 alone does not tell
  // the two apart.
  Call(slots::LobbyManagerSetActive, {host, 0});
  EXPECT_EQ(Call(slots::LobbyOwnerIdGet).s32(), -1) << "no owner";
}

TEST_F(NetStateTest, AnInvitationIsCopiedWholeBesideItsNeighboursAndMarkedPending) {
  constexpr uint32_t kFrom = 0x5E000000;
  uint8_t* block = rex::GuestToHost(base(), kNetStateBlock);
  std::memset(block, 0xCD, sizeof(NetStateBlock));
  // The source bytes run from 1 to 0x80, all different and none equal to the 0xCD fill, so a wrong
  // offset or length shows.
  for (uint32_t i = 0; i < 0x80; ++i) WriteU8(kFrom + i, static_cast<uint8_t>(i + 1));
  Call(slots::NotificationDataCopy, {kFrom, kFrom + 0x10, kFrom + 0x20, 0x0009000A000B000Cull});
  const NetStateBlock& s = State();
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(s.invite_session_id[i], i + 1) << i;
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(s.invite_key[i], 0x11 + i) << i;
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(s.invite_host_address[i], 0x21 + i) << i;
  EXPECT_EQ(s.invite_pending.get(), 1u);
  EXPECT_EQ(s.invite_user_id.get(), 0x0009000A000B000Cull);
  // What lies around the copied fields keeps the scribble.
  EXPECT_EQ(s.title_address[0], 0xCD);
  EXPECT_EQ(s.title_address[35], 0xCD);
  EXPECT_EQ(s.debug_address[0], 0xCD);
  EXPECT_EQ(s.config.get(), 0xCDCDCDCDu);
}

TEST_F(NetStateTest, TheStatusRecordTakesAByteAndTwoWordsAtItsEnd) {
  constexpr uint32_t kRecord = 0x5E000000;
  for (uint32_t i = 0; i < 148; ++i) WriteU8(kRecord + i, 0xCD);
  Call(slots::NetStatusRecordSet, {kRecord, 0x1234, 0x11223344, 0x55667788});
  EXPECT_EQ(ReadU8(kRecord + 131), 0xCD);
  EXPECT_EQ(ReadU8(kRecord + 132), 0x34) << "the low byte";
  // The three bytes before the first word must survive, so the store is one byte wide.
  for (uint32_t i = 133; i < 136; ++i) EXPECT_EQ(ReadU8(kRecord + i), 0xCD) << i;
  EXPECT_EQ(ReadU32(kRecord + 136), 0x11223344u);
  EXPECT_EQ(ReadU32(kRecord + 140), 0x55667788u);
  EXPECT_EQ(ReadU32(kRecord + 144), 0xCDCDCDCDu);
}

TEST_F(NetStateTest, TheBlocksAddressesAndItsSimpleWords) {
  // Written out as numbers, so a shift in the layout cannot move both sides of the comparison.
  EXPECT_EQ(Call(slots::NetStatusBlockAddr).u32(), 0x8307C918u);
  EXPECT_EQ(Call(slots::NetLocalAddressAddr).u32(), 0x8307C7C8u) << "the title's address, 8 bytes in";
  for (uint8_t known : {0, 1}) {
    State().title_address_known = known;
    EXPECT_EQ(Call(slots::TitleAddressKnownGet).u32(), known);
  }
  // The word is kept whole, not reduced to 0 or 1.
  Call(slots::NetMultiplayerFlagSet, {0x12345678});
  EXPECT_EQ(State().multiplayer.get(), 0x12345678u);
  EXPECT_EQ(Call(slots::NetMultiplayerFlagGet).u32(), 0x12345678u);
}

}  // namespace
}  // namespace tb::test

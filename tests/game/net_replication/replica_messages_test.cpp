#include "game/net_transport/online_bench.h"
#include "net_replication/replica_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"

namespace tb::test {
namespace {

TEST(HistoryResendWindow, AResendIsMadeInsideTheHistoryEvenWhenItWraps) {
  struct Case {
    uint32_t u, next, first, last;
    bool made;
  } cases[] = {{1022, 4, 1020, 3, true},  {2, 4, 1020, 3, true},    {500, 4, 1020, 3, false},
               {1019, 4, 1020, 3, false}, {4, 4, 1020, 3, true},    {4, 9, 1020, 3, false},
               {10, 30, 10, 20, true},    {20, 30, 10, 20, true},   {21, 30, 10, 20, false},
               {9, 30, 10, 20, false},    {30, 30, 10, 20, true}};
  for (const auto& c : cases)
    EXPECT_EQ(HistoryResendCanBeMade(c.u, c.next, c.first, c.last), c.made) << c.u << " in " << c.first << ".." << c.last;
}

class ReplicaMessagesTest : public OnlineBench {
 protected:
  static constexpr uint32_t kStream = 0x5ED00000, kData = 0x5ED00100, kTables = 0x5ED10000;
  void SetUp() override {
    OnlineBench::SetUp();
    WriteU32(kReplicaSetupClassWord + 4 * kMessageOpClassId, slots::ReplicaSetupMessageClassId.guest_address());
    WriteU32(kPeerReadyClassWord, kTables);
    WriteU32(kTables + 4 * kMessageOpClassId, StandIn(slots::PeerReadyMessageClassId));
    WriteU32(kHistoryResendClassWord + 4 * kMessageOpClassId, StandIn(slots::HistoryResendMessageClassId));
    Double(slots::NetTimedStampB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 5000; });
    InstallFunctionTable();
  }
  uint32_t Write(rex::GuestFunctionSlot& writer, uint32_t m) {
    Call(slots::BitStreamInit, {kStream, kData, 512});
    Call(writer, {m, kStream});
    const uint32_t bits = static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream)));
    Call(slots::BitStreamInit, {kStream, kData, (bits + 7) / 8});
    return bits;
  }
  ReplicaSetupMessage& S(uint32_t m) { return View<ReplicaSetupMessage>(base(), m); }
};

TEST_F(ReplicaMessagesTest, ASetUpWithoutEntriesHasNoWidthField) {
  const uint32_t m = Call(slots::ReplicaSetupMessageCreate).u32();
  EXPECT_EQ(S(m).peer_id, kPeerIdInvalid);
  S(m).peer_id = 5;
  S(m).order = 1000;
  S(m).sync = 3;
  EXPECT_EQ(Write(slots::ReplicaSetupMessageWrite, m), 8u + 5 + 7 + 1 + 10 + 8 + 1);
  const uint32_t back = Call(slots::ReplicaSetupMessageCreate).u32();
  Call(slots::ReplicaSetupMessageRead, {back, kStream});
  EXPECT_EQ(S(back).order, 1000u);
  EXPECT_EQ(S(back).entries, 0u);
  EXPECT_FALSE(bitstream::Failed(View<BitStream>(base(), kStream)));
}

TEST_F(ReplicaMessagesTest, EntriesShareTheWidthOfTheirLargestValueAndTheTimeItsOwn) {
  const uint32_t m = Call(slots::ReplicaSetupMessageCreate).u32();
  const uint32_t block = Call(slots::GameAlloc, {4 + 40}).u32();
  WriteU32(block, 1);
  S(m).entries = block + 4;
  S(m).entry_count = 1;
  auto& e = View<ReplicaSetupEntry>(base(), block + 4);
  e.ref.kind = 0;  // no object: 2 bits
  e.values[0] = 5;
  e.values[1] = -3;
  e.values[2] = 2;
  e.generation = 9;
  S(m).has_time = 1;
  // width: BitsNeededSigned(5) = 4 (the smallest third value is 0 here);
  // the time 5000 takes 13 bits.
  EXPECT_EQ(Write(slots::ReplicaSetupMessageWrite, m), 8u + 5 + 7 + 1 + 10 + 8 + 5 + (2 + 3 * 4 + 1 + 4) + 1 + 5 + 13);
  const uint32_t back = Call(slots::ReplicaSetupMessageCreate).u32();
  Call(slots::ReplicaSetupMessageRead, {back, kStream});
  ASSERT_NE(S(back).entries, 0u);
  const auto& r = View<ReplicaSetupEntry>(base(), S(back).entries);
  EXPECT_EQ(r.values[1], -3);
  EXPECT_EQ(r.generation, 9u);
  EXPECT_EQ(S(back).time, 5000u);
  EXPECT_EQ(ReadU32(S(back).entries - 4), 1u) << "the block's count";
  Call(slots::PeerObjectsMessageDelete, {back, 1});
}

TEST_F(ReplicaMessagesTest, TheResendAndReadyMessagesCarryTheirPeer) {
  const uint32_t p = Remote(1, 12);
  const uint32_t h = Call(slots::HistoryResendMessageCreate).u32();
  Call(slots::NetObjectBaseInit, {h, p, 7, 1023});
  EXPECT_EQ(Write(slots::HistoryResendMessageWrite, h), 8u + 5 + 7 + 10);
  const uint32_t h2 = Call(slots::HistoryResendMessageCreate).u32();
  Call(slots::HistoryResendMessageRead, {h2, kStream});
  const auto& r = View<HistoryResendMessage>(base(), h2);
  EXPECT_EQ(r.peer_id, 12u);
  EXPECT_EQ(r.order, 1023u);
  EXPECT_EQ(r.sync, 7u);
  const uint32_t ready = Call(slots::PeerReadyMessageCreate).u32();
  View<PeerReadyMessage>(base(), ready).peer_id = 99;
  EXPECT_EQ(Write(slots::PeerReadyMessageWrite, ready), 15u);
  Call(slots::PeerReadyMessageRead, {ready, kStream});
  EXPECT_EQ(View<PeerReadyMessage>(base(), ready).peer_id, 99u);
}

}  // namespace
}  // namespace tb::test

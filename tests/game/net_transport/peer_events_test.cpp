#include "active_objects/active_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/peer_events.h"
#include "net_transport/pending_sharedworld.h"
#include "net_transport/transport_classes.h"
#include "peer_bench.h"

namespace tb::test {
namespace {

class PeerEventsTest : public PeerBench {
 protected:
  static constexpr uint32_t kStream = 0x5E800000, kData = 0x5E800100;
  void Begin() { Call(slots::BitStreamInit, {kStream, kData, 128}); }
  void W(uint32_t v, uint32_t n) { bitstream::Write(base(), kStream, v, n); }
  // Back to the start, with the capacity cut to what was written.
  void Rewind() {
    auto& s = View<BitStream>(base(), kStream);
    s.capacity = static_cast<uint32_t>((bitstream::BitPosition(s) + 7) / 8);
    s.byte_index = 0;
    s.bit_offset = 0;
  }
  uint32_t Arrived(uint32_t size, int32_t connection) {
    const uint32_t m = Alloc(size);
    View<NetMessage>(base(), m).connection = connection;
    return m;
  }
};

TEST_F(PeerEventsTest, AnExplosionReadsItsFieldsInWireOrder) {
  struct Case {
    uint32_t width;  // the 5-bit field; coordinates take one bit more
    int32_t x, y, z;
    uint32_t count;
    bool has_f;
  };
  for (const Case& k : {Case{0, -1, 0, -1, 0, false}, Case{15, -32768, 32767, 5, 7, true}}) {
    Begin();
    W(kExplosionClassId, 8);
    W(k.width, 5);
    for (int32_t v : {k.x, k.y, k.z}) W(static_cast<uint32_t>(v), k.width + 1);
    W(1, 1);        // D
    W(17, 5);       // C
    W(0xBEEF, 16);  // B
    W(0x42, 8);     // A
    W(k.count, 3);
    for (uint32_t i = 0; i < k.count; ++i) W(10 + i, 8);
    W(1, 1);  // E
    W(k.has_f ? 1 : 0, 1);
    if (k.has_f) W(8191, 13);
    Rewind();
    const uint32_t m = Alloc(sizeof(ExplosionMessage));
    Call(slots::ExplosionRead, {m, kStream});
    const auto& e = View<ExplosionMessage>(base(), m);
    EXPECT_EQ(e.position[0], static_cast<float>(k.x));
    EXPECT_EQ(e.position[1], static_cast<float>(k.y));
    EXPECT_EQ(e.position[2], static_cast<float>(k.z));
    EXPECT_EQ(e.flag_d, 1);
    EXPECT_EQ(e.value_c, 17u);
    EXPECT_EQ(e.value_b, 0xBEEF);
    EXPECT_EQ(e.kind, 0x42);
    for (uint32_t i = 0; i < k.count; ++i) EXPECT_EQ(e.list[i], 10 + i);
    EXPECT_EQ(e.list[k.count], kExplosionListEnd);
    EXPECT_EQ(e.flag_e, 1);
    EXPECT_EQ(e.value_f, k.has_f ? 8191 : -1);
  }
}

TEST_F(PeerEventsTest, AnObjectStateRequestReachesTheHostOnlyInRangeAndFromAPeer) {
  auto& apply = Double(slots::ObjectStateHostApply);
  const uint32_t peer = Join(2, 5);
  struct Case {
    int32_t connection;
    uint32_t index;
    bool applied;
  };
  for (const Case& k : {Case{2, 63, true}, Case{2, 64, false}, Case{2, 0xFFFFFFFF, false}, Case{3, 0, false},
                        Case{-1, 0, false}}) {
    const uint32_t m = Arrived(sizeof(ObjectStateRequestMessage), k.connection);
    auto& r = View<ObjectStateRequestMessage>(base(), m);
    r.mode = 1;
    r.index = k.index;
    r.third = 1;
    r.group = 0;
    const size_t before = apply.count();
    EXPECT_EQ(Call(slots::ObjectStateRequestDeliver, {m}).u32(), 1u);
    EXPECT_EQ(apply.count(), before + (k.applied ? 1 : 0)) << k.connection << " " << k.index;
  }
  const auto& a = apply.last().r;
  EXPECT_EQ(a[0], kNetObjectTable);
  EXPECT_EQ(a[1], 1u);
  EXPECT_EQ(a[2], 0u);
  EXPECT_EQ(a[3], 1u);
  EXPECT_EQ(a[4], 0u);
  EXPECT_EQ(a[5], 63u);
  EXPECT_EQ(a[6], peer);
}

TEST_F(PeerEventsTest, TheClockOffsetIsLearntFromTheLobbyOwnerOnly) {
  DoubleReturning(slots::NetTimeCachedGet, 1000);
  const uint32_t host = Join(1, 1), other = Join(2, 2);
  Peer(base(), host).lobby_owner = 1;
  (void)other;
  struct Case {
    int32_t connection;
    uint8_t valid;
  };
  for (const Case& k : {Case{2, 0}, Case{7, 0}, Case{1, 1}}) {
    Begin();
    W(kClockSyncClassId, 8);
    W(250, 32);
    Rewind();
    Call(slots::ClockSyncRead, {Arrived(sizeof(NetMessage), k.connection), kStream});
    EXPECT_EQ(ReadU8(kClockOffsetValid), k.valid) << k.connection;
  }
  EXPECT_EQ(ReadU32(kClockOffset), static_cast<uint32_t>(250 - 1000));
  Call(slots::ClockOffsetReset);
  EXPECT_EQ(ReadU8(kClockOffsetValid), 0);
}

TEST_F(PeerEventsTest, ObjectEventsAndIdRepliesReadTheirFields) {
  auto& apply = Double(slots::ApplyRemoteObjectEvent);
  Begin();
  W(kObjectEventClassId, 8);
  W(8191 + 8192, 13 + 1);  // 13 bits, and one bit of the id
  W(0x3F, 6);
  Rewind();
  const uint32_t event = Alloc(sizeof(ObjectEventMessage));
  Call(slots::ObjectEventRead, {event, kStream});
  EXPECT_EQ(View<ObjectEventMessage>(base(), event).value, 8191u);
  EXPECT_EQ(View<ObjectEventMessage>(base(), event).id, 127u);
  EXPECT_EQ(Call(slots::ObjectEventDeliver, {event}).u32(), 1u);
  ASSERT_EQ(apply.count(), 1u);
  EXPECT_EQ(apply.last().r[0], 8191u);
  EXPECT_EQ(apply.last().r[1], 127u);

  struct Case {
    uint32_t code, object_id;
    uint8_t flag;
  };
  for (const Case& k : {Case{0, 100, 1}, Case{3, 0, 0}}) {
    Begin();
    W(kObjectIdReplyClassId, 8);
    W(1279999, 21);
    W(k.code, 3);
    if (k.code == 0) {
      W(100, 7);
      W(1, 1);
    }
    W(0x7F, 8);  // whatever follows is not this message's
    Rewind();
    const uint32_t m = Alloc(sizeof(ObjectIdReplyMessage));
    Call(slots::ObjectIdReplyRead, {m, kStream});
    const auto& r = View<ObjectIdReplyMessage>(base(), m);
    EXPECT_EQ(r.network_id, 1279999u);
    EXPECT_EQ(r.code, k.code);
    EXPECT_EQ(r.object_id, k.object_id);
    EXPECT_EQ(r.flag, k.flag);
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), k.code == 0 ? 40u : 32u);
  }
}

}  // namespace
}  // namespace tb::test

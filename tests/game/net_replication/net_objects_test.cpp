/*
 * Runs the network object list, its typed queries, the spare stack and the reference encoding
 * against small hand-built objects in guest memory. A test builds objects with a fixed address per
 * number, passes them to the list or spare calls, then reads the list head, tail, counts and links
 * straight from memory. Objects share one function table, whose type entry is a double that reads
 * the type back from the object itself. The queries and links rely on state left by earlier calls,
 * so the order of adds, removes and takes matters.
 */
#include "game/net_transport/transport_bench.h"
#include "net_replication/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_records/peer_slots.h"

namespace tb::test {
namespace {

// Objects whose class answers the type in their word +16.
class NetObjectsTest : public TransportBench {
 protected:
  static constexpr uint32_t kTable = 0x5EE00000, kLocal = 0x5EE10000, kRemote = 0x5EE20000;
  static constexpr uint32_t kQuery = 0x5EE30000;
  void SetUp() override {
    TransportBench::SetUp();
    // The answer replaces the object address in r3 with the word at +16, so one double serves
    // objects of different types.
    types_ = &Double(slots::PlayerEventSendA, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 16); });
    taken_ = &Double(slots::PlayerEventSendB);
    WriteU32(kTable + 4 * kNetObjectSlotGetType, slots::PlayerEventSendA.guest_address());
    WriteU32(kTable + 4 * kNetObjectSlotTaken, slots::PlayerEventSendB.guest_address());
    InstallFunctionTable();
    // Only kLocal gets this byte set, which is what makes objects owned by it count as local and
    // those of kRemote as remote.
    WriteU8(kLocal + 12, 1);
  }
  uint32_t Object(uint32_t n, uint32_t owner, uint32_t type) {
    const uint32_t o = 0x5EF00000 + 0x100 * n;
    WriteU32(o, kTable);
    WriteU32(o + 12, owner);
    WriteU32(o + 16, type);
    return o;
  }
  // Walks a whole query and returns the objects in the order they came up; the cursor lives in
  // guest memory at kQuery and is restarted by the First call.
  std::vector<uint32_t> Query(uint32_t mode, uint32_t filter, uint32_t type) {
    auto& q = View<NetObjectQuery>(base(), kQuery);
    std::vector<uint32_t> seen;
    Call(slots::NetObjectQueryFirst, {kQuery, mode, filter, type});
    // The cap of 10 ends the loop if a broken link makes the list circular, so the test fails
    // instead of hanging.
    while (q.current != 0 && seen.size() < 10) {
      seen.push_back(q.current);
      Call(slots::NetObjectQueryNext, {kQuery});
    }
    return seen;
  }
  NetObjectList& List() { return View<NetObjectList>(base(), kNetObjectList); }
  CallRecorder* types_ = nullptr;
  CallRecorder* taken_ = nullptr;
};

TEST_F(NetObjectsTest, QueriesPickByOwnerFilterAndType) {
  EXPECT_TRUE(Query(0, 0, 1).empty());
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kRemote, 2), c = Object(2, kLocal, 1);
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectListAdd, {o});
  struct Row {
    uint32_t mode, filter, type;
    std::vector<uint32_t> seen;
  };
  // Mode 0 takes either owner, 1 remote and 2 local. Type 1 also matches objects of type 2, while
  // type 2 matches only its own. A nonzero filter admits just that object and mode must still
  // agree: b is remote, so mode 2 with filter b finds nothing.
  for (const Row& row : {Row{0, 0, 1, {a, b, c}}, Row{2, 0, 2, {a}}, Row{1, 0, 2, {b}}, Row{2, 0, 1, {a, c}},
                         Row{0, b, 1, {b}}, Row{2, b, 1, {}}})
    EXPECT_EQ(Query(row.mode, row.filter, row.type), row.seen) << row.mode << " " << row.filter << " " << row.type;
  // Counts go by the exact type, unlike the queries: c alone is counted under 1.
  EXPECT_EQ(List().type_counts[2], 2u);
  EXPECT_EQ(List().type_counts[1], 1u);
  EXPECT_NE(Call(slots::NetObjectIsLocal, {a}).u32(), 0u);
  EXPECT_EQ(Call(slots::NetObjectIsRemote, {a}).u32(), 0u);
  EXPECT_EQ(Call(slots::NetObjectIsRemote, {b}).u32(), 1u);
}

TEST_F(NetObjectsTest, RemovingHeadAndTailMendsTheList) {
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kLocal, 2), c = Object(2, kLocal, 2);
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectListAdd, {o});
  Call(slots::NetObjectListRemove, {a});
  EXPECT_EQ(List().head, b);
  EXPECT_EQ(View<NetObjectBase>(base(), b).previous, 0u);
  Call(slots::NetObjectListRemove, {c});
  EXPECT_EQ(List().tail, b);
  EXPECT_EQ(View<NetObjectBase>(base(), b).next, 0u);
  Call(slots::NetObjectListRemove, {b});
  EXPECT_EQ(List().head, 0u);
  EXPECT_EQ(List().tail, 0u);
  EXPECT_EQ(List().type_counts[2], 0u);
}

TEST_F(NetObjectsTest, SparesComeBackLastInFirstOutByType) {
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kLocal, 2), c = Object(2, kLocal, 2), d = Object(3, kLocal, 1);
  // An object of another type is already spare, so the failed take below shows that type is
  // checked, not just emptiness.
  Call(slots::NetObjectSparePush, {d});
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectSparePush, {o});
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), c);
  // A taken object must not keep its link into the spares.
  EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), b);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), a);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
  // Five takes of type 2 ran, but the two that returned 0 did not call the object's taken entry.
  EXPECT_EQ(taken_->count(), 3u);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {1}).u32(), d);
}

TEST_F(NetObjectsTest, ReferencesWriteAKindAndForObjectsAnIndex) {
  const uint32_t s = 0x5EE40000, data = 0x5EE40100, ref = 0x5EE40200;
  struct Row {
    uint32_t kind, index, bits, index_read;
  };
  // The kind takes 2 bits and an object index 7 more, so kind 2 ends at bit 9 and the others at 2.
  // Index 130 loses its top bit in 7 bits and comes back as 130 - 128 = 2.
  for (const Row& row : {Row{2, 5, 9, 5}, Row{0, 5, 2, 99}, Row{1, 5, 2, 99}, Row{3, 5, 2, 99}, Row{2, 130, 9, 2}}) {
    Call(slots::BitStreamInit, {s, data, 16});
    WriteU32(ref, row.kind);
    WriteU32(ref + 8, row.index);
    Call(slots::NetRefWrite, {ref, s});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), row.bits) << row.kind;
    Call(slots::BitStreamInit, {s, data, 16});
    // The 99 shows whether the read stored an index: it survives for kinds that carry none.
    WriteU32(ref + 8, 99);
    Call(slots::NetRefRead, {ref, s});
    EXPECT_EQ(ReadU32(ref), row.kind);
    EXPECT_EQ(ReadU32(ref + 8), row.index_read);
  }
}

}  // namespace
}  // namespace tb::test

#include "game/net_transport/transport_bench.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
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
    types_ = &Double(slots::PlayerEventSendA, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 16); });
    taken_ = &Double(slots::PlayerEventSendB);
    WriteU32(kTable + 4 * kNetObjectSlotGetType, slots::PlayerEventSendA.guest_address());
    WriteU32(kTable + 4 * kNetObjectSlotTaken, slots::PlayerEventSendB.guest_address());
    InstallFunctionTable();
    WriteU8(kLocal + 12, 1);
  }
  uint32_t Object(uint32_t n, uint32_t owner, uint32_t type) {
    const uint32_t o = 0x5EF00000 + 0x100 * n;
    WriteU32(o, kTable);
    WriteU32(o + 12, owner);
    WriteU32(o + 16, type);
    return o;
  }
  std::vector<uint32_t> Query(uint32_t mode, uint32_t filter, uint32_t type) {
    auto& q = View<NetObjectQuery>(base(), kQuery);
    std::vector<uint32_t> seen;
    Call(slots::NetObjectQueryFirst, {kQuery, mode, filter, type});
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
  for (const Row& row : {Row{0, 0, 1, {a, b, c}}, Row{2, 0, 2, {a}}, Row{1, 0, 2, {b}}, Row{2, 0, 1, {a, c}},
                         Row{0, b, 1, {b}}, Row{2, b, 1, {}}})
    EXPECT_EQ(Query(row.mode, row.filter, row.type), row.seen) << row.mode << " " << row.filter << " " << row.type;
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
  Call(slots::NetObjectSparePush, {d});
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectSparePush, {o});
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), c);
  EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), b);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), a);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
  EXPECT_EQ(taken_->count(), 3u);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {1}).u32(), d);
}

// An object added or made spare a second time would close its list into a
// ring: each second time is refused with a log line, and the lists stay
// as they were.
TEST_F(NetObjectsTest, AnObjectListedOrSpareIsNotListedOrMadeSpareAgain) {
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kLocal, 2), c = Object(2, kLocal, 2);
  Call(slots::NetObjectListAdd, {a});
  Call(slots::NetObjectListAdd, {b});
  Call(slots::NetObjectSparePush, {c});
  struct Row {
    const char* name;
    const rex::GuestFunctionSlot* call;
    uint32_t object;
  };
  for (const Row& row : {Row{"the list's head added again", &slots::NetObjectListAdd, a},
                         Row{"its tail added again", &slots::NetObjectListAdd, b},
                         Row{"a spare object listed", &slots::NetObjectListAdd, c},
                         Row{"a listed object made spare", &slots::NetObjectSparePush, a},
                         Row{"a spare object made spare again", &slots::NetObjectSparePush, c}}) {
    LogCapture log;
    Call(*row.call, {row.object});
    EXPECT_TRUE(log.Contains("TBNET a network object")) << row.name;
    EXPECT_EQ(Query(0, 0, 1), (std::vector<uint32_t>{a, b})) << row.name;
    EXPECT_EQ(List().type_counts[2], 2u) << row.name;
    EXPECT_EQ(ReadU32(kNetObjectSpareHead), c) << row.name;
    EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u) << row.name;
  }
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), c);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
}

// A removal of what the list does not hold changes nothing: an object
// removed a second time is not uncounted again, and the spare list's head
// keeps the spares behind it.
TEST_F(NetObjectsTest, AnObjectNotListedOrSpareIsNotRemovedFromTheList) {
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kLocal, 2), c = Object(2, kLocal, 2), d = Object(3, kLocal, 2);
  Call(slots::NetObjectListAdd, {a});
  Call(slots::NetObjectListAdd, {b});
  Call(slots::NetObjectListRemove, {b});
  Call(slots::NetObjectSparePush, {c});
  Call(slots::NetObjectSparePush, {d});
  for (const auto& [name, o] : {std::pair{"removed again", b}, std::pair{"the spare list's head", d}}) {
    LogCapture log;
    Call(slots::NetObjectListRemove, {o});
    EXPECT_TRUE(log.Contains("TBNET a network object not listed or spare is not removed")) << name;
    EXPECT_EQ(Query(0, 0, 1), (std::vector<uint32_t>{a})) << name;
    EXPECT_EQ(List().type_counts[2], 1u) << name;
    EXPECT_EQ(ReadU32(kNetObjectSpareHead), d) << name;
    EXPECT_EQ(View<NetObjectBase>(base(), d).next, c) << name;
  }
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), d);
  EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), c);
}

// A list that some fault closed into a ring, or that runs past the most
// objects there can be: queries and walks stop, and the list is cut behind
// its last object before the ring, with a log line.
TEST_F(NetObjectsTest, WalksThatMeetARingOrPassTheBoundStopAndCutTheList) {
  const uint32_t a = Object(0, kLocal, 2), b = Object(1, kRemote, 2), c = Object(2, kRemote, 1);
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectListAdd, {o});
  struct Row {
    uint32_t mode, type;
    std::vector<uint32_t> walked;
  };
  // In the query's own steps past objects that do not match, and in the
  // walk that meets an object it handed out already.
  for (const Row& row : {Row{0, 1, {a, b, c}}, Row{2, 1, {a}}, Row{1, 2, {b}}, Row{2, 2, {a}}}) {
    View<NetObjectBase>(base(), c).next = b;
    LogCapture log;
    std::vector<uint32_t> walked;
    ForEachNetObject(ctx(), base(), row.mode, row.type, [&](uint32_t o) { walked.push_back(o); });
    EXPECT_EQ(walked, row.walked) << row.mode << " " << row.type;
    EXPECT_TRUE(log.Contains("object list loops")) << row.mode << " " << row.type;
    EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u) << row.mode << " " << row.type;
    EXPECT_EQ(List().tail, c);
  }
  // Spares of another type in a ring: a take finds none, and the spare list
  // is cut.
  for (uint32_t o : {a, b, c}) Call(slots::NetObjectListRemove, {o});
  WriteU32(kNetObjectSpareHead, c);
  View<NetObjectBase>(base(), c).next = c;
  {
    LogCapture log;
    EXPECT_EQ(Call(slots::NetObjectSpareTake, {2}).u32(), 0u);
    EXPECT_TRUE(log.Contains("spare list loops"));
    EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u);
  }
  // As many objects as can be named are walked; one more is cut.
  WriteU32(kNetObjectSpareHead, 0);
  View<NetObjectBase>(base(), c).next = 0;
  for (const uint32_t count : {kNetObjectWalkLimit, kNetObjectWalkLimit + 1}) {
    List() = {};
    for (uint32_t n = 0; n < count; ++n) Call(slots::NetObjectListAdd, {Object(n, kRemote, 2)});
    LogCapture log;
    uint32_t walked = 0;
    ForEachNetObject(ctx(), base(), 0, 1, [&](uint32_t) { ++walked; });
    EXPECT_EQ(walked, kNetObjectWalkLimit) << count;
    EXPECT_EQ(log.Contains("loops"), count > kNetObjectWalkLimit) << count;
    for (uint32_t n = 0; n < count; ++n) WriteU32(Object(n, kRemote, 2) + 4, 0), WriteU32(Object(n, kRemote, 2) + 8, 0);
  }
}

TEST_F(NetObjectsTest, ReferencesWriteAKindAndForObjectsAnIndex) {
  const uint32_t s = 0x5EE40000, data = 0x5EE40100, ref = 0x5EE40200;
  struct Row {
    uint32_t kind, index, bits, index_read;
  };
  for (const Row& row : {Row{2, 5, 9, 5}, Row{0, 5, 2, 99}, Row{1, 5, 2, 99}, Row{3, 5, 2, 99}, Row{2, 130, 9, 2}}) {
    Call(slots::BitStreamInit, {s, data, 16});
    WriteU32(ref, row.kind);
    WriteU32(ref + 8, row.index);
    Call(slots::NetRefWrite, {ref, s});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), row.bits) << row.kind;
    Call(slots::BitStreamInit, {s, data, 16});
    WriteU32(ref + 8, 99);
    Call(slots::NetRefRead, {ref, s});
    EXPECT_EQ(ReadU32(ref), row.kind);
    EXPECT_EQ(ReadU32(ref + 8), row.index_read);
  }
}

// A spare list that has become a ring is cut by the walk that checks an
// object being listed; the object is listed all the same.
TEST_F(NetObjectsTest, ASpareListInARingIsCutByTheCheckOfAnObjectListed) {
  const uint32_t a = Object(0, kLocal, 2), c = Object(2, kLocal, 2);
  WriteU32(kNetObjectSpareHead, c);
  View<NetObjectBase>(base(), c).next = c;
  LogCapture log;
  Call(slots::NetObjectListAdd, {a});
  EXPECT_TRUE(log.Contains("spare list loops"));
  EXPECT_EQ(View<NetObjectBase>(base(), c).next, 0u);
  EXPECT_EQ(Query(0, 0, 1), std::vector<uint32_t>{a});
  WriteU32(kNetObjectSpareHead, 0);
}

// An object's owner word is its owner's connection.
TEST_F(NetObjectsTest, AnObjectsOwnerWordIsItsOwnersConnection) {
  for (uint32_t at = 0; at < 32; at += 4) WriteU32(kRemote + 32 + at, 0xA5A5A5A5);
  WriteU32(kRemote + 8, 0xA5A5A5A5);
  WriteU32(kRemote + 16, 5);
  WriteU32(kRemote + 20, 0xA5A5A5A5);
  EXPECT_EQ(Call(slots::NodeOwnerWordGet, {Object(1, kRemote, 2)}).u32(), 5u);
}

// A message block is freed only when there is one.
TEST_F(NetObjectsTest, TheFreeOfAMessageBlockTakesOnlyOneThatIsSet) {
  auto& freed = Double(slots::TransportFree);
  Call(slots::TransportFreeIfSet, {0});
  EXPECT_EQ(freed.count(), 0u);
  Call(slots::TransportFreeIfSet, {0x5EE40000});
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], 0x5EE40000u);
}

}  // namespace
}  // namespace tb::test

// Tracked positions (slots filled by baselines, compared through the wrap),
// the per-peer baselines and their one message in flight, the capture ring
// and the tracked-object list.
#include "game/net_replication/motion_bench.h"

namespace tb::test {
namespace {

// The helpers share one scratch area: Store writes the position at kScratch to kScratch + 8, and
// Get receives its x at kScratch + 16. The word between, at kScratch + 12, is left alone, so a
// test can plant a value there.
class TrackedObjectsTest : public MotionBench {
 protected:
  uint32_t Tracked() {
    const uint32_t o = Alloc(sizeof(TrackedPosition));
    Call(slots::TrackedPositionConstruct, {o});
    return o;
  }
  void Store(uint32_t o, uint32_t peer, uint32_t slot, float x, uint32_t time) {
    WriteF32(kScratch, x);
    WriteF32(kScratch + 4, 0);
    WriteF32(kScratch + 8, 0);
    Call(slots::TrackedPositionStore, {o, peer, slot, kScratch, time});
  }
  // 1 or 0, and the x it reports.
  std::pair<uint32_t, float> Get(uint32_t o, uint32_t peer, uint32_t slot, uint32_t time) {
    // The output word is not cleared before the call, so after an answer of 0 it may still hold an
    // earlier x. Only the first refused Get below checks it.
    const uint32_t r = Call(slots::TrackedPositionGet, {o, peer, slot, time, kScratch + 16}).u32();
    return {r, ReadF32(kScratch + 16)};
  }
  std::vector<uint32_t> List() {
    std::vector<uint32_t> out;
    // The word at +4 links to the next object and the one at +8 to the previous; 0 ends the walk
    // in either direction.
    for (uint32_t o = TrackedObjects(base()).head; o != 0; o = ReadU32(o + 4)) out.push_back(o);
    return out;
  }
};

TEST_F(TrackedObjectsTest, AStoreFromTheSlotsOwnerNeedsANewerTime) {
  const uint32_t o = Tracked(), a = Remote(1, 5), b = Remote(2, 6);
  Store(o, a, 0, 1.0f, 1000);
  // The cases run in order on one slot. Peer a at 1000 (equal) and at 999 (older) is refused and
  // 1.0 stays; at 1001 it is taken. Peer b is taken at time 10, because the time is held only
  // against the slot's owner.
  struct Case {
    uint32_t peer, time;
    float offered, kept;
  } cases[] = {{a, 1000, 9.0f, 1.0f}, {a, 999, 9.0f, 1.0f}, {a, 1001, 2.0f, 2.0f}, {b, 10, 3.0f, 3.0f}};
  for (const Case& c : cases) {
    Store(o, c.peer, 0, c.offered, c.time);
    EXPECT_FLOAT_EQ(View<TrackedPosition>(base(), o).slot_position[0][0], c.kept) << c.time;
  }
  EXPECT_EQ(View<TrackedPosition>(base(), o).slot_owner[0], b);
}

// A store takes the position's three words into its own slot: the word
// after them is not read into the next slot's.
TEST_F(TrackedObjectsTest, AStoreTakesThreeWordsIntoItsOwnSlotOnly) {
  const uint32_t o = Tracked(), a = Remote(1, 5);
  WriteF32(kScratch + 12, 7.0f);
  // Slot 1 is filled first on purpose: if the store to slot 0 copied a fourth word, the planted
  // 7.0 would replace slot 1's 2.0.
  Store(o, a, 1, 2.0f, 1000);
  Store(o, a, 0, 1.0f, 1000);
  EXPECT_FLOAT_EQ(View<TrackedPosition>(base(), o).slot_position[0][0], 1.0f);
  EXPECT_FLOAT_EQ(View<TrackedPosition>(base(), o).slot_position[1][0], 2.0f);
}

TEST_F(TrackedObjectsTest, GetAnswersOnlyForTheOwnerAtOrAfterTheSlotsTime) {
  const uint32_t o = Tracked(), a = Remote(1, 5), b = Remote(2, 6);
  Store(o, a, 1, 4.0f, 1000);
  EXPECT_EQ(Get(o, a, 1, 999), std::make_pair(0u, 0.0f));
  EXPECT_EQ(Get(o, a, 1, 1000), std::make_pair(1u, 4.0f));
  EXPECT_EQ(Get(o, b, 1, 1000).first, 0u);
  EXPECT_EQ(Get(o, a, 0, 1000).first, 0u);
  // From 0xFFFFFFF0 to 0x10 is 0x20 ms forward through the wrap, so the query counts as later
  // although its number is smaller.
  Store(o, a, 0, 5.0f, 0xFFFFFFF0u);
  EXPECT_EQ(Get(o, a, 0, 0x10), std::make_pair(1u, 5.0f));
  // A departing peer's slots are freed.
  Call(slots::TrackedObjectsForgetPeer, {a});
  // The same query was answered just before, so only the forgetting can explain the 0. An owner of
  // 0 marks a slot as free.
  EXPECT_EQ(Get(o, a, 0, 0x10).first, 0u);
  EXPECT_EQ(View<TrackedPosition>(base(), o).slot_owner[1], 0u);
}

TEST_F(TrackedObjectsTest, UnlinkingTheHeadTailOrMiddleKeepsTheListWhole) {
  for (uint32_t victim = 0; victim < 3; ++victim) {
    // Emptying the list on each pass keeps the two survivors of the pass before out of the
    // comparison.
    TrackedObjects(base()) = {};
    const uint32_t objects[3] = {Tracked(), Tracked(), Tracked()};
    Call(slots::TrackedPositionDestruct, {objects[victim]});
    std::vector<uint32_t> left;
    for (uint32_t i = 0; i < 3; ++i)
      if (i != victim) left.push_back(objects[i]);
    // The expected list is in construction order, so this also holds the constructor to appending
    // at the tail.
    EXPECT_EQ(List(), left) << victim;
    EXPECT_EQ(TrackedObjects(base()).tail, left.back());
    // Two objects are left, so the last must point back directly to the first, whichever one was
    // taken out.
    EXPECT_EQ(ReadU32(left.back() + 8), left.front());
    EXPECT_EQ(ReadU32(left.front() + 8), 0u);
  }
}

class BaselineTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    peer_ = Remote(5, 9);
    o_ = Object(Own(), 3, true);
    r_ = SendRecord(o_);
  }
  void Send(float x, float y, float z) { Call(slots::BaselineSend, {r_, peer_}, {x, y, z}); }
  // Entries are indexed by the peer's connection, 5 here, not by its id, 9.
  PeerBaselineEntry& Entry() { return View<LocalPlayerMotionRecord>(base(), r_).ring.entries[5]; }
  uint32_t peer_ = 0, o_ = 0, r_ = 0;
};

TEST_F(BaselineTest, OneBaselineInFlightThenOnePer5000MsAfterItSettles) {
  Send(10.0f, 2.0f, -3.0f);
  ASSERT_EQ(queued.size(), 1u);
  const uint32_t m = queued[0].first;
  EXPECT_EQ(queued[0].second, 5);
  EXPECT_EQ(reliable, std::vector<uint32_t>{m});
  const auto& s = View<StateMessage>(base(), m);
  // Positions travel in eighths with 0.5 added before truncation: 10 gives 80.5, so 80; -3 gives
  // -23.5, so -23, which is rebuilt as -23 / 8 = -2.875.
  EXPECT_EQ(s.qpos[0], 80);
  EXPECT_EQ(s.qpos[1], 16);
  EXPECT_EQ(s.qpos[2], -23);  // toward zero after the rounding offset
  EXPECT_EQ(s.buffer, 1);
  // Each entry has two buffers and a baseline goes into the one not in use: 1 first, then 0 for
  // the second message below.
  EXPECT_EQ(Entry().current, 1);
  EXPECT_FLOAT_EQ(Entry().position[1][0], 10.0f);
  EXPECT_FLOAT_EQ(Entry().position[1][1], 2.0f);
  EXPECT_FLOAT_EQ(Entry().position[1][2], -2.875f);  // the rebuilt -23, not the -3 sent
  Send(11.0f, 2.0f, -3.0f);
  EXPECT_EQ(queued.size(), 1u);  // one in flight
  // While it is in flight the peer still holds the other buffer.
  Call(slots::BaselineEntryGet, {r_, peer_, kScratch, kScratch + 4});
  EXPECT_EQ(ReadU32(kScratch), 0u);
  // Destroying the message is what ends its flight: it clears outstanding and sets settled, and
  // until then further sends are dropped.
  DestroyMessage(ctx(), base(), m);
  EXPECT_EQ(Entry().settled, 1);
  EXPECT_EQ(Entry().outstanding, 0u);
  EXPECT_EQ(Call(slots::BaselineEntrySettled, {r_, peer_}).u32(), 1u);
  // The limit is strict: exactly 5,000 ms still waits, and one more millisecond lets the next
  // baseline go.
  Now(now() + 5000);
  Send(12.0f, 2.0f, -3.0f);
  EXPECT_EQ(queued.size(), 1u);
  Now(now() + 1);
  Send(12.0f, 2.0f, -3.0f);
  EXPECT_EQ(queued.size(), 2u);
  EXPECT_EQ(View<StateMessage>(base(), queued[1].first).buffer, 0);
}

TEST_F(BaselineTest, APeerWithoutAConnectionSlotHasNoEntry) {
  Call(slots::BaselineSend, {r_, Own()}, {1.0, 2.0, 3.0});
  Call(slots::BaselineSend, {r_, 0}, {1.0, 2.0, 3.0});
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(Call(slots::BaselineEntrySettled, {r_, 0}).u32(), 0u);
}

TEST_F(BaselineTest, AFailedBaselineMessageIsTriedAgain) {
  Double(slots::AllocFromPoolZero, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Send(1.0f, 1.0f, 1.0f);
  // Nothing may be recorded for a message that was never made, since a non-zero value here stands
  // for one in flight.
  EXPECT_EQ(Entry().outstanding, 0u);
  EXPECT_TRUE(queued.empty());
}

TEST_F(BaselineTest, The61stCaptureOverwritesTheOldest) {
  Player(0);
  // Sixty captures fill the ring. The 61st brings the tail, the newest, round to index 0 and moves
  // the head, the oldest, on to 1.
  for (int i = 0; i < 61; ++i) Call(slots::PeerStateRingAdvance, {r_});
  EXPECT_EQ(View<PeerStateRing>(base(), r_).ring_tail, 0);
  EXPECT_EQ(View<PeerStateRing>(base(), r_).ring_head, 1);
}

}  // namespace
}  // namespace tb::test

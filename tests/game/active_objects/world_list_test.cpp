/*
 * Tests the pool of position records in emulated guest memory, the links that join records, one
 * flag bit and the position scale. Routines are called through slots with guest addresses as plain
 * numbers, and results are read back by byte offset. On the active list and among children alike,
 * + 40 leads to the earlier record and + 44 to the later one. A parent keeps its last child at +
 * 36, and a child keeps its parent at + 32. A record lying in the pool uses + 40 as its free link
 * instead.
 */
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "characters/character_shooting.h"
#include "characters/characters.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class WorldListTest : public WorldBench {
 protected:
  uint32_t Take() { return Call(slots::TakeFreePosition).u32(); }
  std::vector<uint32_t> Children(uint32_t parent) const {
    // Starts at the parent's last child and follows + 40 until it reads 0. The + 44 links are not
    // covered by this walk, so the tests check them separately.
    std::vector<uint32_t> out;  // last child first
    for (uint32_t c = ReadU32(parent + 36); c != 0; c = ReadU32(c + 40)) out.push_back(c);
    return out;
  }
};

TEST_F(WorldListTest, PoolHandsOutEightHundredRecordsAndReusesTheLastReleased) {
  for (uint32_t i = 0; i < kPositionCount; ++i) ASSERT_EQ(Take(), PositionAddress(static_cast<int32_t>(i)));
  // An exhausted pool answers 0 and must leave the free word as it was, or later releases would
  // chain onto a bad value.
  const uint32_t before = ReadU32(kFreePositionsWord);
  EXPECT_EQ(Take(), 0u);
  EXPECT_EQ(ReadU32(kFreePositionsWord), before);
  // With the pool empty, these two records become the whole free chain. Released as a, b, they
  // come back as b, a, and the third Take finds nothing. The 0x1234 makes it visible that release
  // clears + 24.
  const uint32_t a = PositionAddress(10), b = PositionAddress(20);
  WriteU32(a + 24, 0x1234);
  Call(slots::ReleasePosition, {a});
  Call(slots::ReleasePosition, {b});
  EXPECT_EQ(ReadU32(a + 24), 0u);
  EXPECT_EQ(Take(), b);
  EXPECT_EQ(Take(), a);
  EXPECT_EQ(Take(), 0u);
}

TEST_F(WorldListTest, TakenRecordIsPrepared) {
  const uint32_t p = PositionAddress(0);
  // The 0xAA pattern tells words the pool writes from words it leaves alone.
  for (uint32_t o = 0; o < 80; o += 4) WriteU32(p + o, 0xAAAAAAAA);
  // The fill also destroyed the free link at + 40. It is put back so that the later takes still
  // find the next record.
  WriteU32(p + 40, PositionAddress(1));
  ASSERT_EQ(Take(), p);
  for (uint32_t o : {4u, 24u, 32u, 36u, 40u, 44u}) EXPECT_EQ(ReadU32(p + o), 0u) << o;
  EXPECT_EQ(ReadU8(p + 1), 0);
  EXPECT_EQ(ReadU8(p + 48), kNoRoom);
  EXPECT_EQ(ReadU32(p + 56), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(p + 60), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(p + 64), 0xFFFFFFFFu);
  EXPECT_EQ(ReadF32(p + 68), 0.5f);
  EXPECT_EQ(ReadF32(p + 72), 0.25f);
  EXPECT_EQ(ReadU8(p), 0xAA);  // type, owner and place are the creator's
  EXPECT_EQ(ReadU32(p + 8), 0xAAAAAAAAu);
  // With counting on, taken records get running ids at + 56, here 7 and then 8, in place of
  // 0xFFFFFFFF.
  net_counting = true;
  net_next = 7;
  EXPECT_EQ(ReadU32(Take() + 56), 7u);
  EXPECT_EQ(ReadU32(Take() + 56), 8u);
}

TEST_F(WorldListTest, AppendPrependRemoveKeepBothEndsAndWalkFromTheTail) {
  const uint32_t a = PositionAddress(1), b = PositionAddress(2), c = PositionAddress(3), d = PositionAddress(4);
  Call(slots::ActiveListAppend, {a});
  EXPECT_EQ(ReadU32(kActiveHeadWord), a);
  EXPECT_EQ(ReadU32(kActiveTailWord), a);
  EXPECT_EQ(ReadU32(a + 40), 0u);
  EXPECT_EQ(ReadU32(a + 44), 0u);
  Call(slots::ActiveListAppend, {b});
  Call(slots::ActiveListAppend, {c});
  // From head to tail the list is now d, a, b, c, so the walk from the tail gives c, b, a, d.
  Call(slots::ActiveListPrepend, {d});
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{c, b, a, d}));
  EXPECT_EQ(Call(slots::ActiveListTail).u32(), c);
  // Removing from the middle must rejoin the neighbours both ways: the walk proves the + 40 side,
  // a + 44 the other.
  Call(slots::ActiveListRemove, {b});
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{c, a, d}));
  EXPECT_EQ(ReadU32(a + 44), c);
  EXPECT_EQ(ReadU32(b + 40) | ReadU32(b + 44), 0u);
  // Taking off the tail and then the head must move both end words to a, the one record left.
  Call(slots::ActiveListRemove, {c});
  Call(slots::ActiveListRemove, {d});
  EXPECT_EQ(ReadU32(kActiveHeadWord), a);
  EXPECT_EQ(ReadU32(kActiveTailWord), a);
  Call(slots::ActiveListRemove, {a});
  EXPECT_EQ(ReadU32(kActiveHeadWord) | ReadU32(kActiveTailWord), 0u);
  // Prepending to an emptied list has to set the tail word as well as the head.
  Call(slots::ActiveListPrepend, {d});
  EXPECT_EQ(ReadU32(kActiveHeadWord), d);
  EXPECT_EQ(ReadU32(kActiveTailWord), d);
}

TEST_F(WorldListTest, IdLookupSearchesTheListFromTheTail) {
  const uint32_t a = PutPosition(base(), 1, {}), b = PutPosition(base(), 2, {}), child = PutPosition(base(), 3, {});
  // 0xFFFFFFFF is matched like an ordinary id. The child's id 9 is not found because the child
  // hangs under a and is not on the active list itself.
  WriteU32(a + 56, 5);
  WriteU32(b + 56, 0xFFFFFFFF);
  WriteU32(child + 56, 9);
  Call(slots::ActiveListAppend, {a});
  Call(slots::ActiveListAppend, {b});
  Call(slots::AttachChildPosition, {child, a});
  EXPECT_EQ(Call(slots::FindActivePositionById, {5}).u32(), a);
  EXPECT_EQ(Call(slots::FindActivePositionById, {0xFFFFFFFF}).u32(), b);
  EXPECT_EQ(Call(slots::FindActivePositionById, {9}).u32(), 0u);
}

TEST_F(WorldListTest, ChildrenChainFromTheLastAttached) {
  const uint32_t parent = PositionAddress(0), a = PositionAddress(1), b = PositionAddress(2), c = PositionAddress(3);
  // A nonzero word at + 24 shows that attaching clears it.
  WriteU32(a + 24, 0x777);
  for (uint32_t child : {a, b, c}) Call(slots::AttachChildPosition, {child, parent});
  EXPECT_EQ(Children(parent), (std::vector<uint32_t>{c, b, a}));
  EXPECT_EQ(ReadU32(a + 44), b);
  EXPECT_EQ(ReadU32(b + 44), c);
  EXPECT_EQ(ReadU32(c + 44), 0u);
  EXPECT_EQ(ReadU32(a + 24), 0u);
  for (uint32_t child : {a, b, c}) EXPECT_EQ(ReadU32(child + 32), parent);
  Call(slots::DetachChildPosition, {b});
  EXPECT_EQ(Children(parent), (std::vector<uint32_t>{c, a}));
  EXPECT_EQ(ReadU32(a + 44), c);
  EXPECT_EQ(ReadU32(b + 32) | ReadU32(b + 40) | ReadU32(b + 44), 0u);
  // c is the last child, so the parent's + 36 must fall back to a.
  Call(slots::DetachChildPosition, {c});
  EXPECT_EQ(ReadU32(parent + 36), a);
  Call(slots::DetachChildPosition, {c});  // no parent any more: nothing
  EXPECT_EQ(ReadU32(parent + 36), a);
}

// A set-up record's position word may name any address: the links are still
// written where the record lies.
TEST_F(WorldListTest, AttachingAtOddAddressesLinksTheRecordsThere) {
  const uint32_t parent = PositionAddress(0) + 1, a = PositionAddress(1) + 3, b = PositionAddress(2) + 1;
  // Shifted records spill into the following slot, so four slots are zeroed for three records. A
  // leftover word at the parent's + 36 would look like an earlier child.
  for (uint32_t o = 0; o < 4 * sizeof(PositionRecord); o += 4) WriteU32(PositionAddress(0) + o, 0);
  WriteU32(a + 24, 0x777);
  for (uint32_t child : {a, b}) Call(slots::AttachChildPosition, {child, parent});
  EXPECT_EQ(Children(parent), (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(ReadU32(a + 44), b);
  EXPECT_EQ(ReadU32(b + 44), 0u);
  EXPECT_EQ(ReadU32(a + 24), 0u);
  for (uint32_t child : {a, b}) EXPECT_EQ(ReadU32(child + 32), parent);
}

TEST_F(WorldListTest, DetachingAHeldObjectClearsOnlyThatHand) {
  constexpr uint32_t kCharacter = kFixture, kObject = kFixture + 0x400, kOther = kFixture + 0x800;
  constexpr uint32_t kModel = kFixture + 0xC00;
  const uint32_t body = PutPosition(base(), 0, {kThingCharacter, kCharacter});
  const uint32_t held = PutPosition(base(), 1, {});
  PutObject(base(), kObject, {8, held, kModel, 0, 0, 0x00080001});
  WriteU32(kModel + 28, 0x5555);
  // Hand 0 is at + 352 and hand 1 at + 356. The held position sits in hand 1, while kOther marks
  // the words that must survive the detach.
  WriteU32(kCharacter + 352, kOther);
  WriteU32(kCharacter + 356, held);
  WriteU32(kCharacter + 472, kOther);
  Call(slots::AttachChildPosition, {held, body});
  auto& kind_test = Double(slots::CharacterSetHeldItemFiring);
  Call(slots::DetachPositionFromParent, {held});
  EXPECT_EQ(ReadU32(kCharacter + 356), 0u);
  EXPECT_EQ(ReadU32(kCharacter + 352), kOther);
  EXPECT_EQ(ReadU32(kCharacter + 472), kOther);
  // The replaced routine must be told once about this character, hand 1 and the value 0.
  ASSERT_EQ(kind_test.count(), 1u);
  EXPECT_EQ((std::vector<uint64_t>{kind_test.last().r[0], kind_test.last().r[1], kind_test.last().r[2]}),
            (std::vector<uint64_t>{kCharacter, 1, 0}));
  EXPECT_EQ(ReadU32(kModel + 28), 0u);
  EXPECT_EQ(ReadU32(kObject + 100), 1u);
  EXPECT_EQ(ReadU32(body + 36), 0u);
  EXPECT_EQ(ReadU32(held + 32), 0u);
  EXPECT_EQ(WorldWalk(base()).size(), 0u);  // the caller lists it again
}

TEST_F(WorldListTest, FlagSettersTouchOnlyTheWorldBit) {
  const uint32_t p = PositionAddress(0);
  // 0x39 has bit 4 clear, so setting gives 0x3D. Clearing twice still gives 0x39, which shows the
  // bit is cleared and not toggled.
  WriteU8(p + 1, 0x39);
  Call(slots::SetPositionFlag4, {p});
  EXPECT_EQ(ReadU8(p + 1), 0x3D);
  Call(slots::ClearPositionFlag4, {p});
  Call(slots::ClearPositionFlag4, {p});
  EXPECT_EQ(ReadU8(p + 1), 0x39);
}

}  // namespace

namespace {

TEST_F(WorldListTest, PositionScaleRescalesTheKeptPointByOldOverNew) {
  WriteF32(tb::kPositionScale, 2.0f);
  // The point is (10, 20, 30) at scale 2. Going to scale 4 multiplies it by 2 / 4, giving (5, 10,
  // 15).
  for (uint32_t k = 0; k < 3; ++k) WriteF32(tb::kPositionScaledPoint + 4 * k, 10.0f * static_cast<float>(k + 1));
  Call(tb::slots::SetPositionScale, {}, {4.0});
  EXPECT_EQ(ReadF32(tb::kPositionScale), 4.0f);
  EXPECT_EQ(ReadF32(tb::kPositionScaleReciprocal), 0.25f);
  EXPECT_EQ(ReadF32(tb::kPositionScaledPoint), 5.0f);
  EXPECT_EQ(ReadF32(tb::kPositionScaledPoint + 8), 15.0f);
  Call(tb::slots::SetPositionScale, {}, {4.0});  // the same scale again leaves the point
  EXPECT_EQ(ReadF32(tb::kPositionScaledPoint + 4), 10.0f);
}

}  // namespace

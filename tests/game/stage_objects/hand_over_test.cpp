/*
 * Checks how an object is put into a character's hand, along with instance creation, sequence
 * selection, arrival conditions and the freeing of release records. A hand over stores the
 * object's position record in the hand word, ties its model to a node of the character's model and
 * links the position as a child of the character's body. The flag word at +8 picks the hand, skips
 * the hands or asks for pairing. SetUp builds the character, and each test adds objects through
 * Object() before calling Give().
 */
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class HandOverTest : public WorldBench {
 protected:
  static constexpr uint32_t kChr = kFixture, kChrModel = kFixture + 0x400, kNodes = kFixture + 0x600;
  static constexpr uint32_t kObjects = kFixture + 0x1000;  // 0x200 apart
  void SetUp() override {
    WorldBench::SetUp();
    body = PutPosition(base(), 0, {kThingCharacter, kChr});
    WriteU32(kChr + 24, body);
    WriteU32(kChr + 28, kChrModel);
    // The node table is reached in two steps, model +8 to a header and header +8 to the table.
    // Each node word is 0x5000 plus its index, so a stored value shows which node was chosen.
    WriteU32(kChrModel + 8, kChrModel + 0x100);
    WriteU32(kChrModel + 0x100 + 8, kNodes);
    for (uint32_t n = 0; n < 8; ++n) WriteU32(kNodes + 4 * n, 0x5000 + n);
  }
  // Builds object i with its position record at +16 and its model at +20, the model lying 0x100
  // into the object's own 0x200 bytes. Using an index twice in a test would overwrite the earlier
  // object.
  uint32_t Object(int32_t i, uint32_t flags8, uint8_t item = 0) {
    const uint32_t o = kObjects + 0x200u * i;
    PutObject(base(), o, {8, PutPosition(base(), i, {}), o + 0x100, flags8});
    WriteU8(o + 128, item);
    return o;
  }
  uint32_t Give(uint32_t object) { return Call(slots::PutObjectInCharacterHand, {object, kChr}).u32(); }
  uint32_t body = 0;
};

TEST_F(HandOverTest, ObjectGoesToItsHandNodeAndBecomesAChild) {
  // Bit 28 selects hand 1, whose word is +356 and whose node is number 5; hand 0 uses +352 and
  // node 3.
  const uint32_t o = Object(1, 0x10000000);
  EXPECT_EQ(Give(o), 1u);
  EXPECT_EQ(ReadU32(kChr + 356), ReadU32(o + 16));
  EXPECT_EQ(ReadU32(o + 0x100 + 24), kChrModel);
  EXPECT_EQ(ReadU32(o + 0x100 + 28), 0x5005u);
  // The body's +36 holds the child just linked, so the refused object below must leave it as it
  // is.
  EXPECT_EQ(ReadU32(body + 36), ReadU32(o + 16));
  // The taken hand refuses a second object and nothing changes.
  const uint32_t second = Object(2, 0x10000000);
  EXPECT_EQ(Give(second), 0u);
  EXPECT_EQ(ReadU32(kChr + 356), ReadU32(o + 16));
  EXPECT_EQ(ReadU32(second + 0x100 + 24), 0u);
  EXPECT_EQ(ReadU32(body + 36), ReadU32(o + 16));
  // Without the second-hand flag the object takes hand 0 and its node.
  const uint32_t first = Object(3, 0);
  EXPECT_EQ(Give(first), 1u);
  EXPECT_EQ(ReadU32(kChr + 352), ReadU32(first + 16));
  EXPECT_EQ(ReadU32(first + 0x100 + 28), 0x5003u) << "node 3 of the character's model";
}

// An instance whose model record is refused is not made: the position it was
// given goes back and the record keeps its model and position.
TEST_F(HandOverTest, AnInstanceWithoutAModelRecordIsNotMade) {
  const uint32_t o = Object(1, 0);
  // The object already has a model and a position, so any write made before the refusal would show
  // in these two words.
  const uint32_t model = ReadU32(o + 20), position = ReadU32(o + 16);
  const uint32_t offered = PutPosition(base(), 7, {});
  CallRecorder& alloc = Double(slots::AllocModelRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  EXPECT_EQ(Call(slots::CreateObjectInstance, {o, 0x5A5A0000, offered, 0}).u32(), 0u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.last().r[0], 0x5A5A0000u);
  EXPECT_EQ(ReadU32(o + 20), model);
  EXPECT_EQ(ReadU32(o + 16), position);
}

// A held object is made with the caller's three arguments and handed to the
// character with its real hand over behind it; one whose instance is refused
// reaches no hand.
TEST_F(HandOverTest, AHeldInstanceIsHandedOverOnlyWhenItIsMade) {
  const uint32_t o = Object(1, 0x10000000);
  // Captured by reference: while it is 0 the double refuses the instance, and setting it later
  // makes the same double succeed.
  uint32_t made = 0;
  CallRecorder& create = Double(slots::CreateObjectInstance, [&made](PPCContext& c, uint8_t*) { c.r3.u64 = made; });
  CallRecorder& kind = Double(slots::ObjectModelKindCheck);
  EXPECT_EQ(Call(slots::CreateHeldObjectInstance, {o, kChr, 3, 4, 5}).u32(), 0u);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.last().r[0], o);
  EXPECT_EQ(create.last().r[1], 3u);
  EXPECT_EQ(create.last().r[2], 4u);
  EXPECT_EQ(create.last().r[3], 5u);
  // The kind check is the step after creation, so a count of 0 shows the routine returned before
  // it.
  EXPECT_EQ(kind.count(), 0u);
  EXPECT_EQ(ReadU32(kChr + 356), 0u) << "no hand takes an object never made";
  EXPECT_EQ(ReadU32(body + 36), 0u);
  made = ReadU32(o + 16);
  EXPECT_EQ(Call(slots::CreateHeldObjectInstance, {o, kChr, 3, 4, 5}).u32(), made);
  EXPECT_EQ(ReadU8(made), kThingModelObject);
  ASSERT_EQ(kind.count(), 1u);
  EXPECT_EQ(kind.last().r[0], made);
  EXPECT_EQ(kind.last().r[1], 0u);
  EXPECT_EQ(ReadU32(kChr + 356), made);
}

// Only bits 28, 29 and 31 of the flag word steer the hand over: an object
// with every other bit set still goes into its hand.
TEST_F(HandOverTest, TheOtherFlagBitsLeaveTheHandOverAlone) {
  // This is 0x4FFFFFFF, every bit except 31, 29 and 28. Adding bit 28 for the second object must
  // change only the hand.
  constexpr uint32_t kOthers = ~0xB0000000u;
  const uint32_t first = Object(1, kOthers);
  EXPECT_EQ(Give(first), 1u);
  EXPECT_EQ(ReadU32(kChr + 352), ReadU32(first + 16));
  EXPECT_EQ(ReadU32(first + 0x100 + 28), 0x5003u);
  const uint32_t second = Object(2, kOthers | 0x10000000);
  EXPECT_EQ(Give(second), 1u);
  EXPECT_EQ(ReadU32(kChr + 356), ReadU32(second + 16));
  EXPECT_EQ(ReadU32(second + 0x100 + 28), 0x5005u);
}

TEST_F(HandOverTest, PositionOnlyObjectsNeedNoFreeHand) {
  // Both hands are filled with nonzero words, which would make an ordinary hand over return 0.
  WriteU32(kChr + 352, 0x77);
  WriteU32(kChr + 356, 0x78);
  const uint32_t o = Object(1, 0x20000000);
  EXPECT_EQ(Give(o), 1u);
  EXPECT_EQ(ReadU32(body + 36), ReadU32(o + 16));
  EXPECT_EQ(ReadU32(kChr + 352), 0x77u);
  // Bit 29 links the position to the body but leaves the model without a parent and the hand words
  // untouched.
  EXPECT_EQ(ReadU32(o + 0x100 + 24), 0u);
  const uint32_t none = kObjects + 0x1000;
  // Without a position record there is nothing to link, yet the call still reports success.
  PutObject(base(), none, {8, 0, 0});
  EXPECT_EQ(Give(none), 1u);  // nothing to hand over
}

TEST_F(HandOverTest, PairsOnlyWithAnObjectInTheOtherHand) {
  // 0x90000000 is bit 31, which asks for pairing, plus bit 28 for hand 1. Hand 0 is still empty,
  // so no partner is set.
  const uint32_t lone = Object(1, 0x90000000, 30);
  Give(lone);
  EXPECT_EQ(ReadU32(lone + 132), 0u);
  const uint32_t first = Object(2, 0, 21);
  Give(first);
  EXPECT_EQ(ReadU32(first + 132), 0u);  // hand 0 had nothing: no pairing asked
  Call(slots::DetachChildPosition, {ReadU32(lone + 16)});
  // A nonzero hand word refuses the next object, so hand 1 must be zero before the pair is given.
  WriteU32(kChr + 356, 0);
  const uint32_t pair = Object(3, 0x90000000, 22);
  EXPECT_EQ(Give(pair), 1u);
  EXPECT_EQ(ReadU32(pair + 132), first);
  EXPECT_EQ(ReadU32(first + 132), pair);
  // Pairing is mutual: each object points to the other at +132 and takes the other's item number
  // at +129, so 22 receives 21 and 21 receives 22.
  EXPECT_EQ(ReadU8(pair + 129), 21);
  EXPECT_EQ(ReadU8(first + 129), 22);
}

TEST_F(HandOverTest, BuiltinSequencesOutOfRangeSelectTheFirst) {
  for (uint32_t i = 0; i < kBuiltinSequenceCount; ++i) WriteU32(kBuiltinSequenceTable + 4 * i, 0x82500000 + 0x100 * i);
  const uint32_t block = kFixture + 0x3000;
  // Entry 51 is the last: 0x82500000 + 51 * 0x100 = 0x82503300. Index 52 and above fall back to
  // entry 0.
  for (auto [index, expected] : {std::pair{5u, 0x82500500u}, {51u, 0x82503300u}, {52u, 0x82500000u}, {255u, 0x82500000u}}) {
    // A stale 9 makes the reset of the halfword at +4 visible.
    WriteU16(block + 4, 9);
    Call(slots::SelectBuiltinSequence, {block, index});
    EXPECT_EQ(ReadU32(block), expected) << index;
    EXPECT_EQ(ReadU16(block + 4), 0u);
  }
}

// The conditions and the ground tile lie at odd addresses, as the stage's
// data may place them; a pad past its table (4 of 4) names no record.
TEST_F(HandOverTest, ArrivalConditionsAreMetByTheRightItemInTheRightRoom) {
  const uint32_t pads = kFixture + 0x4000, bound = kFixture + 0x5000, ground = kFixture + 0x6001;
  const uint32_t header = kFixture + 0x3800;
  WriteU32(kSetupHeaderWord, header);
  // The header gives section sizes in bytes, so this makes pads 0 to 3 valid; the bound pad
  // section holds one record, reached as pad 10000.
  WriteU32(header + kSetupSizesOffset + 4 * kSetupPadSection, 4 * kPadSize);
  WriteU32(header + kSetupSizesOffset + 4 * kSetupBoundPadSection, kBoundPadSize);
  WriteU32(kSetupPadsWord, pads);
  WriteU32(kSetupBoundPadsWord, bound);
  WriteU8(ground + 3, 7);
  WriteU32(pads + 44 * 2 + 40, ground);
  WriteU32(bound + 40, ground);  // pad 10000
  // Pad 3 is inside the table but has no ground tile, so it has no room to compare.
  WriteU32(pads + 44 * 3 + 40, 0);
  WriteU32(pads + 44 * 4 + 40, ground);  // past the table
  struct Cond {
    int32_t item, pad;
    uint32_t met;
  };
  // The unmet cases fail for different reasons: wrong item, no ground tile, negative pad, pad past
  // the table. Pad 4 has a tile in room 7, so only the range check keeps it unmet.
  const Cond conds[] = {{19, 2, 1}, {19, 10000, 1}, {20, 2, 0}, {19, 3, 0}, {19, -4, 0}, {19, 4, 0}};
  const uint32_t first = kFixture + 0x7001;
  uint32_t at = first;
  WriteU32(kArrivalConditionListWord, at);
  for (size_t i = 0; i < std::size(conds); ++i, at += 20) {
    WriteU8(at + 3, 33);
    WriteU32(at + 4, static_cast<uint32_t>(conds[i].item));
    WriteU32(at + 8, static_cast<uint32_t>(conds[i].pad));
    WriteU32(at + 12, 0);
    // Each condition takes 20 bytes and links to the next at +16; zero ends the list.
    WriteU32(at + 16, i + 1 < std::size(conds) ? at + 20 : 0);
  }
  Call(slots::MarkArrivalConditions, {19, 6});  // the wrong room
  for (size_t i = 0; i < std::size(conds); ++i) EXPECT_EQ(ReadU32(first + 20 * i + 12), 0u);
  Call(slots::MarkArrivalConditions, {19, 7});
  for (size_t i = 0; i < std::size(conds); ++i) EXPECT_EQ(ReadU32(first + 20 * i + 12), conds[i].met) << i;
}

TEST_F(HandOverTest, FreeingAReleaseRecordStopsItsSoundsWhenItHasThem) {
  const uint32_t r = kReleaseRecords;
  // 0x910 is playing but belongs to neither slot, so stopping it would show as a second stop call.
  playing = {0x900, 0x910};
  WriteU32(r + 152, 0x900);
  WriteU32(r + 156, 0x920);  // silent
  WriteU32(r, 0);
  Call(slots::ReleaseMotionRecord, {r});
  EXPECT_EQ(ReadU32(r), kReleaseFree);
  EXPECT_EQ(stop_sound->count(), 0u);
  WriteU32(r, kReleaseHasSounds);
  Call(slots::ReleaseMotionRecord, {r});
  // Freeing adds the free flag to the word and keeps the sounds flag.
  EXPECT_EQ(ReadU32(r), kReleaseFree | kReleaseHasSounds);
  ASSERT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(stop_sound->last().r[0], 0x900u);
  EXPECT_EQ(ReadU32(r + 152), 0x900u);  // the slot words stay
}

}  // namespace

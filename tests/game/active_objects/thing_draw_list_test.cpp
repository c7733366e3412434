/*
 * Builds small worlds of things in guest memory and checks the depth-sorted draw list, the search
 * of that list for a usable thing, and the two passes that act on things. The fixture links
 * records into the world list, and the list builder turns that into an array of addresses closed
 * by a zero word. The search test writes the array by hand, and the pass tests replace the
 * routines below them with doubles, so each stage is tested without the one before it.
 */
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "active_objects/thing_draw_list.h"
#include "world_records/world_records.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class ThingDrawListTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kThingDrawFloor, -100.0f);
    deactivate_ = &Double(slots::DeactivatePosition);
  }
  // Appends pool record n to the world list.
  uint32_t Thing(unsigned n, uint8_t type, uint8_t flags, float depth = 0.0f) {
    const uint32_t p = PositionAddress(static_cast<int32_t>(n));
    auto& r = View<PositionRecord>(base(), p);
    r.type = type;
    r.flags = flags;
    r.depth = depth;
    // The list is linked backwards: each record names the one added before it and the tail word
    // names the newest. A walk from the tail therefore meets things in the reverse of their
    // creation order, which the expected orders below rely on.
    r.previous = ReadU32(kActiveTailWord);
    WriteU32(kActiveTailWord, p);
    return p;
  }
  std::vector<uint32_t> DrawList() {
    std::vector<uint32_t> out;
    // The end word is exclusive and points at the closing zero, so the zero is not returned.
    for (uint32_t at = kGatheredPositions; at < ReadU32(kGatheredEnd); at += 4) out.push_back(ReadU32(at));
    return out;
  }
  // Puts these things in the draw list, in order.
  void SetDrawList(std::initializer_list<uint32_t> things) {
    uint32_t at = kGatheredPositions;
    for (uint32_t t : things) WriteU32(at, t), at += 4;
    WriteU32(at, 0);
    WriteU32(kGatheredEnd, at);
  }
  static constexpr uint8_t kShown = kPositionFlagDrawn | kPositionFlagInWorld;
  // Set in SetUp and shared by the pass tests, which read the thing from r[0] and the answer
  // passed on for it from r[1].
  CallRecorder* deactivate_ = nullptr;
};

TEST_F(ThingDrawListTest, ListHoldsDrawnThingsFarthestFirst) {
  ASSERT_FALSE(Call(slots::BuildThingDrawList).stopped);
  EXPECT_EQ(ReadU32(kGatheredCount), 0u);
  EXPECT_EQ(ReadU32(kGatheredEnd), kGatheredPositions);
  EXPECT_EQ(ReadU32(kGatheredPositions), 0u);

  const uint32_t a = Thing(0, kThingObject, kShown, 5.0f);
  Thing(1, kThingObject, kPositionFlagDrawn, 50.0f);  // not in the world
  const uint32_t low = Thing(2, kThingCharacter, kShown, -100.0f);  // at the floor
  // The extra flag bit must not keep a thing out; only a missing drawn or in-world flag does.
  const uint32_t b = Thing(3, kThingDoor, kShown | 0x01, 9.0f);
  Thing(4, kThingObject, kPositionFlagInWorld, 60.0f);  // not drawn
  const uint32_t c = Thing(5, kThingCharacter, kShown, 7.0f);
  ASSERT_FALSE(Call(slots::BuildThingDrawList).stopped);
  // Depths 9, 7, 5 and -100: a thing exactly at the floor is still listed, and comes last. Four
  // entries take 16 bytes, so the closing zero sits at +16.
  EXPECT_EQ(DrawList(), (std::vector<uint32_t>{b, c, a, low}));
  EXPECT_EQ(ReadU32(kGatheredCount), 4u);
  EXPECT_EQ(ReadU32(kGatheredEnd), kGatheredPositions + 16);
  EXPECT_EQ(ReadU32(kGatheredPositions + 16), 0u);
}

// On a player's copy the floor reads 0: things in front are drawn farthest
// first, those at or behind the eye in the order listed.
TEST_F(ThingDrawListTest, WithoutTheFloorThingsBehindTheEyeKeepTheirOrder) {
  UnplacedNotes notes;
  WriteF32(kThingDrawFloor, 0.0f);
  const uint32_t behind = Thing(0, kThingObject, kShown, -5.0f), near_one = Thing(1, kThingObject, kShown, 2.0f);
  const uint32_t at_eye = Thing(2, kThingObject, kShown, 0.0f), far_one = Thing(3, kThingObject, kShown, 9.0f);
  ASSERT_FALSE(Call(slots::BuildThingDrawList).stopped);
  EXPECT_EQ(DrawList(), (std::vector<uint32_t>{far_one, near_one, at_eye, behind}));
  EXPECT_TRUE(notes.Named("kThingDrawFloor"));
}

TEST_F(ThingDrawListTest, UseSearchTakesTheLastAcceptedObjectAndStopsAtADoor) {
  const uint32_t a = Thing(0, kThingObject, kShown), door = Thing(1, kThingDoor, kShown);
  const uint32_t b = Thing(2, kThingModelObject, kShown), chr = Thing(3, kThingCharacter, kShown);
  std::vector<uint32_t> checked;
  // Accepts every object it is asked about and records it in the nearby word, so a later
  // acceptance overwrites an earlier one.
  Double(slots::PlayerObjectRangeCheck, [&](PPCContext& c, uint8_t* m) {
    checked.push_back(c.r3.u32);
    Store32(m, kNearbyThingWord, c.r3.u32);
    c.r3.u64 = 1;
  });
  uint32_t door_answer = 0;
  Double(slots::DoorRangeCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = door_answer; });
  WriteU32(kNearbyThingWord, chr);  // a stale choice is cleared first

  // Walked from the end: chr is passed over, b is accepted, then the door answers 0.
  SetDrawList({a, door, b, chr});
  EXPECT_EQ(Call(slots::NearbyObjectCheck).u32(), b);
  EXPECT_EQ(checked, (std::vector<uint32_t>{b}));  // the door's 0 ended the walk before a

  checked.clear();
  door_answer = 1;
  EXPECT_EQ(Call(slots::NearbyObjectCheck).u32(), a);  // nearest the list's start wins
  EXPECT_EQ(checked, (std::vector<uint32_t>{b, a}));

  // A zero entry between two characters must not be taken for a thing, and the a stored by the
  // last search must not carry over into this answer.
  SetDrawList({chr, 0, chr});
  EXPECT_EQ(Call(slots::NearbyObjectCheck).u32(), 0u);
  SetDrawList({});
  EXPECT_EQ(Call(slots::NearbyObjectCheck).u32(), 0u);
}

TEST_F(ThingDrawListTest, UseStepByTypeAndItsAnswerApplied) {
  const uint32_t obj = Thing(0, kThingModelObject, kShown), door = Thing(1, kThingDoor, kShown);
  const uint32_t chr = Thing(2, kThingCharacter, kShown);
  uint32_t nearby = 0;
  Double(slots::NearbyObjectCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = nearby; });
  auto& collect = DoubleReturning(slots::ObjectCollectStep, 4);
  auto& use = DoubleReturning(slots::DoorUseStep, 2);
  struct Case {
    uint32_t thing;
    // Running totals, not counts per case, since the doubles are not cleared between cases: the
    // door case still expects the one collect made for obj.
    size_t collects, uses;
    uint32_t mode;
  };
  // The mode is whatever the step for that type answered, 4 from collect and 2 from door use; a
  // character has no step, yet is still passed on with 0.
  for (const Case& c : {Case{obj, 1, 0, 4}, Case{door, 1, 1, 2}, Case{chr, 1, 1, 0}}) {
    nearby = c.thing;
    ASSERT_FALSE(Call(slots::ObjectPassStep).stopped);
    EXPECT_EQ(collect.count(), c.collects);
    EXPECT_EQ(use.count(), c.uses);
    EXPECT_EQ(deactivate_->last().r[0], c.thing);
    EXPECT_EQ(deactivate_->last().r[1], c.mode);
  }
  EXPECT_EQ(collect.last().r[0], obj);
  EXPECT_EQ(use.last().r[0], door);
  // With nothing nearby, no call is made at all, so the count stays at 3.
  nearby = 0;
  ASSERT_FALSE(Call(slots::ObjectPassStep).stopped);
  EXPECT_EQ(deactivate_->count(), 3u);
}

TEST_F(ThingDrawListTest, PickupsSkipReturningObjectsAndHeldPlayers) {
  const uint32_t plain = Thing(0, kThingObject, kShown), returning = Thing(1, kThingObject, kShown);
  // The model has no flags set and is still handled, so this pass does not depend on a thing being
  // drawn.
  const uint32_t model = Thing(2, kThingModelObject, 0), chr = Thing(3, kThingCharacter, kShown);
  View<PositionRecord>(base(), returning).respawn_countdown = 3;
  uint32_t alt = 0, net = 1;
  Double(slots::GetAltControlMode, [&](PPCContext& c, uint8_t*) { c.r3.u64 = alt; });
  Double(slots::CurrentPlayerNetValue, [&](PPCContext& c, uint8_t*) { c.r3.u64 = net; });
  auto& pickup = DoubleReturning(slots::ObjectProximityPickup, 2);
  auto& forward = DoubleReturning(slots::ObjectProximityPickupForward, 4);

  ASSERT_FALSE(Call(slots::ObjectPassStepB).stopped);
  ASSERT_EQ(deactivate_->count(), 4u);
  // Newest first. The character and the object with a running countdown get 0 without a pickup
  // call; the model gets 4 from the forward double and the plain object 2 from the pickup double.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{chr, 0}, {model, 4}, {returning, 0}, {plain, 2}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(deactivate_->calls[i].r[0], expected[i].first);
    EXPECT_EQ(deactivate_->calls[i].r[1], expected[i].second);
  }
  EXPECT_EQ(pickup.count(), 1u);
  EXPECT_EQ(pickup.last().r[0], plain);
  EXPECT_EQ(forward.last().r[0], model);

  // An alternate control mode, a script's hold or a network answer of 0: nothing.
  for (int gate = 0; gate < 3; ++gate) {
    // Each round closes one gate and leaves the other two open, so every gate has to stop the pass
    // by itself. The totals of 4 and 1 from the open pass must then stand unchanged.
    alt = gate == 0, net = gate == 2 ? 0 : 1;
    WriteU32(kPlayerScriptHoldWord, gate == 1);
    ASSERT_FALSE(Call(slots::ObjectPassStepB).stopped);
  }
  EXPECT_EQ(deactivate_->count(), 4u);
  EXPECT_EQ(pickup.count(), 1u);
}

}  // namespace
}  // namespace tb::test

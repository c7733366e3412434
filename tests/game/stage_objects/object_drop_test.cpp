// Dropping carried objects, hanging loose ones on a model node and giving
// back what an object holds when it leaves play.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "players/record_accessors.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "support/collision_stage.h"
#include "image_constants.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

// Held builds a holder with an object linked to it, a test sets the knobs, and Drop runs the
// routine under test. Model, player and placement calls are doubled, so a result depends on values
// set here. The doubles for yaw and root read the fields when called, so a test may change them
// after SetUp.
class ObjectDropTest : public CollisionBench {
 protected:
  static constexpr uint32_t kCharacter = kFixture + 0x2000, kModel = kFixture + 0x2400;
  static constexpr uint32_t kIdentity = kFixture + 0x2800, kRoot = kFixture + 0x2900;
  static constexpr uint32_t kPlayerBody = 0;  // pool index

  void SetUp() override {
    CollisionBench::SetUp();
    // Scales a 32-bit draw to a fraction from 0 up to but not including 1, the inverse of what
    // Fractions does.
    WriteF32(kConst36CC, std::ldexp(1.0f, -32));
    // The speeds differ from mode to mode, so a velocity shows which pair was used: 2 and 4 for
    // mode two, 3 and 5 for mode three, 6 for mode four. Spin width and offset are 1 and 0.25, but
    // 2 and 1 in mode four.
    const std::pair<uint32_t, float> images[] = {
        {kDropSpeed2, 2}, {kDropUp2, 4},      {kDropSpeed3, 3},      {kConst37D8, 5},
        {kConst3CA8, 6}, {kDropSpinWidth, 1}, {kConst4558, 0.25f}, {kDropSpinWidth4, 2},
        {kDropSpinOffset4, 1}, {kConstB88, 0.5f}, {kConstB84, 0.5f}};
    for (auto [at, v] : images) WriteF32(at, v);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so k % 5 == 0 writes the
    // identity.
    for (unsigned k = 0; k < 16; ++k) WriteF32(kIdentity + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = kIdentity; });
    Double(slots::ModelRootStateValue, [this](PPCContext& c, uint8_t*) { c.f1.f64 = yaw; });
    // With root left at 0 the routine gets no root matrix; a test for a seen object must set it to
    // kRoot.
    Double(slots::ModelRootMatrix, [this](PPCContext& c, uint8_t*) { c.r3.u64 = root; });
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = PositionAddress(kPlayerBody); });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::atan2(c.f1.f64, c.f2.f64); });
    // Writes a marker colour through the pointer in r4, so a test can tell which word of the
    // object received it.
    Double(slots::ObjectLightColourStep, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, 0x11223344); });
    // These three are recorded and do nothing else. Tests count their calls and read their
    // arguments.
    place = &Double(slots::PlaceObject);
    random_vector = &Double(slots::RandomVectorInRange);
    enabled = &Double(slots::SetPositionEnabled);
    // The model's scale. It turns up as 3 on the diagonal of an object that is dropped unturned.
    WriteF32(kModel + 20, 3.0f);
    // The player stands at the origin, which makes the direction from player to holder equal to
    // the holder's own x and z.
    PutPosition(base(), kPlayerBody, {kThingPlayerBody, 0, 0, 0, 0, {1}});
    for (unsigned k = 0; k < 16; ++k) WriteF32(kRoot + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  }
  // A character at (cx, 0, cz) holding a moving object whose drop mode is `mode`.
  uint32_t Held(uint32_t mode, uint8_t holder_type = kThingCharacter, float cx = 2, float cz = 0) {
    // Holder and object use the fixed indices 5 and 6, so a second Held in the same test replaces
    // the first pair instead of adding one. The `holder` field follows the latest call.
    holder = PutPosition(base(), 5, {holder_type, kCharacter, cx, 0, cz, {1}, kFloorCell});
    WriteU32(kCharacter + 28, kModel + 0x100);
    const uint32_t o = PutMovingObject(6, 3, 0, 0, 0);
    WriteU32(o + 20, kModel);
    View<MotionRecord>(base(), MotionOf(o)).release_flag = mode;
    // Without this link DropObject finds no holder and returns 0.
    LinkChildPosition(base(), PositionOf(o), holder);
    return o;
  }
  std::array<float, 3> Place(uint32_t o) const { return {ReadF32(o + 88), ReadF32(o + 92), ReadF32(o + 96)}; }
  uint32_t Drop(uint32_t o) { return Call(slots::DropObject, {PositionOf(o)}).u32(); }
  std::array<float, 3> Velocity(uint32_t o) const {
    const auto& m = View<MotionRecord>(base(), MotionOf(o));
    return {m.velocity[0], m.velocity[1], m.velocity[2]};
  }
  // Draws giving the fractions in order: (a, b) with 2b + (a & 1) = f x 2^32.
  void Fractions(std::initializer_list<float> fs) {
    for (float f : fs) {
      // Each f must lie in 0 to below 1, since 1.0 would give 2^32 and overflow the word. For
      // 0.25, u is 0x40000000, queued as the low bit 0 and then 0x20000000.
      const uint32_t u = static_cast<uint32_t>(std::ldexp(static_cast<double>(f), 32));
      random_draws.push_back(u & 1);
      random_draws.push_back(u >> 1);
    }
  }

  float yaw = 0.5f;
  uint32_t root = 0, holder = 0;
  CallRecorder *place = nullptr, *random_vector = nullptr, *enabled = nullptr;
};

// Mode two takes four fractions, hence eight draws: the first scales the upward speed, 4 x 0.5 =
// 2, and the other three become spin angles. Forward speed 2 is split by the yaw of 0.5 into sine
// for x and cosine for z.
TEST_F(ObjectDropTest, ACharacterDropsByItsFacingInModesTwoAndThree) {
  const uint32_t two = Held(2);
  Fractions({0.5f, 0.25f, 0.5f, 0.75f});
  EXPECT_EQ(Drop(two), 1u);
  EXPECT_EQ(draws_taken, 8u);
  const auto v = Velocity(two);
  EXPECT_FLOAT_EQ(v[0], 2 * std::sin(0.5f));
  EXPECT_FLOAT_EQ(v[1], 4 * 0.5f);
  EXPECT_FLOAT_EQ(v[2], 2 * std::cos(0.5f));
  const auto& m = View<MotionRecord>(base(), MotionOf(two));
  EXPECT_EQ(m.flags.get(), kMotionDropped);
  EXPECT_EQ(m.word136.get(), holder);
  // The spin is the turn by angles f x 1 - 0.25: (0, 0.25, 0.5).
  std::array<float, 16> expected{};
  // The expected spin comes from the real Euler routine, which allows an exact comparison instead
  // of a tolerance.
  WriteF32(kFixture + 0x3000, 0), WriteF32(kFixture + 0x3004, 0.25f), WriteF32(kFixture + 0x3008, 0.5f);
  Call(slots::MatrixFromEulerAngles, {kFixture + 0x3000, kFixture + 0x3100});
  for (unsigned k = 0; k < 16; ++k) expected[k] = ReadF32(kFixture + 0x3100 + 4 * k);
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(m.spin[k].get(), expected[k]) << k;

  // Mode three has a fixed upward speed of 5, so just the three spin angles are drawn: six draws
  // in place of eight.
  draws_taken = 0;
  const uint32_t three = Held(3);
  EXPECT_EQ(Drop(three), 1u);
  EXPECT_EQ(draws_taken, 6u);
  EXPECT_EQ(Velocity(three), (std::array<float, 3>{3 * std::sin(0.5f), 5, 3 * std::cos(0.5f)}));
  EXPECT_EQ(View<MotionRecord>(base(), MotionOf(three)).flags.get(), kMotionDropped | kMotionBandFromMove);
  EXPECT_EQ(random_vector->count(), 0u);
}

// The holder is a plain object, so the direction comes from the player's place and not from a
// facing. From (0, 0) to (0, 3) the angle is atan2(0, 3) = 0, which puts the whole throw into z: 6
// x 1.75 = 10.5, with 6 x 0.25 = 1.5 upwards.
TEST_F(ObjectDropTest, ModeFourThrowsAwayFromThePlayerWithItsOwnFactors) {
  const uint32_t o = Held(4, kThingObject, 0, 3);  // straight ahead of the player in z
  Fractions({0.5f, 0.25f, 0.75f, 0, 0, 0});
  EXPECT_EQ(Drop(o), 1u);
  const auto v = Velocity(o);
  EXPECT_NEAR(v[0], 0.0f, 1e-6f);
  EXPECT_EQ(v[1], 6 * 0.25f);
  EXPECT_FLOAT_EQ(v[2], 6 * 1.75f);
  // Spin angles 0 x 2 - 1.
  EXPECT_FLOAT_EQ(View<MotionRecord>(base(), MotionOf(o)).spin[0].get(), std::cos(-1.0f) * std::cos(-1.0f));
}

// Mode 2 needs a character as holder; with an object it falls to the random vector. Mode 7 falls
// there even though a character holds the object.
TEST_F(ObjectDropTest, OtherHoldersAndModesTakeARandomVector) {
  const uint32_t o = Held(2, kThingObject);
  EXPECT_EQ(Drop(o), 1u);
  ASSERT_EQ(random_vector->count(), 1u);
  EXPECT_EQ(random_vector->last().r[0], MotionOf(o) + 4);
  EXPECT_EQ(random_vector->last().r[1], MotionOf(o) + 32);
  const uint32_t seven = Held(7);
  EXPECT_EQ(Drop(seven), 1u);
  EXPECT_EQ(random_vector->count(), 2u);
}

// The object is not flagged as drawn and has no root matrix, so it takes the holder's place (2, 0,
// 0) and floor triangle. It leaves its parent and becomes the tail of the active list.
TEST_F(ObjectDropTest, AnUnseenObjectLandsAtItsHolderUnturnedAndJoinsTheWorld) {
  const uint32_t o = Held(2);
  const uint32_t p = PositionOf(o);
  EXPECT_EQ(Drop(o), 1u);
  const auto& pr = View<PositionRecord>(base(), p);
  EXPECT_EQ(pr.parent.get(), 0u);
  EXPECT_NE(pr.flags & kPositionFlagInWorld, 0);
  EXPECT_EQ(ReadU32(kActiveTailWord), p);
  EXPECT_EQ(Place(o), (std::array<float, 3>{2, 0, 0}));
  EXPECT_EQ(pr.triangle.get(), kFloorCell);
  // Scale 3 on the diagonal and no turn; the last element is not scaled and stays 1.
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(ReadF32(o + 24 + 4 * k), k == 15 ? 1.0f : k % 5 == 0 ? 3.0f : 0.0f) << k;
  EXPECT_EQ(ReadU32(o + 120), 0x11223344u);
  ASSERT_EQ(place->count(), 1u);
  EXPECT_EQ(place->last().r[0], o);
  // The holder is switched off and on for a seen object, as the next test shows, but not here.
  EXPECT_EQ(enabled->count(), 0u);
}

TEST_F(ObjectDropTest, ASeenObjectTwoLevelsDownIsTestedFromTheTopHolder) {
  // The character holds a box that holds the object; the object was last
  // seen at x = -12, behind the wall from the character.
  struct Case {
    // At x = -6 the object lands where it was seen. At -12 the wall lies between, so it goes back
    // to the character's x and z, 2 and 0, but keeps the seen height of 1.5.
    float seen_x;
    std::array<float, 3> at;
  } cases[] = {{-6, {-6, 1.5f, 4}}, {-12, {2, 1.5f, 0}}};
  for (const auto& c : cases) {
    const uint32_t o = Held(2);
    // The box has a far-off place and another triangle, so taking either from the direct holder
    // instead of the top one would show in the results.
    const uint32_t box = PutPosition(base(), 7, {kThingObject, kFixture + 0x3800, 9, 9, 9, {1}, kSlopeCell});
    // Clears the two link words that Held set between object and character. The object would
    // otherwise still be linked there when it is put under the box.
    WriteU32(PositionOf(o) + 32, 0);
    WriteU32(holder + 36, 0);
    LinkChildPosition(base(), box, holder);
    LinkChildPosition(base(), PositionOf(o), box);
    // Being seen takes both this flag and a root matrix; its elements 12 to 14, at +48, give the
    // place.
    View<PositionRecord>(base(), PositionOf(o)).flags |= kPositionFlagDrawn;
    root = kRoot;
    WriteF32(kRoot + 48, c.seen_x), WriteF32(kRoot + 52, 1.5f), WriteF32(kRoot + 56, 4.0f);
    // The recorder keeps its calls between rounds, and the count of 2 below is meant for one drop.
    enabled->calls.clear();
    EXPECT_EQ(Drop(o), 1u);
    EXPECT_EQ(Place(o), c.at) << c.seen_x;
    const auto& pr = View<PositionRecord>(base(), PositionOf(o));
    EXPECT_EQ((std::array<float, 3>{pr.x.get(), pr.y.get(), pr.z.get()}), c.at) << c.seen_x;  // the world place too
    if (c.seen_x == -6) {
      // The room for the object is tested where it was seen, not at the matrix's w.
      EXPECT_EQ(place_tests->last().f[0], -6.0);
      EXPECT_EQ(place_tests->last().f[1], 4.0);
    }
    // The character at the top is switched off first and on again last; the box is not touched.
    ASSERT_EQ(enabled->count(), 2u);
    EXPECT_EQ(enabled->calls[0].r[0], holder);
    EXPECT_EQ(enabled->calls[0].r[1], 0u);
    EXPECT_EQ(enabled->calls[1].r[1], 1u);
    // Depth comes from the seen z of 4 through the identity matrix. It is -4 even in the case
    // where the object ends at z = 0.
    EXPECT_EQ(View<PositionRecord>(base(), PositionOf(o)).depth.get(), -4.0f);
    EXPECT_EQ(View<PositionRecord>(base(), PositionOf(o)).triangle.get(), kFloorCell);
    // The seen place must not remain in the object's matrix, because its place is kept apart at
    // +88.
    EXPECT_EQ(ReadF32(o + 24 + 48), 0.0f);
  }
}

// Bit 0 of a slot's first word means free, and +68 holds the motion record that waits for the
// drop. While that word is 0 the drop is refused and slot and link stay as they were. Once it is
// set, the slot is freed and the object's +108 changes from the slot to the motion record.
TEST_F(ObjectDropTest, ASlotWithoutAWaitingRecordKeepsTheObjectAndNoHolderDropsNothing) {
  const uint32_t o = Held(2);
  const uint32_t slot = kAttachmentSlots, motion = MotionOf(o);
  WriteU32(slot, 0);
  WriteU32(slot + 68, 0);
  WriteU32(o + 108, slot);
  WriteU32(o + 100, kObjectOnModelPart);
  EXPECT_EQ(Drop(o), 0u);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(ReadU32(o + 108), slot);

  WriteU32(slot + 68, motion);
  EXPECT_EQ(Drop(o), 1u);
  EXPECT_EQ(ReadU32(slot) & 1, 1u);
  EXPECT_EQ(ReadU32(o + 108), motion);
  EXPECT_EQ(ReadU32(o + 100), kObjectLoose);

  const uint32_t loose = PutMovingObject(9, 3, 0, 0, 0);
  EXPECT_EQ(Drop(loose), 0u);
  // Still the one call from the successful drop: neither refused drop placed anything.
  EXPECT_EQ(place->count(), 1u);
}

// Adds a model node at (1, 2, 3) without rotation, so a relative place is a plain subtraction.
// Setting `part` to 0 makes the node's matrix unavailable. Slots start as taken, and a test must
// free the ones it needs.
class ObjectLinksTest : public ObjectDropTest {
 protected:
  static constexpr uint32_t kParentModel = kFixture + 0x4000, kPart = kFixture + 0x4100;
  void SetUp() override {
    ObjectDropTest::SetUp();
    Double(slots::ModelPartMatrix, [this](PPCContext& c, uint8_t*) { c.r3.u64 = part; });
    for (unsigned k = 0; k < 16; ++k) WriteF32(kPart + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(kPart + 48, 1), WriteF32(kPart + 52, 2), WriteF32(kPart + 56, 3);
  }
  uint32_t part = kPart;
};

TEST_F(ObjectLinksTest, ALooseObjectHangsOnTheNodeWhereItIs) {
  // Slots are 72 bytes: the state word, a 64-byte matrix at +4 and the motion record at +68.
  // Freeing the second one shows that the search goes past a taken slot.
  WriteU32(kAttachmentSlots + 72, 1);  // one free slot
  const uint32_t parent = PutPosition(base(), 5, {kThingCharacter, kCharacter, 0, 0, 0, {1}});
  View<PositionRecord>(base(), parent).flags |= kPositionFlagDrawn;
  const uint32_t o = PutMovingObject(6, 3, 4, 6, 8);
  WriteU32(o + 20, kModel);
  WriteU32(o + 100, 0);
  WriteU32(o + 108, 0);
  for (unsigned k = 0; k < 16; ++k) WriteF32(o + 24 + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  // The object has to be in the active list beforehand, or the empty tail checked below would
  // prove nothing about its removal.
  Call(slots::ActiveListAppend, {PositionOf(o)});
  EXPECT_EQ(Call(slots::ReattachToParent, {PositionOf(o), parent, kParentModel, 0x1234}).u32(), 1u);
  const uint32_t slot = kAttachmentSlots + 72;
  EXPECT_EQ(ReadU32(o + 108), slot);
  EXPECT_EQ(ReadU32(o + 100), kObjectOnModelPart);
  EXPECT_EQ(ReadU32(kModel + 24), kParentModel);
  EXPECT_EQ(ReadU32(kModel + 28), 0x1234u);
  EXPECT_EQ(View<PositionRecord>(base(), PositionOf(o)).parent.get(), parent);
  EXPECT_EQ(ReadU32(kActiveTailWord), 0u);
  // Relative to the node at (1, 2, 3) the object sits at (3, 4, 5).
  EXPECT_EQ(ReadF32(slot + 4 + 48), 3.0f);
  EXPECT_EQ(ReadF32(slot + 4 + 52), 4.0f);
  EXPECT_EQ(ReadF32(slot + 4 + 56), 5.0f);
}

// Each step clears one obstacle and meets the next: first the parent is not drawn, then no slot is
// free, then the node has no matrix.
TEST_F(ObjectLinksTest, NoAttachmentWithoutAShownParentAFreeSlotOrAPartMatrix) {
  const uint32_t parent = PutPosition(base(), 5, {kThingCharacter, kCharacter, 0, 0, 0, {1}});
  const uint32_t o = PutMovingObject(6, 3, 4, 6, 8);
  WriteU32(o + 100, 0);
  EXPECT_EQ(Call(slots::ReattachToParent, {PositionOf(o), parent, kParentModel, 1}).u32(), 0u);
  View<PositionRecord>(base(), parent).flags |= kPositionFlagDrawn;
  EXPECT_EQ(Call(slots::ReattachToParent, {PositionOf(o), parent, kParentModel, 1}).u32(), 0u);  // all slots taken
  EXPECT_EQ(ReadU32(o + 108), 0u);
  WriteU32(kAttachmentSlots, 1);
  part = 0;
  EXPECT_EQ(Call(slots::ReattachToParent, {PositionOf(o), parent, kParentModel, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(o + 108), kAttachmentSlots);  // stays taken
  EXPECT_EQ(ReadU32(o + 100), 0u);
}

// Four states in turn: on a model part with a slot, loose with a motion record, on a part without
// a slot, and neither. The first gives back both slot and record and keeps the unrelated flag 0x1.
// The third clears the flag and logs.
TEST_F(ObjectLinksTest, ReleaseGivesBackTheSlotOrTheMotionRecord) {
  LogCapture logs;
  const uint32_t o = PutMovingObject(6, 3, 0, 0, 0);
  const uint32_t motion = MotionOf(o), slot = kAttachmentSlots;
  WriteU32(slot, 0);
  WriteU32(slot + 68, motion);
  WriteU32(o + 108, slot);
  WriteU32(o + 100, kObjectOnModelPart | 0x1);
  Call(slots::ReleaseObjectLinks, {PositionOf(o)});
  EXPECT_EQ(ReadU32(slot) & 1, 1u);
  EXPECT_NE(View<MotionRecord>(base(), motion).flags.get() & kReleaseFree, 0u);
  EXPECT_EQ(ReadU32(o + 100), 0x1u);
  EXPECT_EQ(ReadU32(o + 108), 0u);

  // Clears the mark left by the first release, which would otherwise satisfy the next check by
  // itself.
  View<MotionRecord>(base(), motion).flags = 0;
  WriteU32(o + 108, motion);
  WriteU32(o + 100, kObjectLoose);
  Call(slots::ReleaseObjectLinks, {PositionOf(o)});
  EXPECT_NE(View<MotionRecord>(base(), motion).flags.get() & kReleaseFree, 0u);
  EXPECT_EQ(ReadU32(o + 100), 0u);
  EXPECT_EQ(ReadU32(o + 108), 0u);

  WriteU32(o + 100, kObjectOnModelPart);
  Call(slots::ReleaseObjectLinks, {PositionOf(o)});
  EXPECT_EQ(ReadU32(o + 100), 0u);
  EXPECT_TRUE(logs.Contains("without its slot"));

  // The state word is 0 by now, so the value in +108 is not treated as a link and stays.
  WriteU32(o + 108, 0x1234);
  Call(slots::ReleaseObjectLinks, {PositionOf(o)});
  EXPECT_EQ(ReadU32(o + 108), 0x1234u);
}

// A full pool recycles the oldest record: its object's link is given back
// first, and the record comes out in use again.
TEST_F(ObjectLinksTest, RecyclingAMotionRecordReleasesItsObjectFirst) {
  uint32_t oldest = 0;
  for (int32_t i = 0; i < 20; ++i) {
    const uint32_t o = PutMovingObject(i + 1, 3, 0, 0, 0);
    const uint32_t m = kReleaseRecords + static_cast<uint32_t>(sizeof(MotionRecord)) * static_cast<uint32_t>(i);
    WriteU32(o + 108, m);
    // Zero flags mean in use. With all 20 records like this the pool has no free one to hand out.
    View<MotionRecord>(base(), m).flags = 0;
    View<MotionRecord>(base(), m).owner = o;
    // The lowest order is the oldest. Record 4 gets -1 and the others 10 to 29, so picking simply
    // the first or last record would fail.
    View<MotionRecord>(base(), m).order = i == 4 ? -1 : 10 + i;
    if (i == 4) oldest = o;
  }
  const uint32_t taken = Call(slots::TakeReleaseRecord).u32();
  EXPECT_EQ(taken, kReleaseRecords + 4 * static_cast<uint32_t>(sizeof(MotionRecord)));
  EXPECT_EQ(ReadU32(oldest + 108), 0u);
  // The object that lost its record is marked for removal at the next update.
  EXPECT_EQ(ReadU32(oldest + 100), kObjectRemoveNextUpdate);
  EXPECT_EQ(View<MotionRecord>(base(), taken).flags.get(), 0u);
}

}  // namespace
}  // namespace tb::test

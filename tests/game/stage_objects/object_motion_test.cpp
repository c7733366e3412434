// Flight and ground moves of objects in motion over the collision stage.
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "support/collision_stage.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// Drives the flight step, ActiveObjectStepA, over the bench's stage with the environment ray, the
// room walk and the thing test replaced by doubles. A test sets environment, ray_hit, walk_rooms,
// walk_count and thing_hit before Fly, then reads back the recorders, ray_attribute and words_end.
// With the defaults there is no environment model and no thing hit, so the way is clear.
class ObjectFlightTest : public CollisionBench {
 protected:
  static constexpr uint32_t kTarget = kFixture + 0x100, kHit = kFixture + 0x110, kNormal = kFixture + 0x120;
  static constexpr uint32_t kEnvironment = kFixture + 0x200;

  void SetUp() override {
    CollisionBench::SetUp();
    WriteF32(kConst368C, 0.5f);
    // This is 0.25 while its neighbours are 0.5, so that the default pull-back factor in the short
    // move test can be told from the 0.5 used for longer moves.
    WriteF32(kImageHalf, 0.25f);
    WriteF32(kConstF40, 1.0f);
    WriteF32(kConstB88, 0.5f);
    WriteF32(kConstB84, 2.0f);
    WriteF32(kSlideFraction, 0.5f);
    Double(slots::StageModelForMode, [this](PPCContext& c, uint8_t*) { c.r3.u64 = environment; });
    // A ratio of 2 makes world and model coordinates differ: a model point is doubled on its way
    // out and a world point halved on its way in.
    Double(slots::CurrentStageRatio, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    ray = &Double(slots::RayTestModelSegment, [this](PPCContext& c, uint8_t* b) {
      c.r3.u64 = ray_hit ? 0x101 : 0x100;  // only the low byte tells a hit
      ray_attribute = StackArgument(b, c, 9);
      if (!ray_hit) return;
      // The point goes out through r7 and the normal through r8, and both stay unwritten on a
      // miss.
      for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r7.u32 + 4 * k, ray_point[k]), StoreF32(b, c.r8.u32 + 4 * k, ray_normal[k]);
    });
    room_walks = &Double(slots::TraceRoomsAlongSegment, [this](PPCContext& c, uint8_t* b) {
      // The loop runs one step past the last room to store the kNoRoom that ends the list.
      for (size_t k = 0; k <= walk_rooms.size(); ++k)
        Store8(b, c.r6.u32 + static_cast<uint32_t>(k), k < walk_rooms.size() ? walk_rooms[k] : kNoRoom);
      // Three words are stored whatever walk_count claims, so a test can report 25 words without
      // the double writing that many.
      for (uint32_t k = 0; k < 3; ++k) Store32(b, c.r7.u32 + 4 * k, 10 + k);
      Store32(b, c.r8.u32, walk_count);
    });
    // One word is appended and reported, which puts the end of the list one place after the walk's
    // words.
    Double(slots::AppendProgramRooms, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 77);
      c.r3.u64 = 1;
    });
    things = &Double(slots::SegmentVersusThings, [this](PPCContext& c, uint8_t* b) {
      // The word list ends after the walk's words and the one appended.
      const uint32_t n = walk_count > 20 ? 20 : walk_count;
      // With the default 3 walk words the end is expected at index 4, after the appended word; a
      // claimed 25 is cut to 20, which moves it to index 21.
      words_end = static_cast<int32_t>(Load32(b, c.r9.u32 + 4 * (n + 1)));
      c.r3.u64 = thing_hit;
    });
  }
  // Stores the target, then runs the step and returns its result: the tests expect 1 when nothing
  // stopped the flight, 0 when it was stopped, and 2 when it was stopped with keep set. A thing
  // hit with no_move alone also gives 1.
  uint32_t Fly(uint32_t object, float x, float y, float z, uint32_t keep = 0, uint32_t no_move = 0) {
    WriteF32(kTarget, x), WriteF32(kTarget + 4, y), WriteF32(kTarget + 8, z);
    return Call(slots::ActiveObjectStepA, {object, kTarget, kHit, kNormal, keep, no_move}).u32();
  }
  std::array<float, 3> Read3(uint32_t at) const { return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)}; }
  std::array<float, 3> ObjectAt(uint32_t object) const { return Read3(object + 88); }

  uint32_t environment = 0;
  bool ray_hit = false;
  std::array<float, 3> ray_point{}, ray_normal{};
  std::vector<uint8_t> walk_rooms{1};
  uint32_t walk_count = 3;
  uint32_t thing_hit = 0;
  uint32_t ray_attribute = 0;
  int32_t words_end = 0;
  CallRecorder *ray = nullptr, *room_walks = nullptr, *things = nullptr;
};

// A clear flight has to update three places together: the object's own point, the point and
// triangle in its position record, and the room list in its motion record, which takes the walk's
// rooms and a kNoRoom after them.
TEST_F(ObjectFlightTest, AClearFlightMovesTheObjectAndItsGroundCell) {
  const uint32_t o = PutMovingObject(1, 3, 0, 2, 0, kMotionFlight);
  walk_rooms = {1, 2};
  EXPECT_EQ(Fly(o, 12, 1, 0), 1u);
  EXPECT_EQ(ObjectAt(o), (std::array<float, 3>{12, 1, 0}));
  const auto& p = View<PositionRecord>(base(), PositionOf(o));
  EXPECT_EQ(p.triangle.get(), kSlopeCell);
  EXPECT_EQ(p.x.get(), 12.0f);
  EXPECT_EQ(p.y.get(), 1.0f);
  EXPECT_EQ(words_end, -1);
  const auto& m = View<MotionRecord>(base(), MotionOf(o));
  EXPECT_EQ(m.rooms[0], 1);
  EXPECT_EQ(m.rooms[1], 2);
  EXPECT_EQ(m.rooms[2], kNoRoom);
  EXPECT_EQ(ReadU32(kModelHitFound), 0u);
}

// With no distance to cover, the step succeeds without walking rooms or testing things, and the
// hit output keeps its old 9. The model hit word is still cleared on this path, so an old hit
// cannot be read as a new one.
TEST_F(ObjectFlightTest, ATargetAtThePositionChangesNothing) {
  const uint32_t o = PutMovingObject(1, 3, 1, 2, 3, kMotionFlight);
  WriteU32(kModelHitFound, 5);
  WriteF32(kHit, 9);
  EXPECT_EQ(Fly(o, 1, 2, 3), 1u);
  EXPECT_EQ(things->count() + room_walks->count(), 0u);
  EXPECT_EQ(ReadF32(kHit), 9.0f);
  EXPECT_EQ(ReadU32(kModelHitFound), 0u);
}

TEST_F(ObjectFlightTest, AnEnvironmentHitStopsShortOfThePointByFlags) {
  environment = kEnvironment;
  ray_hit = true;
  // Times the ratio 2 this is (2, 1, 0) in the world. The flight from x = 0 to 4 is pulled back by
  // 0.5 of its length 4, which leaves the hit at x = 1.5. The normal of length 3 must come out as
  // a unit vector.
  ray_point = {1.0f, 0.5f, 0.0f};  // in the model's scale: s = 2
  ray_normal = {0, 0, 3};
  struct Case {
    uint32_t keep, no_move, result;
    std::array<float, 3> at;
    size_t walks;  // room walks, the flight's own first one included
  } cases[] = {
      {0, 0, 0, {1.5f, 1, 0}, 2},  // moved to the pulled-back hit
      {1, 0, 2, {0, 1, 0}, 2},     // kept in place, rooms walked to the hit
      {0, 1, 0, {0, 1, 0}, 1},
      {1, 1, 2, {0, 1, 0}, 1},
  };
  for (const auto& c : cases) {
    const uint32_t o = PutMovingObject(1, 3, 0, 1, 0, kMotionFlight);
    // The recorder counts over all cases, so each case compares against the count taken just
    // before its own flight.
    const size_t walks = room_walks->count();
    EXPECT_EQ(Fly(o, 4, 1, 0, c.keep, c.no_move), c.result) << c.keep << c.no_move;
    EXPECT_EQ(ObjectAt(o), c.at) << c.keep << c.no_move;
    EXPECT_EQ(room_walks->count() - walks, c.walks) << c.keep << c.no_move;
    EXPECT_EQ(Read3(kHit), (std::array<float, 3>{1.5f, 1, 0}));  // 2 - 0.5 / 4 x 4
    EXPECT_EQ(Read3(kNormal), (std::array<float, 3>{0, 0, 1}));
  }
  // The model sees the segment at its own scale.
  EXPECT_EQ(ray->last().f[0], 0.5);
  // The recorded argument is an address, read after the flight has returned; it holds the
  // segment's end in the model's scale, 4 x 0.5 = 2.
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(ray->last().r[2]) ), 2.0f);
}

// The query's ninth position is the attribute's out word: the flight asks for
// none, so a word the stack held before is not taken for an address.
TEST_F(ObjectFlightTest, TheEnvironmentQueryAsksForNoAttribute) {
  // Fills the top 32 KB of the guest stack with a plausible address, so a ninth argument that the
  // flight failed to set would read as that address and not as 0.
  for (uint32_t a = kStackBase + kStackSize - 0x8000; a < kStackBase + kStackSize; a += 4) WriteU32(a, kFixture + 0x300);
  environment = kEnvironment;
  ray_hit = true;
  ray_point = {1.0f, 0.5f, 0.0f};
  ray_normal = {0, 0, 3};
  Fly(PutMovingObject(1, 3, 0, 1, 0, kMotionFlight), 4, 1, 0);
  ASSERT_EQ(ray->count(), 1u);
  EXPECT_EQ(ray_attribute, 0u);
}

// The hit lies at 0.1 x 2 = 0.2 on a move of 0.4. Pulling back by 0.5 / 0.4 = 1.25 of the move
// would land at -0.3, behind the start, so the factor 0.25 is used and gives 0.1. A zero normal
// cannot be scaled to length 1 and comes out as (0, 0, 1).
TEST_F(ObjectFlightTest, AShortMoveIntoTheEnvironmentPullsBackByTheDefaultFactor) {
  environment = kEnvironment;
  ray_hit = true;
  ray_point = {0.1f, 0.5f, 0.0f};
  ray_normal = {0, 0, 0};
  const uint32_t o = PutMovingObject(1, 3, 0, 1, 0, kMotionFlight);
  EXPECT_EQ(Fly(o, 0.4f, 1, 0), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kHit), 0.2f - 0.25f * 0.4f);
  EXPECT_EQ(Read3(kNormal), (std::array<float, 3>{0, 0, 1}));
}

TEST_F(ObjectFlightTest, AThingHitKeepsTheGroundPlacePositionByFlags) {
  thing_hit = 1;
  std::array<float, 3> start{};
  // Replaces the fixture's double to copy the segment's start during the call, since the object
  // may have moved by the time the flight returns.
  Double(slots::SegmentVersusThings, [&start](PPCContext& c, uint8_t* b) {
    start = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r4.u32 + 8)};
    c.r3.u64 = 1;
  });
  struct Case {
    uint32_t keep, no_move, result;
    std::array<float, 3> at;
  } cases[] = {{0, 0, 0, {0, 3, 0}}, {1, 0, 2, {0, 3, 0}}, {0, 1, 1, {0, 1, 0}}};
  // After a thing hit x and z stay, while the height goes to the target's 3 even with keep set.
  // With no_move the height stays at 1 too and the result is 1, as for a clear flight.
  for (const auto& c : cases) {
    const uint32_t o = PutMovingObject(1, 3, 0, 1, 0, kMotionFlight);
    EXPECT_EQ(Fly(o, 4, 3, 0, c.keep, c.no_move), c.result);
    EXPECT_EQ(start, (std::array<float, 3>{0, 1, 0})) << "the things are met from where the object stood";
    EXPECT_EQ(ObjectAt(o), c.at);
    EXPECT_EQ(View<PositionRecord>(base(), PositionOf(o)).y.get(), c.at[1]);
  }
}

TEST_F(ObjectFlightTest, OffTheFloorEdgeTheCellIsSearchedByRoomUntilFound) {
  const uint32_t o = PutMovingObject(1, 3, 0, 1, 9, kMotionFlight);
  // Both references look straight into guest memory, so the checks after each flight see the new
  // values without fetching the records again.
  auto& m = View<MotionRecord>(base(), MotionOf(o));
  auto& p = View<PositionRecord>(base(), PositionOf(o));
  // The target at z = 12 has no cell. The flight still succeeds and sets the off-mesh bit in both
  // records, but the position record stays at its last cell.
  EXPECT_EQ(Fly(o, 0, 1, 12), 1u);
  EXPECT_NE(m.flags.get() & kMotionOffMesh, 0u);
  EXPECT_NE(p.flags & kMotionOffMesh, 0);
  EXPECT_EQ(p.z.get(), 9.0f);  // the last place that had a cell
  EXPECT_EQ(p.triangle.get(), kFloorCell);
  const size_t walked = walks->count();
  EXPECT_EQ(Fly(o, 0, 1, 8), 1u);
  EXPECT_EQ(walks->count(), walked);  // no walk while off the mesh
  EXPECT_EQ(m.flags.get() & kMotionOffMesh, 0u);
  EXPECT_EQ(p.flags & kMotionOffMesh, 0);
  EXPECT_EQ(p.z.get(), 8.0f);
}

// The claimed 25 words are cut to 20, with a log line, before the appended word goes in. Of the
// eight rooms seven are kept, because the eighth byte has to hold the kNoRoom that ends the list.
TEST_F(ObjectFlightTest, AnOverlongRoomWalkIsCutAndAtMostSevenRoomsAreKept) {
  LogCapture logs;
  walk_count = 25;
  walk_rooms = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint32_t o = PutMovingObject(1, 3, 0, 1, 0, kMotionFlight);
  EXPECT_EQ(Fly(o, 1, 1, 0), 1u);
  EXPECT_EQ(words_end, -1);
  const auto& m = View<MotionRecord>(base(), MotionOf(o));
  for (unsigned k = 0; k < 7; ++k) EXPECT_EQ(m.rooms[k], k + 1);
  EXPECT_EQ(m.rooms[7], kNoRoom);
  EXPECT_TRUE(logs.Contains("20"));
}

// Runs the ground step, ActiveObjectCollisionStep, with the flight fixture's doubles still in
// place. It adds a double for the wall contact call, which copies the x of the move it is handed
// while that vector is still valid.
class ObjectGroundTest : public ObjectFlightTest {
 protected:
  void SetUp() override {
    ObjectFlightTest::SetUp();
    contact = &Double(slots::LastHitWallCrossing,
                      [this](PPCContext& c, uint8_t* b) { contact_move = LoadF32(b, c.r4.u32); });
  }
  uint32_t Slide(uint32_t object, float x, float y, float z) {
    WriteF32(kTarget, x), WriteF32(kTarget + 4, y), WriteF32(kTarget + 8, z);
    return Call(slots::ActiveObjectCollisionStep, {object, kTarget, kHit, kNormal}).u32();
  }
  CallRecorder* contact = nullptr;
  float contact_move = 0;
};

TEST_F(ObjectGroundTest, AClearMoveTakesTheTargetAndItsCell) {
  const uint32_t o = PutMovingObject(1, 3, 9, 0, 0);
  EXPECT_EQ(Slide(o, 12, 1, 3), 1u);
  EXPECT_EQ(ObjectAt(o), (std::array<float, 3>{12, 1, 3}));
  const auto& p = View<PositionRecord>(base(), PositionOf(o));
  EXPECT_EQ(p.triangle.get(), kSlopeCell);
  EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), (std::array<float, 3>{12, 1, 3}));
  // Without the move's own band the test band is the fixed one.
  EXPECT_EQ(line_tests->last().f[0], 9.0);
  EXPECT_EQ(line_band[0], 0.0f);
  EXPECT_EQ(line_band[1], 1.0f);
  EXPECT_EQ(place_tests->last().f[2], 0.5);
}

// Two ways out come before any line test: a target equal to the position, and a zero state word at
// +100, which stops even a real move. Both return 1.
TEST_F(ObjectGroundTest, NothingMovesWithoutMotionOrWithoutAMove) {
  const uint32_t o = PutMovingObject(1, 3, 9, 0, 0);
  EXPECT_EQ(Slide(o, 9, 0, 0), 1u);
  WriteU32(o + 100, 0);
  EXPECT_EQ(Slide(o, 5, 0, 0), 1u);
  EXPECT_EQ(ObjectAt(o), (std::array<float, 3>{9, 0, 0}));
  EXPECT_EQ(line_tests->count(), 0u);
}

TEST_F(ObjectGroundTest, AWallStopsTheMoveAndTheObjectSlidesUpToIt) {
  // Radius 0.5 from x = -8 toward -12: the sweep reaches the wall after
  // 1.5 of 4, and half of that is taken.
  const uint32_t o = PutMovingObject(1, 3, -8, 0, 0, kMotionBandFromMove);
  EXPECT_EQ(Slide(o, -12, 1, 0), 0u);
  // From -8 the slide takes 1.5 / 2 = 0.75 toward the wall, giving -8.75, while the height is
  // taken whole from the target.
  EXPECT_EQ(ObjectAt(o), (std::array<float, 3>{-8.75f, 1, 0}));
  const auto& p = View<PositionRecord>(base(), PositionOf(o));
  EXPECT_EQ(p.x.get(), -8.75f);
  EXPECT_EQ(p.y.get(), 1.0f);
  EXPECT_EQ(Read3(kNormal), (std::array<float, 3>{1, 0, 0}));
  ASSERT_EQ(contact->count(), 1u);
  EXPECT_EQ(contact->last().r[0], PositionOf(o) + 12);
  // The contact is told the whole wanted move, -12 - (-8) = -4, and not the 0.75 that was taken.
  EXPECT_EQ(contact_move, -4.0f);
  EXPECT_EQ(line_tests->last().f[0], -8.0) << "the slide's line test starts at the object";
  // The band follows the move: from 0 to 1 above the floor.
  EXPECT_EQ(line_band[0], 1.0f);
  EXPECT_EQ(line_band[1], 0.0f);
}

// When the slide's place fails too, x and z stay as they were and the height alone follows the
// target, here from 0 to 2. The result is 0, the same as for a slide that succeeded.
TEST_F(ObjectGroundTest, AWiderObjectAgainstTheWallTakesOnlyTheTargetHeight) {
  // Kind 4 has the wider radius: the slide's place is still too near the wall.
  const uint32_t o = PutMovingObject(1, 4, -8, 0, 0);
  EXPECT_EQ(Slide(o, -12, 2, 0), 0u);
  EXPECT_EQ(ObjectAt(o), (std::array<float, 3>{-8, 2, 0}));
  EXPECT_EQ(View<PositionRecord>(base(), PositionOf(o)).x.get(), -8.0f);
}

}  // namespace
}  // namespace tb::test

// Contact of a moved thing with its neighbours.
#include <cmath>
#include <map>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "stage_objects/object_motion.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

// Holds a set of squares and things in fixture memory and runs the real contact routines on them.
// Outline data, heights and plane geometry come from doubles that read shapes and base_height when
// called, so a test can change either between two calls.
class ContactTestsTest : public WorldBench {
 protected:
  // Outlines have 0x40 bytes each and owners 0x100, so the owner of thing 2 starts at kOwners +
  // 0x200, the offset the tests use directly.
  static constexpr uint32_t kOutlines = kFixture + 0x100, kOwners = kFixture + 0x1000, kPoint = kFixture + 0x80;

  struct Shape {
    uint32_t outline;
    uint32_t count;
    float top, bottom;
  };

  void SetUp() override {
    WorldBench::SetUp();
    // A record with no entry in shapes gets a count of 0, which means it has no outline. The four
    // results go out through the addresses in r4 to r7.
    Double(slots::PositionCollisionData, [this](PPCContext& c, uint8_t* b) {
      const auto it = shapes.find(c.r3.u32);
      const Shape s = it == shapes.end() ? Shape{0, 0, 0, 0} : it->second;
      Store32(b, c.r4.u32, s.outline), Store32(b, c.r5.u32, s.count);
      StoreF32(b, c.r6.u32, s.top), StoreF32(b, c.r7.u32, s.bottom);
    });
    Double(slots::PositionGroundValue, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 0.5f), StoreF32(b, c.r5.u32, 2.0f), StoreF32(b, c.r6.u32, 0.0f);
    });
    Double(slots::PositionBaseHeight, [this](PPCContext& c, uint8_t*) { c.f1.f64 = base_height; });
    // Plane geometry of the circle test.
    Double(slots::SignedDistanceToLine, [](PPCContext& c, uint8_t*) {
      // Cross product over edge length, so the sign tells the side. For the edge (-1,-1) to
      // (1,-1), the point (0,0) gives +1 and (0,-2) gives -1. An edge of zero length would divide
      // by zero, so neighbouring corners must differ.
      const double x1 = c.f1.f64, z1 = c.f2.f64, x2 = c.f3.f64, z2 = c.f4.f64, px = c.f5.f64, pz = c.f6.f64;
      const double l = std::hypot(x2 - x1, z2 - z1);
      c.f1.f64 = static_cast<float>(((x2 - x1) * (pz - z1) - (z2 - z1) * (px - x1)) / l);
    });
    Double(slots::Distance2D, [](PPCContext& c, uint8_t*) {
      c.f1.f64 = static_cast<float>(std::hypot(c.f3.f64 - c.f1.f64, c.f4.f64 - c.f2.f64));
    });
    Double(slots::ProjectionInsideSegment, [](PPCContext& c, uint8_t*) {
      const double x1 = c.f1.f64, z1 = c.f2.f64, x2 = c.f3.f64, z2 = c.f4.f64, px = c.f5.f64, pz = c.f6.f64;
      // t is the place along the segment, 0 at its start and 1 at its end, both ends counted as
      // inside. For (1,1) to (-1,1) and the point (3,0.5) it is -1, so the point lies past the
      // end.
      const double t = ((px - x1) * (x2 - x1) + (pz - z1) * (z2 - z1)) / ((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
      c.r3.u64 = t >= 0 && t <= 1;
    });
  }
  // A square outline of half size h around (x, z); returns its address.
  uint32_t Square(unsigned slot, float x, float z, float h) {
    const uint32_t at = kOutlines + 0x40 * slot;
    // The corner order matters: going round this way, the inside lies on the positive side of each
    // edge as the signed distance double measures it.
    const float p[4][2] = {{x - h, z - h}, {x + h, z - h}, {x + h, z + h}, {x - h, z + h}};
    for (unsigned i = 0; i < 4; ++i) WriteF32(at + 8 * i, p[i][0]), WriteF32(at + 8 * i + 4, p[i][1]);
    return at;
  }
  uint32_t Thing(int32_t index, uint8_t type, float x, float z, uint8_t kind = 3) {
    const uint32_t owner = kOwners + 0x100 * static_cast<uint32_t>(index);
    const uint32_t p = PutPosition(base(), index, {type, owner, x, 0, z, {1}, kFixture + 0x900});
    WriteU8(owner + 3, kind);
    // The room update is handed just the record's address, so the record must be filled in first.
    Call(slots::UpdatePositionRoomsB, {p});
    return p;
  }
  uint64_t Circle(float x, float z, float r, uint32_t outline, uint32_t n) {
    WriteF32(kPoint, x), WriteF32(kPoint + 8, z);
    // The radius travels in a float register, and the 0 fills the integer slot beside it; the
    // outline address therefore goes third.
    return Call(slots::CircleTouchesOutline, {kPoint, 0, outline, n}, {r}).r3;
  }

  std::map<uint32_t, Shape> shapes;
  float base_height = 0;
};

TEST_F(ContactTestsTest, OutlinesOverlapByPointsOrByNoSeparatingEdge) {
  const uint32_t big = Square(0, 0, 0, 4), small = Square(1, 1, 1, 1), far = Square(2, 20, 0, 1);
  const uint32_t beyond = Square(3, 0, 20, 1);  // level with the big square across, far along
  // A long thin bar across the big square: no corner of either lies in the other.
  const uint32_t bar = kOutlines + 0x200;
  const float p[4][2] = {{-6, -0.5f}, {6, -0.5f}, {6, 0.5f}, {-6, 0.5f}};
  // This is the bar turned a quarter. The two share the unit square in the middle, so the answer
  // has to come from finding no edge that separates them.
  const uint32_t tall = kOutlines + 0x240;
  const float q[4][2] = {{-0.5f, -6}, {0.5f, -6}, {0.5f, 6}, {-0.5f, 6}};
  for (unsigned i = 0; i < 4; ++i) {
    WriteF32(bar + 8 * i, p[i][0]), WriteF32(bar + 8 * i + 4, p[i][1]);
    WriteF32(tall + 8 * i, q[i][0]), WriteF32(tall + 8 * i + 4, q[i][1]);
  }
  // Containment and the far-along pair are asked in both orders, since the result must not depend
  // on which outline comes first. Big and beyond overlap in x but are apart in z, from 4 to 19.
  struct Case {
    uint32_t a, b;
    uint64_t overlap;
  } cases[] = {{big, small, 1}, {small, big, 1}, {big, far, 0}, {big, beyond, 0}, {beyond, big, 0}, {bar, tall, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(Call(slots::OutlinesOverlap, {c.a, 4, c.b, 4}).r3, c.overlap) << std::hex << c.a << " " << c.b;
}

TEST_F(ContactTestsTest, ACircleTouchesOnlyWhenNearerThanItsRadius) {
  const uint32_t square = Square(0, 0, 0, 1);
  // The corner case is sqrt(0.5), about 0.71, from (1,1). The last one is 0.5 from the line z = 1,
  // but its projection falls outside that edge, and the nearest corner is over 2 away.
  struct Case {
    float x, z, r;
    uint64_t touch;
  } cases[] = {
      {0, 2, 1, 0},        // exactly the radius from the edge's line
      {0, 1.5f, 1, 1},     // over the edge's middle
      {1.5f, 1.5f, 1, 1},  // near a corner
      {3, 0.5f, 1, 0},     // beside the edge's line, past its end
  };
  for (const auto& c : cases) EXPECT_EQ(Circle(c.x, c.z, c.r, square, 4), c.touch) << c.x << "," << c.z;
  // With no points there is no contact, even for a circle that would cover the whole square.
  EXPECT_EQ(Circle(0, 0, 5, square, 0), 0u);
}

TEST_F(ContactTestsTest, ADoorMarksTheCharacterItTouches) {
  const uint32_t door = Thing(1, kThingDoor, 0, 0);
  shapes[door] = {Square(0, 0, 0, 1), 4, 2, 0};
  const uint32_t character = Thing(2, kThingCharacter, 1.2f, 0);
  // A result of 0 means contact and 1 means free. The character stands 0.2 from the door's edge at
  // x = 1.
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 0u);
  EXPECT_EQ(ReadU16(kOwners + 0x200 + 18) & 0x1000, 0x1000);
  // Above the door's top it is passed over.
  WriteU16(kOwners + 0x200 + 18, 0);
  // The door's top is 2, so a base of 2.5 clears it. It goes back to 0 afterwards so that the flag
  // cases are decided by the flags alone.
  base_height = 2.5f;
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 1u);
  base_height = 0;
  // Passed over with both flags, not with one.
  WriteU32(kOwners + 0x200 + 20, 0x20000400);
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 1u);
  WriteU32(kOwners + 0x200 + 20, 0x400);
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 0u);
  (void)character;
}

TEST_F(ContactTestsTest, ObjectsTouchByOutlineAndDoorsPassOverDoorsAndTwoKinds) {
  const uint32_t box = Thing(1, kThingObject, 0, 0);
  shapes[box] = {Square(0, 0, 0, 1), 4, 2, 0};
  const uint32_t character = Thing(2, kThingCharacter, 0.5f, 0);
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {box}).r3, 0u);
  EXPECT_EQ(ReadU16(kOwners + 0x200 + 18), 0u);  // only doors mark
  // The character still overlaps the box, so its type is changed to keep it from deciding the door
  // results below.
  View<PositionRecord>(base(), character).type = kThingEffect;

  const uint32_t door = Thing(3, kThingDoor, 0, 0);
  shapes[door] = {Square(1, 0.5f, 0, 1), 4, 2, 0};
  struct Case {
    uint8_t type, kind;
    uint64_t free;
  } cases[] = {{kThingDoor, 3, 1}, {kThingObject, 40, 1}, {kThingObject, 43, 1}, {kThingModelObject, 3, 0}};
  for (const auto& c : cases) {
    View<PositionRecord>(base(), box).type = c.type;
    WriteU8(kOwners + 0x100 + 3, c.kind);
    EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, c.free) << int(c.type) << " " << int(c.kind);
  }
  // Apart in height, or without an outline, never in contact.
  View<PositionRecord>(base(), box).type = kThingObject;
  // The box now starts at 3, above the door's top of 2. Its kind is still 3 from the last case, so
  // neither type nor kind excuses it.
  shapes[box].bottom = 3, shapes[box].top = 4;
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 1u);
  shapes[door].count = 0;
  EXPECT_EQ(Call(slots::ActiveObjectContactStep, {door}).r3, 1u);
}

}  // namespace
}  // namespace tb::test

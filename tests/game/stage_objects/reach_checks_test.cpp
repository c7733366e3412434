#include <cmath>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kNearby = kNearbyThingWord;
constexpr float kPi = 3.14159265f;

// The player's body at the origin facing +z (heading 0); bearings are
// atan2(x, z) folded into [0, 2 pi), as the angle routine gives them.
class ReachBench : public WorldBench {
 protected:
  static constexpr uint32_t kPlayer = kFixture + 0x10000;
  static constexpr uint32_t kBody = kFixture + 0x20000;
  static constexpr uint32_t kObject = kFixture + 0x30000;
  static constexpr uint32_t kDoor = kFixture + 0x31000;
  static constexpr uint32_t kPads = kFixture + 0x40000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(0x82F1FAAC, kPlayer);
    WriteF32(0x820019BC, 2 * kPi);
    WriteF32(0x820036D0, kPi);
    WriteF32(0x82000B7C, 1.0f);   // height
    WriteF32(0x82004564, 4.0f);   // squared reach
    WriteF32(0x82003748, 0.5f);   // bearing limit
    WriteF32(0x82003F34, 3.0f);   // the tall object's
    WriteF32(0x8200456C, 16.0f);
    WriteF32(0x82004568, 0.5f);
    WriteF32(0x82000D7C, -1.0f);  // a door's lower height
    WriteF32(0x82000BD8, 0.5f);   // pad margin
    WriteF32(0x820045CC, -1.0f);  // facing window
    WriteF32(0x820045C8, 1.0f);
    WriteF32(0x820045C4, 0.0f);   // eye point on the body
    WriteF32(0x8200369C, 1.0f);   // open amount to radians
    WriteF32(kPlayer + 1472, 0.0f);
    WriteF32(kPlayer + 1480, 1.0f);
    WriteU32(kBody + 24, 0x55);
    WriteU32(kSetupBoundPadsWord, kPads);
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    Double(slots::CurrentPlayerHeadingRadians, [this](PPCContext& c, uint8_t*) { c.f1.f64 = heading; });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      float a = std::atan2(float(c.f1.f64), float(c.f2.f64));
      if (a < 0) a += 2 * kPi;
      c.f1.f64 = a;
    });
    walk = &Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t*) { c.r3.u64 = line_clear; });
    Double(slots::PositionTypeStep, [this](PPCContext& c, uint8_t*) {
      WriteU32(c.r4.u32, c.r3.u32 == kBody ? body_room : door_room);
      WriteU32(c.r4.u32 + 4, static_cast<uint32_t>(-1));
    });
    Double(slots::RoomListsIntersect, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ReadU32(c.r3.u32) == ReadU32(c.r4.u32); });

    object_position = PutPosition(base(), 2, {kThingObject, 0, 0, 0, 1, {}, 0});
    WriteU8(object_position + 1, 0x02);
    Object(kObject, object_position, 0.0f, 0.0f, 1.0f);
    WriteU32(kObject + 8, 0x00080000);

    // The door's pad: edges from (-1, 2) to (1, 2) along the pad's up axis.
    door_position = PutPosition(base(), 3, {kThingDoor, 0, 0, 0, 1.5f, {}, 0});
    WriteU8(door_position + 1, 0x02);
    Object(kDoor, door_position, 0.0f, 0.0f, 1.5f);
    WriteU16(kDoor + 6, 1);
    WriteF32(kDoor + 132, 1.0f);
    const uint32_t pad = kPads + 68;
    const float values[17] = {-1, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, -1, 1, 0, 2, -1.6f, 1};
    for (uint32_t i = 0; i < 17; ++i) WriteF32(pad + 4 * i, values[i]);
  }
  void Object(uint32_t at, uint32_t position, float x, float y, float z) {
    PutObject(base(), at, {1, position, 0, 0, 0, 0});
    WriteF32(at + 88, x);
    WriteF32(at + 92, y);
    WriteF32(at + 96, z);
  }
  bool ObjectOffered() {
    WriteU32(kNearby, 0);
    EXPECT_EQ(Call(slots::PlayerObjectRangeCheck, {object_position}).u32(), 1u);
    return ReadU32(kNearby) == object_position;
  }
  uint32_t DoorCheck() { return Call(slots::DoorRangeCheck, {door_position}).u32(); }

  uint32_t object_position = 0, door_position = 0;
  double heading = 0;
  uint32_t line_clear = 1, body_room = 3, door_room = 3;
  CallRecorder* walk = nullptr;
};

TEST_F(ReachBench, ObjectsInReachAndInFrontAreOffered) {
  EXPECT_TRUE(ObjectOffered());
  struct Case {
    const char* what;
    void (*change)(uint8_t* m, uint32_t position, uint32_t& line_clear);
    bool offered;
  };
  const Case cases[] = {
      {"not a candidate", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 8, 0); }, false},
      {"kind 5 is", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 8, 0); rex::Store8(m, kObject + 3, 5); }, true},
      {"state bits", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 8, 0); rex::Store32(m, kObject + 100, 0x02); }, true},
      {"not usable", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store8(m, position + 1, 0); }, false},
      {"used up", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 8, 0x02080000); }, false},
      {"destroyed, standing", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store8(m, kObject + 2, 0x80); rex::StoreF32(m, kObject + 112, -2.0f); }, true},
      {"destroyed", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store8(m, kObject + 2, 0x80); rex::StoreF32(m, kObject + 112, -5.0f); }, false},
      {"at the reach", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::StoreF32(m, kObject + 96, 2.0f); }, false},
      {"too high", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::StoreF32(m, kObject + 92, 1.0f); }, false},
      {"too low", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::StoreF32(m, kObject + 92, -1.0f); }, false},
      {"behind", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::StoreF32(m, kObject + 96, -1.0f); }, false},
      {"off to the side", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::StoreF32(m, kObject + 88, 1.0f); }, false},
      {"tall object's reach", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store8(m, kObject + 3, 40); rex::Store32(m, kObject + 8, 0x20080000); rex::StoreF32(m, kObject + 96, 3.0f); rex::StoreF32(m, kObject + 92, 2.0f); }, true},
      {"kind 40 without the tall bit", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store8(m, kObject + 3, 40); rex::Store32(m, kObject + 8, 0x00080004); rex::StoreF32(m, kObject + 96, 3.0f); rex::StoreF32(m, kObject + 92, 2.0f); }, false},
      {"blocked line", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 12, 0x800); line = 0; }, false},
      {"clear line", [](uint8_t* m, uint32_t position, uint32_t& line) { rex::Store32(m, kObject + 12, 0x800); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object(kObject, object_position, 0.0f, 0.0f, 1.0f);
    WriteU32(kObject + 8, 0x00080000);
    WriteU32(kObject + 12, 0);
    WriteU32(kObject + 100, 0);
    WriteU8(kObject + 2, 0);
    WriteU8(object_position + 1, 0x02);
    line_clear = 1;
    c.change(base(), object_position, line_clear);
    EXPECT_EQ(ObjectOffered(), c.offered);
  }
  // The line runs from the body to the thing on the body's floor triangle.
  ASSERT_GE(walk->count(), 1u);
  EXPECT_EQ(ReadU32(walk->last().r[0]), 0x55u);
  EXPECT_EQ(walk->last().f[3], 1.0);
}

TEST_F(ReachBench, TheLaterCheckedObjectReplacesTheEarlierAndDoorsYieldToObjects) {
  const uint32_t second = PutPosition(base(), 4, {kThingObject, 0, 0, 0, 1, {}, 0});
  WriteU8(second + 1, 0x02);
  Object(kObject + 0x400, second, 0.5f, 0.0f, 1.0f);
  WriteU32(kObject + 0x400 + 8, 0x00080000);
  WriteU32(kNearby, 0);
  // The backwards walk meets the later list entry first.
  Call(slots::PlayerObjectRangeCheck, {second});
  Call(slots::PlayerObjectRangeCheck, {object_position});
  EXPECT_EQ(ReadU32(kNearby), object_position);
  // With an object found, the door is passed over and the walk goes on.
  EXPECT_EQ(DoorCheck(), 1u);
  EXPECT_EQ(ReadU32(kNearby), object_position);
  WriteU32(kNearby, 0);
  EXPECT_EQ(DoorCheck(), 0u);
  EXPECT_EQ(ReadU32(kNearby), door_position);
}

TEST_F(ReachBench, TheUseSearchAnswersWhatTheRealChecksChose) {
  const auto search = [&](std::initializer_list<uint32_t> things) {
    uint32_t at = kGatheredPositions;
    for (uint32_t t : things) WriteU32(at, t), at += 4;
    WriteU32(at, 0);
    WriteU32(kGatheredEnd, at);
    return Call(slots::NearbyObjectCheck).u32();
  };
  // The walk runs from the list's end: the object first, so the door yields.
  EXPECT_EQ(search({door_position, object_position}), object_position);
  // An object behind the player is not offered; the door in front is, and
  // ends the walk.
  WriteF32(kObject + 96, -1.0f);
  EXPECT_EQ(search({object_position, door_position}), door_position);
  // Out of reach and facing away: nothing.
  WriteF32(kObject + 96, 5.0f);
  heading = kPi;
  EXPECT_EQ(search({object_position, door_position}), 0u);
}

TEST_F(ReachBench, DoorsOfferedWhenNearOrBesideInTheirPad) {
  WriteU32(kNearby, 0);
  WriteF32(kDoor + 132, 0.0f);  // never opens: never offered
  EXPECT_EQ(DoorCheck(), 1u);
  WriteF32(kDoor + 132, 1.0f);
  WriteU32(kDoor + 8, 0x02000000);
  EXPECT_EQ(DoorCheck(), 1u);
  WriteU32(kDoor + 8, 0);

  // Beside the door but not near it: the pad box with its margin decides.
  WriteF32(kDoor + 96, 5.0f);
  EXPECT_EQ(DoorCheck(), 0u);
  WriteU32(kNearby, 0);
  WriteF32(0x82000BD8, 0.3f);  // the body's -2 along the look axis falls outside
  EXPECT_EQ(DoorCheck(), 1u);
  WriteF32(0x82000BD8, 0.5f);
  door_room = 4;  // no room in common
  EXPECT_EQ(DoorCheck(), 1u);
  EXPECT_EQ(ReadU32(kNearby), 0u);

  // Facing away.
  door_room = 3;
  heading = kPi;
  EXPECT_EQ(DoorCheck(), 1u);
}

TEST_F(ReachBench, TurningDoorIsJudgedByItsLeaf) {
  WriteU16(kDoor + 154, 5);
  WriteU32(kNearby, 0);
  EXPECT_EQ(DoorCheck(), 0u);  // closed: the leaf spans the window
  float a = 0, b = 0;
  constexpr uint32_t kOut = kFixture + 0x50000;
  Call(slots::DoorEdgeAngles, {kDoor, kOut, kOut + 4, 0});
  a = ReadF32(kOut);
  b = ReadF32(kOut + 4);
  EXPECT_NEAR(a, -std::atan(0.5f), 1e-5);
  EXPECT_NEAR(b, std::atan(0.5f), 1e-5);

  // A quarter turn toward the player puts the free edge at (-1, 0).
  WriteF32(kDoor + 180, kPi / 2);
  WriteU32(kNearby, 0);
  EXPECT_EQ(DoorCheck(), 1u);
  Call(slots::DoorEdgeAngles, {kDoor, kOut, kOut + 4, 0});
  EXPECT_NEAR(ReadF32(kOut), -kPi / 2, 1e-5);
  // Swung the other way the free edge lies at (-1, 4), in the window again.
  WriteU32(kDoor + 8, 0x20000000);
  EXPECT_EQ(DoorCheck(), 0u);
}

TEST_F(ReachBench, LeavesOfARingEitherSideOfThePlayerTogetherFaceHim) {
  // Door A's leaf spans (1, 2)..(3, 2), its partner's (-3, 2)..(-1, 2): neither
  // alone lies in front of the player, the two together do.
  const float a_pad[17] = {1, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, -1, 1, 0, 2, -1.6f, 1};
  const float b_pad[17] = {-3, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, -1, 1, 0, 2, -1.6f, 1};
  for (uint32_t i = 0; i < 17; ++i) {
    WriteF32(kPads + 2 * 68 + 4 * i, a_pad[i]);
    WriteF32(kPads + 3 * 68 + 4 * i, b_pad[i]);
  }
  constexpr uint32_t kPartner = kDoor + 0x400;
  WriteU16(kDoor + 6, 2);
  WriteU16(kPartner + 6, 3);
  WriteF32(0x820045CC, -0.1f);  // a narrow window
  WriteF32(0x820045C8, 0.1f);
  WriteU32(kNearby, 0);
  EXPECT_EQ(Call(slots::DoorFacingCheck, {kDoor, 0}).u32(), 1u);
  WriteU32(kDoor + 200, kPartner);
  WriteU32(kPartner + 200, kDoor);
  EXPECT_EQ(Call(slots::DoorFacingCheck, {kDoor, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(kNearby), door_position);
}

TEST_F(ReachBench, PointInBoundPadWidensEveryAxisByTheMargin) {
  constexpr uint32_t kPoint = kFixture + 0x60000;
  const uint32_t pad = kPads + 68;
  const std::tuple<float, float, float, float, uint32_t> cases[] = {
      {-1.0f, 0.0f, 2.0f, 0.0f, 1},   // the pad's own position
      {-1.0f, 0.0f, 0.0f, 0.0f, 0},   // 2 behind along look; limit -1.6
      {-1.0f, 0.0f, 0.0f, 0.4f, 1},
      {1.5f, 0.0f, 2.0f, 0.0f, 0},    // past the up limit 2
      {1.5f, 0.0f, 2.0f, 0.5f, 1},
      {-1.0f, 1.6f, 2.0f, 0.5f, 0},   // side axis (0, -1, 0) limits -1..1
      {-1.0f, 1.4f, 2.0f, 0.5f, 1},
  };
  for (const auto& [x, y, z, margin, inside] : cases) {
    SCOPED_TRACE(testing::Message() << x << " " << y << " " << z << " " << margin);
    WriteF32(kPoint, x);
    WriteF32(kPoint + 4, y);
    WriteF32(kPoint + 8, z);
    EXPECT_EQ(Call(slots::PointInBoundPad, {kPoint, 0, pad}, {margin}).u32(), inside);
  }
}

}  // namespace
}  // namespace tb::test

/*
 * Checks how PlaceObject settles which rooms an object belongs to, how the box node of a model is
 * found, and how a turn towards a direction lifts an object. The fixture lays out one object with
 * its position record, model and ground, and replaces the collision and room queries with doubles
 * that append the rooms a test has chosen. Depending on flags, PlaceObject takes rooms from the
 * collision query, from the ground tile, or from a kept list to which the box query adds. The
 * outcome is read from the list at position + 48, ended by kNoRoom, and from the room member
 * lists. A test must set flags, model and box extents before the call, since that is when they are
 * read.
 */
#include "core_matrix/matrix.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

class PlacementTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture, kModel = kFixture + 0x1000, kGround = kFixture + 0x2000;
  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kPlacementMargin, 0.5f);
    // The record has index 6, which is the member number the room lists are expected to hold.
    position = PutPosition(base(), 6, {kThingObject, 0, 10, 0, 20, {}, kGround});
    PutObject(base(), kObject, {1, position, kModel});
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kObject + 88 + 4 * k, k == 0 ? 10.0f : k == 1 ? 0.0f : 20.0f);
    geometry = &Double(slots::PlacementCollisionQuery, [this](PPCContext& c, uint8_t* b) {
      query_x = static_cast<float>(c.f1.f64), query_z = static_cast<float>(c.f2.f64), radius = static_cast<float>(c.f3.f64);
      // The corners are appended on each call, so low and high hold a single box only until
      // PlaceObject reaches this query again; a test compares them after the first call.
      for (uint32_t k = 0; k < 3; ++k) low.push_back(LoadF32(b, c.r4.u32 + 4 * k)), high.push_back(LoadF32(b, c.r5.u32 + 4 * k));
      EXPECT_EQ(Load32(b, c.r3.u32), kGround);
      Store32(b, c.r3.u32, 0);  // a copy: the record keeps its ground
      // Rooms go in at the caller's running count, which is read from and written back to guest
      // memory, so rooms already gathered are kept.
      for (uint8_t room : collision_rooms) Store32(b, c.r6.u32 + 4 * Load32(b, c.r7.u32), room), Store32(b, c.r7.u32, Load32(b, c.r7.u32) + 1);
    });
    // The object's box query of its own area: the box of its model instance's header.
    Double(slots::ObjectModelQuery, [](PPCContext& c, uint8_t* b) {
      slots::ModelInstanceQuery.Call(c, b, Load32(b, Load32(b, c.r3.u32 + 20) + 8));
    });
    Double(slots::GatherRoomsInBox, [this](PPCContext& c, uint8_t* b) {
      // The limit is 7 because the list has eight bytes and needs one for its end mark.
      EXPECT_EQ(c.r7.u32, 7u);
      for (uint8_t room : box_rooms) Store32(b, c.r5.u32 + 4 * Load32(b, c.r6.u32), room), Store32(b, c.r6.u32, Load32(b, c.r6.u32) + 1);
    });
  }
  // Stops at kNoRoom or after eight bytes, so a list that lost its end mark cannot run on into the
  // rest of the record.
  std::vector<uint8_t> Rooms() const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < 8 && ReadU8(position + 48 + i) != kNoRoom; ++i) out.push_back(ReadU8(position + 48 + i));
    return out;
  }

  uint32_t position = 0;
  CallRecorder* geometry = nullptr;
  std::vector<uint8_t> collision_rooms{2, 5}, box_rooms;
  std::vector<float> low, high;
  float query_x = 0, query_z = 0, radius = 0;
};

TEST_F(PlacementTest, RotatedBoxWidenedAndMovedToTheObjectGivesItsRooms) {
  const float bounds[6] = {-1, 0, -2, 3, 5, 1};
  const rex::GuestFunctionSlot* extents[6] = {&slots::BoxMinX, &slots::BoxMinY, &slots::BoxMinZ,
                                              &slots::BoxMaxX, &slots::BoxMaxY, &slots::BoxMaxZ};
  for (int i = 0; i < 6; ++i) {
    // Each double copies its own bound, as the loop variable has moved on by the time it is
    // called. The cast is needed because the table holds pointers to const slots.
    Double(*const_cast<rex::GuestFunctionSlot*>(extents[i]), [v = bounds[i]](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, kObject + 24);
      c.f1.f64 = v;
    });
  }
  PutModelWithBox(base(), kModel, {-1, 0, -2}, {3, 5, 1});
  Call(slots::PlaceObject, {kObject});  // the real box query finds the node
  // The largest sideways reach is 3, and the margin 0.5 makes it 3.5; the height of 5 does not
  // count. The box is widened in x and z but not in y: low x is 10 - 1 - 0.5 = 8.5 and high z is
  // 20 + 1 + 0.5 = 21.5.
  EXPECT_EQ(radius, 3.5f);
  EXPECT_EQ(low, (std::vector<float>{8.5f, 0, 17.5f}));
  EXPECT_EQ(high, (std::vector<float>{13.5f, 5, 21.5f}));
  EXPECT_EQ(query_x, 10.0f);
  EXPECT_EQ(query_z, 20.0f);
  EXPECT_EQ(ReadU32(position + 24), kGround);
  EXPECT_EQ(Rooms(), (std::vector<uint8_t>{2, 5}));
  EXPECT_EQ(RoomMembers(base(), 5), (std::vector<int16_t>{6}));
  // With no rooms found the object must also leave the member list of room 5, or that room would
  // go on naming it.
  collision_rooms = {};
  Call(slots::PlaceObject, {kObject});
  EXPECT_EQ(ReadU8(position + 48), kNoRoom);
  EXPECT_TRUE(RoomMembers(base(), 5).empty());
}

TEST_F(PlacementTest, GroundOnlyObjectsTakeTheRoomOfTheirGround) {
  // This bit makes the room come from byte +3 of the ground tile, with no collision query. Once
  // the ground is cleared the list becomes empty and does not keep room 4.
  WriteU32(kObject + 12, 0x00020000);
  WriteU8(kGround + 3, 4);
  Call(slots::PlaceObject, {kObject});
  EXPECT_EQ(Rooms(), (std::vector<uint8_t>{4}));
  EXPECT_EQ(RoomMembers(base(), 4), (std::vector<int16_t>{6}));
  WriteU32(position + 24, 0);
  Call(slots::PlaceObject, {kObject});
  EXPECT_TRUE(Rooms().empty());
  EXPECT_EQ(geometry->count(), 0u);
}

TEST_F(PlacementTest, RoomsFromTheOwnerAreKeptWhenTheBoxAddsNone) {
  WriteU8(position + 1, kPositionFlagRoomsFromOwner | kPositionFlagKeepRooms);
  WriteU8(position + 48, 3);
  WriteU8(position + 49, 1);
  WriteU8(position + 50, kNoRoom);
  PutModelWithBox(base(), kModel, {0, 0, 0}, {1, 1, 1});
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::BoxMinX, &slots::BoxMinY, &slots::BoxMinZ, &slots::BoxMaxX, &slots::BoxMaxY, &slots::BoxMaxZ})
    Double(*s, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
  Call(slots::PlaceObject, {kObject});
  EXPECT_EQ(Rooms(), (std::vector<uint8_t>{3, 1}));
  EXPECT_EQ(geometry->count(), 0u);
  // The second call starts from the list the first one left, so the box's room 6 is added after
  // the kept 3 and 1.
  box_rooms = {6};
  Call(slots::PlaceObject, {kObject});
  EXPECT_EQ(Rooms(), (std::vector<uint8_t>{3, 1, 6}));
}

// A loose object whose release record is marked (+3 bit 3) takes the rooms
// kept in that record (+204) in place of its position's own.
TEST_F(PlacementTest, ALooseObjectTakesTheRoomsOfAMarkedReleaseRecord) {
  constexpr uint32_t kRelease = kFixture + 0x3000;
  WriteU8(position + 1, kPositionFlagRoomsFromOwner | kPositionFlagKeepRooms);
  WriteU32(position + 8, kObject);
  WriteU32(kObject + 100, kObjectLoose);
  WriteU32(kObject + 108, kRelease);
  WriteU8(kRelease + 204, 7);
  WriteU8(kRelease + 205, kNoRoom);
  PutModelWithBox(base(), kModel, {0, 0, 0}, {1, 1, 1});
  for (auto* s : {&slots::BoxMinX, &slots::BoxMinY, &slots::BoxMinZ, &slots::BoxMaxX, &slots::BoxMaxY, &slots::BoxMaxZ})
    Double(*s, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
  // 0xF7 sets all the bits but bit 3, which shows that no other bit brings in the release record's
  // room 7. The position's own list is written again for each mark because PlaceObject may have
  // replaced it.
  for (auto [mark, rooms] : {std::pair<uint8_t, std::vector<uint8_t>>{0x00, {3}}, {0xF7, {3}}, {0x08, {7}}}) {
    WriteU8(position + 48, 3);
    WriteU8(position + 49, kNoRoom);
    WriteU8(kRelease + 3, mark);
    Call(slots::PlaceObject, {kObject});
    EXPECT_EQ(Rooms(), rooms) << int(mark);
  }
}

TEST_F(PlacementTest, BoxNodeIsFoundTwoLevelsDownButNotThree) {
  for (unsigned depth : {1u, 2u, 3u, 0u}) {
    // Clears what the previous depth left behind, or its box node could still be found and hide a
    // miss.
    for (uint32_t o = 0; o < 0x400; o += 4) WriteU32(kModel + o, 0);
    PutModelWithBox(base(), kModel, {0, 0, 0}, {1, 1, 1}, depth);
    const uint32_t found = Call(slots::ModelInstanceQuery, {ReadU32(kModel + 8)}).u32();
    EXPECT_EQ(found, depth == 1 || depth == 2 ? kModel + 0x200 : 0u) << depth;
  }
}

// Turned towards a direction, the object's own place is the point lifted by
// its box bottom along the new matrix's up row, and nothing else of the
// record moves.
TEST_F(PlacementTest, ATurnTowardsADirectionLiftsTheObjectsOwnPlaceByItsBoxBottom) {
  PutModelWithBox(base(), kModel, {-1, -2, -2}, {3, 5, 1});
  constexpr uint32_t kPoint = kFixture + 0x3000, kDirection = kFixture + 0x3010;
  for (uint32_t k = 0; k < 3; ++k) WriteF32(kPoint + 4 * k, 4.0f + k), WriteF32(kDirection + 4 * k, k == 2 ? 1.0f : 0.0f);
  const uint32_t head = ReadU32(kObject);
  // An up row leaning in x and z tells the three coordinates apart.
  Double(slots::OrientationFromVector, [](PPCContext& c, uint8_t* b) {
    // The second row is the up row. The box bottom at -2 lifts the point (4, 5, 6) by twice that
    // row, and its unequal parts would show up a swapped coordinate.
    const float m[9] = {1, 0, 0, 0.5f, 1, 0.25f, 0, 0, 1};
    for (uint32_t i = 0; i < 9; ++i) StoreF32(b, c.r4.u32 + 4 * i, m[i]);
  });
  Double(slots::MatrixScale3x3);
  Double(slots::SetObjectPose, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 9; ++i) StoreF32(b, c.r3.u32 + 28 + 4 * i, LoadF32(b, c.r5.u32 + 4 * i));
  });
  Double(slots::ObjectMatrixStep);
  // This mark and the saved first word lie on either side of the fields being set, and would
  // change if the turn wrote too much of the record.
  WriteU32(kObject + 184, 0xA5A5A5A5);
  Call(slots::SetObjectPoseFromDirection, {kObject, kPoint, kGround, kDirection});
  EXPECT_EQ(ReadF32(kObject + 88), 5.0f);   // 4 + 2 · 0.5
  EXPECT_EQ(ReadF32(kObject + 92), 7.0f);   // 5 + 2 · 1
  EXPECT_EQ(ReadF32(kObject + 96), 6.5f);   // 6 + 2 · 0.25
  EXPECT_EQ(ReadU32(kObject), head);
  EXPECT_EQ(ReadU32(kObject + 184), 0xA5A5A5A5u);
}

}  // namespace

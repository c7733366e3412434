/*
 * Checks tests on placed things: a point or outline against an outline, the opening class of a
 * door, the joined bounds of a thing's rooms, and a segment against the things in a list of rooms.
 * Outlines, door records and positions are written into guest memory, the routine is called
 * through its slot, and the answer is read from r3 or from the memory it fills. For the segment
 * tests, doubles replace the shape tests and note which things reach them, so the checks cover
 * selection and arguments, not the shapes' geometry.
 */
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;

// Outlines lie in the x-z plane as pairs of floats, 8 bytes a vertex, with the vertex count passed
// apart. A point has three floats, so its z is at byte 8 and its y is left unset here.
class GeometryTestsTest : public WorldBench {
 protected:
  static constexpr uint32_t kPoint = kFixture, kA = kFixture + 0x100, kB = kFixture + 0x200;
  void Outline(uint32_t at, std::initializer_list<std::pair<float, float>> v) {
    for (auto [x, z] : v) WriteF32(at, x), WriteF32(at + 4, z), at += 8;
  }
  uint64_t Inside(float x, float z, uint32_t n) {
    WriteF32(kPoint, x);
    WriteF32(kPoint + 8, z);
    return Call(slots::PositionRangeScan, {kPoint, kA, n}).r3;
  }
  uint64_t Separates(uint32_t a, uint32_t na, uint32_t b, uint32_t nb) {
    return Call(slots::SeparatingEdgeTest, {a, na, b, nb}).r3;
  }
};

TEST_F(GeometryTestsTest, PointInOutlineEitherWinding) {
  Outline(kA, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Inside(0.5f, 0.5f, 4), 1u);
    EXPECT_EQ(Inside(1, 0.5f, 4), 1u);  // on an edge
    EXPECT_EQ(Inside(2, 0.5f, 4), 0u);
    EXPECT_EQ(Inside(0.5f, -0.1f, 4), 0u);
    // Rewrites the square in the opposite order for the second pass, so the same four points are
    // tried against both windings.
    Outline(kA, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  }
  // An outline without vertices contains nothing, not even a point that was inside a moment ago.
  EXPECT_EQ(Inside(0.5f, 0.5f, 0), 0u);
}

TEST_F(GeometryTestsTest, SeparatingEdges) {
  Outline(kA, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  Outline(kB, {{2, 0}, {3, 0}, {3, 1}, {2, 1}});
  // Either order may find the gap between x = 1 and x = 2; the check asks for one of them.
  EXPECT_TRUE(Separates(kA, 4, kB, 4) || Separates(kB, 4, kA, 4));
  Outline(kB, {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}});
  // The squares share the area from 0.5 to 1 on both axes, so neither order may report a
  // separation.
  EXPECT_EQ(Separates(kA, 4, kB, 4), 0u);
  EXPECT_EQ(Separates(kB, 4, kA, 4), 0u);
  // Without edges in the first outline there is nothing that could separate, so the answer is 0.
  EXPECT_EQ(Separates(kA, 0, kB, 4), 0u);
  // A repeated vertex makes a zero-length edge: it separates nothing and
  // answers 0 at once when its point lies inside the other outline.
  Outline(kA, {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
  Outline(kB, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
  EXPECT_EQ(Separates(kA, 5, kB, 4), 0u);
  Outline(kB, {{3, 0}, {4, 0}, {4, 1}, {3, 1}});
  // The zero-length edge at (0, 0) must not end the search here: the edge from (1, 0) to (1, 1)
  // still parts the outline from the square that starts at x = 3.
  EXPECT_EQ(Separates(kA, 5, kB, 4), 1u);
}

TEST_F(GeometryTestsTest, DoorOpeningClasses) {
  constexpr uint32_t kDoor = kFixture + 0x1000;
  struct Case {
    float open, full;
    uint32_t flags12, expected;
  };
  // An opening of 0 or less gives 0x1000, one between 0 and the full value 0x4000, and the full
  // value 0x2000; the flag adds 0x8000. With both values 0 the class is 0x1000, so the test for
  // closed wins. NAN compares false with every number and lands in 0x1000 too.
  const Case cases[] = {{0, 5, 0, 0x1000},  {-1, 5, 0, 0x1000},          {2, 5, 0, 0x4000},
                        {5, 5, 0, 0x2000},  {2, 5, 0x20000000, 0xC000}, {0, 0, 0x20000000, 0x9000},
                        {NAN, 5, 0, 0x1000}};
  const uint32_t p = PutPosition(base(), 1, {kThingDoor, kDoor});
  for (const Case& c : cases) {
    WriteF32(kDoor + 180, c.open);
    WriteF32(kDoor + 132, c.full);
    WriteU32(kDoor + 12, c.flags12);
    EXPECT_EQ(Call(slots::DoorOpeningClass, {p}).u32(), c.expected) << c.open;
    // The kind mask reads the same class.
    EXPECT_EQ(Call(slots::ThingMatchesKindMask, {p, c.expected & 0x7000}).r3, 1u);
  }
}

TEST_F(GeometryTestsTest, RoomBoundsJoinTheRectanglesOfTheRooms) {
  const uint32_t p = PutPosition(base(), 1, {kThingObject, 0, 0, 0, 0, {1, 2, 3}, kFixture + 0x3000});
  Double(slots::GetVisibleRoomRect, [](PPCContext& c, uint8_t* b) {
    // Row 0 is filler so that the room number is the index. Room 2 answers 0 before its row is
    // copied; were its rectangle joined, the first two bounds would fall to 0.
    const float r[4][4] = {{}, {10, 20, 30, 40}, {0, 0, 0, 0}, {5, 25, 35, 38}};
    if (c.r3.u32 == 2) {
      c.r3.u64 = 0;
      return;
    }
    for (int k = 0; k < 4; ++k) StoreF32(b, c.r4.u32 + 4 * k, r[c.r3.u32][k]);
    c.r3.u64 = 1;
  });
  const uint32_t out = kFixture + 0x4000;
  EXPECT_EQ(Call(slots::RoomRectUnion, {p, out}).r3, 1u);
  // The first two values are the smaller ones of rooms 1 and 3 (5 and 20), the last two the larger
  // ones (35 and 40).
  EXPECT_EQ((std::vector<float>{ReadF32(out), ReadF32(out + 4), ReadF32(out + 8), ReadF32(out + 12)}),
            (std::vector<float>{5, 20, 35, 40}));
  WriteU32(p + 24, 0);  // no ground: no rooms
  // The mark of 99 shows that a thing without rooms leaves the output as it was.
  WriteF32(out, 99);
  EXPECT_EQ(Call(slots::RoomRectUnion, {p, out}).r3, 0u);
  EXPECT_EQ(ReadF32(out), 99.0f);
}

class SegmentThingsTest : public WorldBench {
 protected:
  static constexpr uint32_t kStart = kFixture, kEnd = kFixture + 0x10, kHitA = kFixture + 0x20;
  static constexpr uint32_t kHitB = kFixture + 0x30, kRooms = kFixture + 0x40, kOwners = kFixture + 0x1000;
  void SetUp() override {
    WorldBench::SetUp();
    // The segment runs from the origin to (0, 0, 4), so its length is 4 and its direction (0, 0,
    // 1).
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kStart + 4 * k, 0), WriteF32(kEnd + 4 * k, k == 2 ? 4.0f : 0.0f);
    WriteU32(kRooms, 1);
    // Ends the list of rooms, which holds room 1 alone.
    WriteU32(kRooms + 4, 0xFFFFFFFF);
    Double(slots::GetAltControlRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x800; });
    Double(slots::MatrixTransformPointTo);
    Double(slots::MatrixRotateVectorTo);
    Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) {
      // Widened with its sign, so that -1 fills the whole 64-bit register.
      c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(body_player));
    });
    // Player 0 gets a record whose enabled word, at byte 432, is 1. As body_player starts at 0,
    // bodies are tested unless a test changes this.
    WriteU32(kPlayerRecords, kFixture + 0x3000);
    WriteU32(kFixture + 0x3000 + 432, 1);
    hits = &Double(slots::SegmentVersusObjectTree, [this](PPCContext& c, uint8_t* b) {
      tested.push_back(c.r3.u32);
      EXPECT_EQ(static_cast<float>(c.f1.f64), 4.0f);
      // Arguments 9 and 10 come from the caller's stack. The double reports a hit at distance 1
      // through the tenth.
      const uint32_t nearest = StackArgument(b, c, 10);
      EXPECT_EQ(StackArgument(b, c, 9), kHitB);
      StoreF32(b, nearest, 1.0f);
      c.r3.u64 = 1;
    });
    Double(slots::SegmentVersusCharacterModel, [this](PPCContext& c, uint8_t*) {
      tested.push_back(c.r3.u32);
      lengths.push_back(static_cast<float>(c.f1.f64));
      c.f1.f64 = -1;  // a float register the callee is free to use
      c.r3.u64 = 0;
    });
    Double(slots::SegmentVersusPrism, [this](PPCContext& c, uint8_t*) {
      tested.push_back(c.r3.u32);
      c.f1.f64 = -1;
      c.r3.u64 = 0;
    });
  }
  // Puts the thing in room 1, the room kRooms names, and then updates the room data for that
  // position. An owner of 0 means no record behind it.
  uint32_t Thing(int32_t index, uint8_t type, uint32_t owner) {
    const uint32_t p = PutPosition(base(), index, {type, owner, 0, 0, 0, {1}});
    Call(slots::UpdatePositionRoomsB, {p});
    return p;
  }
  uint64_t Segment(uint32_t skip, uint32_t mask) {
    return Call(slots::SegmentVersusThings, {skip, kStart, kEnd, mask, kHitA, kHitB, kRooms}).r3;
  }
  CallRecorder* hits = nullptr;
  int32_t body_player = 0;  // the player a body belongs to, as the look-up answers
  std::vector<uint32_t> tested;
  std::vector<float> lengths;  // the segment's length each character model was given
};

TEST_F(SegmentThingsTest, TestsTheSelectedThingsOfTheRoomsAndKeepsTheDirection) {
  const uint32_t skipped = Thing(1, kThingObject, kOwners);
  Thing(2, kThingObject, kOwners + 0x200);
  Thing(3, kThingCharacter, kOwners + 0x400);
  WriteU16(kOwners + 0x600 + 18, 0x0100);  // collision off
  Thing(4, kThingCharacter, kOwners + 0x600);
  Thing(5, kThingPlayerBody, 0);  // no character record: tested whatever the mask
  // Mask 0x0001 selects objects and 0x0008 characters. The answer is 1 because the object double
  // reports a hit; the other two doubles report none.
  EXPECT_EQ(Segment(skipped, 0x0009), 1u);
  EXPECT_EQ(tested, (std::vector<uint32_t>{kOwners + 0x200, kOwners + 0x400, PositionAddress(5)}));
  EXPECT_EQ(ReadF32(kSegmentHitDirection + 8), 1.0f);
  tested.clear();
  EXPECT_EQ(Segment(0, 0x0008), 0u);
  EXPECT_EQ(tested, (std::vector<uint32_t>{kOwners + 0x400, PositionAddress(5)}));
  // A player's body with its character record is tested as a model, with
  // the players' kind only; every model gets the segment's length.
  tested.clear();
  lengths.clear();
  Thing(6, kThingPlayerBody, kOwners + 0x800);
  EXPECT_EQ(Segment(0, 0x0004), 0u);
  EXPECT_EQ(tested, (std::vector<uint32_t>{PositionAddress(5), kOwners + 0x800}));
  EXPECT_EQ(Segment(0, 0x000C), 0u);
  // One length comes from the call with 0x0004 and two from this one, for the character and the
  // body. A caller that reused f1 after a model test would pass on -1.
  EXPECT_EQ(lengths, (std::vector<float>{4.0f, 4.0f, 4.0f}));
}

// A player's body is tested while its own player's position is enabled, the
// fourth player's too; a look-up past the four players or of none skips it,
// whatever the word after the player table or a record at address 1 holds.
TEST_F(SegmentThingsTest, APlayersBodyIsTestedWhileItsOwnPlayerIsEnabled) {
  constexpr uint32_t kFourth = kFixture + 0x3400;
  WriteU32(kPlayerRecords + 12, kFourth);
  // The word after the table points to an enabled record on purpose: an index of 4 that was not
  // turned away would find it and test the body.
  WriteU32(kPlayerRecords + 16, kFixture + 0x3000);
  WriteU32(1 + 432, 1);
  Thing(5, kThingPlayerBody, 0);
  struct Case {
    int32_t player;
    uint32_t enabled;
    bool tested;
  };
  for (const Case& c : {Case{3, 1, true}, Case{3, 0, false}, Case{4, 1, false}, Case{-1, 1, false}}) {
    body_player = c.player;
    WriteU32(kFourth + 432, c.enabled);
    tested.clear();
    Segment(0, 0x0004);
    EXPECT_EQ(tested, c.tested ? std::vector<uint32_t>{PositionAddress(5)} : std::vector<uint32_t>{})
        << c.player << " " << c.enabled;
  }
}

TEST_F(SegmentThingsTest, NothingIsTestedForAnEmptySegmentOrMask) {
  Thing(2, kThingObject, kOwners);
  WriteF32(kEnd + 8, 0);
  EXPECT_EQ(Segment(0, 0xFFFF), 0u);
  // The length is restored so that the second call fails on the empty mask alone.
  WriteF32(kEnd + 8, 4);
  EXPECT_EQ(Segment(0, 0), 0u);
  EXPECT_TRUE(tested.empty());
}

}  // namespace

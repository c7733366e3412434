// Segment tests of one thing: the pre-test, the strict nearest hit, the
// object tree, the prism of an outline, character models, the sphere ray
// and the box node search.
#include <cmath>

#include <rex/thread.h>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "render_front/texture_pick.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/object_records.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "image_constants.h"

namespace tb::test {
namespace {

class SegmentTestsTest : public WorldBench {
 protected:
  static constexpr uint32_t kA = kFixture, kEnd = kFixture + 0x10, kU = kFixture + 0x20, kX = kFixture + 0x30;
  static constexpr uint32_t kN = kFixture + 0x40, kD = kFixture + 0x50, kVA = kFixture + 0x60, kVU = kFixture + 0x70;
  static constexpr uint32_t kOutline = kFixture + 0x100, kObjects = kFixture + 0x1000, kModels = kFixture + 0x4000;
  static constexpr uint32_t kRooms = kFixture + 0x200;

  void SetUp() override {
    WorldBench::SetUp();
    // Segment along +z from the origin, length 10.
    Put3(kA, {0, 0, 0}), Put3(kEnd, {0, 0, 10}), Put3(kU, {0, 0, 1});
    Put3(kVA, {0, 0, 0}), Put3(kVU, {0, 0, 1});
    WriteF32(kD, 10);
    Double(slots::ModelEffectiveScale, [this](PPCContext& c, uint8_t*) { c.f1.f64 = radius; });
    // A square outline of half size 1 around (0, 5), from y = -2 to 2.
    const float square[4][2] = {{-1, 4}, {1, 4}, {1, 6}, {-1, 6}};
    for (unsigned i = 0; i < 4; ++i) WriteF32(kOutline + 8 * i, square[i][0]), WriteF32(kOutline + 8 * i + 4, square[i][1]);
    Double(slots::PositionCollisionData, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r4.u32, kOutline);
      Store32(b, c.r5.u32, outline_count);
      StoreF32(b, c.r6.u32, 2.0f);
      StoreF32(b, c.r7.u32, -2.0f);
    });
    Double(slots::SegmentsCross2D, [](PPCContext& c, uint8_t*) {
      const double p[8] = {c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64, c.f7.f64, c.f8.f64};
      const auto side = [&](int i, int j, int k) {
        return (p[2 * j] - p[2 * i]) * (p[2 * k + 1] - p[2 * i + 1]) - (p[2 * j + 1] - p[2 * i + 1]) * (p[2 * k] - p[2 * i]);
      };
      c.r3.u64 = side(0, 1, 2) * side(0, 1, 3) <= 0 && side(2, 3, 0) * side(2, 3, 1) <= 0;
    });
    Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x800; });
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x800; });
    for (unsigned k = 0; k < 16; ++k) WriteF32(kFixture + 0x800 + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  }
  void Put3(uint32_t at, std::array<float, 3> v) {
    for (unsigned k = 0; k < 3; ++k) WriteF32(at + 4 * k, v[k]);
  }
  std::array<float, 3> Read3(uint32_t at) const { return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)}; }
  // Object i at (x, y, z) with its own model instance and first node.
  uint32_t Thing(int32_t i, std::array<float, 3> at, uint8_t flags = 0) {
    const uint32_t o = kObjects + 0x100u * static_cast<uint32_t>(i), model = kModels + 0x100u * static_cast<uint32_t>(i);
    const uint32_t p = PutPosition(base(), i, {kThingObject, 0, at[0], at[1], at[2], {1}});
    View<PositionRecord>(base(), p).flags = flags;
    PutObject(base(), o, {3, p, model});
    Put3(o + 88, at);
    WriteU32(model + 8, model + 0x40);
    WriteU32(model + 0x40, model + 0x80);
    return o;
  }
  // Stack arguments of the next call, written where its stack pointer will be.
  void Stack(unsigned position, uint32_t value) {
    ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    SetStackArgument(base(), ctx(), position, value);
  }
  CallResult Tree(uint32_t o) {
    Stack(9, kN);
    Stack(10, kD);
    return Call(slots::SegmentVersusObjectTree, {o, kA, kEnd, kU, 0, kVA, kVU, kX}, {10.0});
  }

  float radius = 1;
  uint32_t outline_count = 4;
};

TEST_F(SegmentTestsTest, RayHitsSphereByTheSignOfTheReach) {
  struct Case {
    std::array<float, 3> centre;
    float r;
    uint64_t hit;
  } cases[] = {
      {{0, 0, 5}, 1, 1},    // on the ray
      {{1, 0, 5}, 1, 1},    // tangent: equality counts
      {{1.5f, 0, 5}, 1, 0},  // beside it
      {{0, 0, -5}, 9, 0},   // behind the start
  };
  for (const auto& c : cases) {
    Put3(kX, c.centre);
    EXPECT_EQ(Call(slots::RayHitsSphere, {kA, kU, kX}, {c.r}).r3, c.hit) << c.centre[0] << c.centre[2];
  }
}

TEST_F(SegmentTestsTest, ThePrismIsHitAtItsNearestEdgeWithinItsHeight) {
  const uint32_t o = Thing(1, {0, 0, 5});
  const uint32_t p = ReadU32(o + 16);
  // A hit on an outline clears the part, model and node an earlier hit left.
  for (const uint32_t word : {kSegmentHitPart, kSegmentHitModel, kSegmentHitNode}) WriteU32(word, 0x5A5A5A5Au);
  EXPECT_EQ(Call(slots::SegmentVersusPrism, {p, kA, kEnd, kU, kX, kN, kD}).r3, 1u);
  EXPECT_FLOAT_EQ(ReadF32(kD), 4.0f);
  EXPECT_EQ(Read3(kX), (std::array<float, 3>{0, 0, 4}));
  EXPECT_EQ(Read3(kN), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(ReadU32(kModelHitFound), p);
  EXPECT_EQ(ReadU32(kSegmentHitPart), 0u);
  EXPECT_EQ(ReadU32(kSegmentHitModel), 0u);
  EXPECT_EQ(ReadU32(kSegmentHitNode), 0u);
  // The same distance again does not replace it; above the prism nothing is hit.
  EXPECT_EQ(Call(slots::SegmentVersusPrism, {p, kA, kEnd, kU, kX, kN, kD}).r3, 0u);
  WriteF32(kD, 10);
  Put3(kA, {0, 3, 0}), Put3(kEnd, {0, 3, 10});
  EXPECT_EQ(Call(slots::SegmentVersusPrism, {p, kA, kEnd, kU, kX, kN, kD}).r3, 0u);
  outline_count = 0;
  Put3(kA, {0, 0, 0}), Put3(kEnd, {0, 0, 10});
  EXPECT_EQ(Call(slots::SegmentVersusPrism, {p, kA, kEnd, kU, kX, kN, kD}).r3, 0u);
}

TEST_F(SegmentTestsTest, TheBoundingRadiusPreTestRejectsThingsWellBehind) {
  // An outline lying on the segment's start is hit at once when the object
  // passes the pre-test; its sphere must still be ahead of the start.
  const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (unsigned i = 0; i < 4; ++i) WriteF32(kOutline + 8 * i, square[i][0]), WriteF32(kOutline + 8 * i + 4, square[i][1] + 0.2f);
  struct Case {
    float z;
    uint64_t hit;
  } cases[] = {{-0.5f, 1}, {-1.5f, 0}};
  for (const auto& c : cases) {
    const uint32_t o = Thing(1, {0, 0, c.z});
    WriteF32(o + 96, 0.5f);  // the sphere's centre ahead of the start
    WriteF32(kD, 10);
    EXPECT_EQ(Tree(o).r3, c.hit) << c.z;
  }
}

TEST_F(SegmentTestsTest, AnUnmodelledObjectNeedsItsSphereOnTheRay) {
  const uint32_t o = Thing(1, {0, 0, 5});
  Put3(o + 88, {5, 0, 5});  // the sphere is off the ray, the prism on it
  EXPECT_EQ(Tree(o).r3, 0u);
  Put3(o + 88, {0, 0, 5});
  EXPECT_EQ(Tree(o).r3, 1u);
  EXPECT_FLOAT_EQ(ReadF32(kD), 4.0f);
  EXPECT_EQ(ReadU32(kSegmentHitPart), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kSegmentHitModel), ReadU32(o + 20));
  EXPECT_EQ(ReadU32(kSegmentHitNode), ReadU32(o + 20) + 0x80);
}

TEST_F(SegmentTestsTest, AModelHitCountsFromZeroToTheFullLength) {
  float hit_z = 0;
  Double(slots::SegmentVersusObjectModel, [&](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r6.u32, 0), StoreF32(b, c.r6.u32 + 4, 0), StoreF32(b, c.r6.u32 + 8, hit_z);
    c.r3.u64 = 1;
  });
  struct Case {
    float z;
    uint64_t hit;
  } cases[] = {{10, 1}, {0, 1}, {-0.25f, 0}, {10.5f, 0}};
  for (const auto& c : cases) {
    const uint32_t o = Thing(1, {0, 0, 5}, kPositionFlagDrawn);
    hit_z = c.z;
    WriteF32(kD, 11);
    EXPECT_EQ(Tree(o).r3, c.hit) << c.z;
  }
}

TEST_F(SegmentTestsTest, AttachedObjectsAreTestedOnlyUnderAShownParentAndWhenShown) {
  std::vector<uint32_t> modelled;
  Double(slots::SegmentVersusObjectModel, [&](PPCContext& c, uint8_t*) {
    modelled.push_back(c.r3.u32);
    c.r3.u64 = 0;
  });
  const uint32_t parent = Thing(1, {0, 0, 5}, kPositionFlagDrawn);
  const uint32_t shown = Thing(2, {0, 0, 5}, kPositionFlagDrawn), hidden = Thing(3, {0, 0, 5});
  const uint32_t grandchild = Thing(4, {0, 0, 5}, kPositionFlagDrawn);
  LinkChildPosition(base(), ReadU32(shown + 16), ReadU32(parent + 16));
  LinkChildPosition(base(), ReadU32(hidden + 16), ReadU32(parent + 16));
  LinkChildPosition(base(), ReadU32(grandchild + 16), ReadU32(shown + 16));
  Tree(parent);
  EXPECT_EQ(modelled, (std::vector<uint32_t>{parent, shown, grandchild}));
  modelled.clear();
  View<PositionRecord>(base(), ReadU32(parent + 16)).flags = 0;
  outline_count = 0;
  Tree(parent);
  EXPECT_TRUE(modelled.empty());
}

TEST_F(SegmentTestsTest, AVerticalSegmentThroughACharacterFacesItsNormalUp) {
  const uint32_t character = kObjects + 0x800, model = kModels + 0x800, header = model + 0x40;
  const uint32_t p = PutPosition(base(), 9, {kThingCharacter, character, 0, -5, 0, {1}});
  View<PositionRecord>(base(), p).flags = kPositionFlagDrawn;
  WriteU32(character + 24, p);
  WriteU32(character + 28, model);
  WriteU32(model + 8, header);
  // The box node of part 7 is the second child of the first node's child.
  const uint32_t root = model + 0x80, child = model + 0xA0, plain = model + 0xC0, box = model + 0xE0;
  WriteU32(header, root);
  WriteU32(root + 20, child);
  WriteU32(child + 8, root), WriteU32(child + 20, plain);
  WriteU32(plain + 8, child), WriteU32(plain + 12, box);
  WriteU8(box + 1, 10), WriteU32(box + 8, child), WriteU32(box + 4, model + 0xF8), WriteU32(model + 0xF8, 7);
  EXPECT_EQ(Call(slots::FindBoxNodeById, {model, 7}).u32(), box);
  EXPECT_EQ(Call(slots::FindBoxNodeById, {model, 8}).u32(), 0u);

  Double(slots::ModelHasData, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::ComputeModelNodeMatrices);
  // The real zone lookup: the struck part 0x55 is "chest", zone 7.
  const uint32_t names = model + 0x100, text = model + 0x140;
  WriteString(text, "chest");
  WriteString(text + 16, "other");
  WriteU32(header + 4, names), WriteU32(names + 12, names + 16), WriteU32(names + 16, text);
  WriteU32(header + 48, 1), WriteU32(header + 56, names + 32), WriteU32(names + 32, 0x55);
  for (uint32_t z = 0; z < 7; ++z) WriteU32(0x82C86CF0 + 4 * z, text + 16);
  WriteU32(0x82C86CF0 + 28, text);
  float hit_y = -3;
  auto& parts = Double(slots::RayTestModelParts, [&](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r8.u32, 0), StoreF32(b, c.r8.u32 + 4, hit_y), StoreF32(b, c.r8.u32 + 8, 0);
    Store32(b, StackArgument(b, c, 9), 0x55);
    c.r3.u64 = 1;
  });
  Put3(kU, {0, -1, 0}), Put3(kVU, {0, -1, 0});
  WriteF32(kD, 10);
  Stack(9, kD);
  EXPECT_EQ(Call(slots::SegmentVersusCharacterModel, {character, kA, kU, 0, kVA, kVU, kX, kN}, {10.0}).r3, 1u);
  EXPECT_EQ(ReadF32(kD), 3.0f);
  EXPECT_EQ(Read3(kX), (std::array<float, 3>{0, -3, 0}));
  EXPECT_EQ(Read3(kN), (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(ReadU32(kModelHitFound), p);
  EXPECT_EQ(ReadU32(kSegmentHitPart), 7u);
  EXPECT_EQ(ReadU32(kSegmentHitNode), box);
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(parts.last().r[2]) + 4), -10.0f);  // the end at A + U x L
  EXPECT_EQ(parts.last().r[4], 1u) << "the header's part count";
  Stack(9, kD);
  EXPECT_EQ(Call(slots::SegmentVersusCharacterModel, {character, kA, kU, 0, kVA, kVU, kX, kN}, {10.0}).r3, 0u);
}

// The room search hands its segment, outputs and nearest distance through
// the object tree to the prism test.
TEST_F(SegmentTestsTest, TheRoomSearchFindsTheNearestOutlineThroughTheObjectTests) {
  Double(slots::GetAltControlRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::MatrixTransformPointTo);
  Double(slots::MatrixRotateVectorTo);
  Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  const uint32_t near_thing = Thing(1, {0, 0, 5}), far_thing = Thing(2, {0, 0, 5});
  Put3(far_thing + 88, {5, 0, 5});  // its sphere is off the segment
  Call(slots::UpdatePositionRoomsB, {ReadU32(near_thing + 16)});
  Call(slots::UpdatePositionRoomsB, {ReadU32(far_thing + 16)});
  WriteU32(kRooms, 1), WriteU32(kRooms + 4, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::SegmentVersusThings, {0, kA, kEnd, 31, kX, kN, kRooms}).r3, 1u);
  EXPECT_EQ(Read3(kX), (std::array<float, 3>{0, 0, 4}));
  EXPECT_EQ(Read3(kN), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(ReadU32(kModelHitFound), ReadU32(near_thing + 16));
  EXPECT_EQ(ReadU32(kSegmentHitPart), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// A flight through a placed thing: the flight step's segment, outputs and
// room words reach the room search, whose hit keeps the object short of it.
TEST_F(SegmentTestsTest, AFlightIntoAnOutlineIsStoppedByTheRoomSearch) {
  Double(slots::GetAltControlRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::MatrixTransformPointTo);
  Double(slots::MatrixRotateVectorTo);
  Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::StageModelForMode, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::TraceRoomsAlongSegment, [](PPCContext& c, uint8_t* b) {
    Store8(b, c.r6.u32, 1), Store8(b, c.r6.u32 + 1, kNoRoom);
    Store32(b, c.r7.u32, 1);
    Store32(b, c.r8.u32, 1);
  });
  Double(slots::AppendProgramRooms, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CollisionWalkTilesPlain, [](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32, kFixture + 0x900);
    c.r3.u64 = 1;
  });
  const uint32_t wall = Thing(1, {0, 0, 5});
  Call(slots::UpdatePositionRoomsB, {ReadU32(wall + 16)});
  const uint32_t mover = Thing(2, {0, 0, 0});
  WriteU32(mover + 100, kObjectInFlightState);
  WriteU32(mover + 108, kReleaseRecords);
  View<MotionRecord>(base(), kReleaseRecords).flags = kMotionFlight;
  const uint32_t target = kFixture + 0x300;
  Put3(target, {0, 1, 10});
  const CallResult flight = Call(slots::ActiveObjectStepA, {mover, target, kX, kN, 0, 0});
  ASSERT_FALSE(flight.stopped);
  EXPECT_EQ(flight.r3, 0u);
  EXPECT_NEAR(ReadF32(kX + 4), 0.4f, 1e-5f);
  EXPECT_NEAR(ReadF32(kX + 8), 4.0f, 1e-5f);
  EXPECT_EQ(Read3(kN), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(ReadU32(kModelHitFound), ReadU32(wall + 16));
  EXPECT_EQ(Read3(mover + 88), (std::array<float, 3>{0, 1, 0}));  // only the height is taken
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// An object's model hit: the part found by its id, the normal turned to face
// the segment and made unit length, the point in world space.
TEST_F(SegmentTestsTest, AModelHitNamesItsPartsNodeAndFacesTheNormalBack) {
  const uint32_t o = Thing(1, {0, 0, 5}, kPositionFlagDrawn);
  const uint32_t model = ReadU32(o + 20), header = model + 0x40, table = model + 0xC0;
  WriteU32(header + 44, model + 0xE0);  // second-set hit model
  WriteU32(header + 48, 3);
  WriteU32(header + 56, table);
  WriteU32(table, 11), WriteU32(table + 4, 22), WriteU32(table + 8, 33);
  WriteF32(kConst3F1C, 100);
  Double(slots::UpdateModelMatrices);
  Double(slots::ModelDataWord28, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  uint32_t part_id = 22;
  auto& ray = Double(slots::RayTestModel, [&](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r7.u32, 0), StoreF32(b, c.r7.u32 + 4, 0), StoreF32(b, c.r7.u32 + 8, 4);
    StoreF32(b, c.r8.u32, 0), StoreF32(b, c.r8.u32 + 4, 0), StoreF32(b, c.r8.u32 + 8, 2);  // along the segment
    Store32(b, c.r10.u32, part_id);
    c.r3.u64 = 1;
  });
  std::vector<uint32_t> parts;
  Double(slots::ModelFindNodeByPart, [&](PPCContext& c, uint8_t*) {
    parts.push_back(c.r4.u32);
    c.r3.u64 = c.r4.u32 == 1 ? kFixture + 0x990 : 0;
  });
  const uint32_t words = kFixture + 0x980;
  EXPECT_EQ(Call(slots::SegmentVersusObjectModel, {o, kVA, kVU, kX, kN, words, words + 4}).r3, 1u);
  EXPECT_EQ(ray.last().r[0], model + 0xE0);
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(ray.last().r[2]) + 8), 100.0f);  // VA + VU x the length factor
  EXPECT_EQ(Read3(kX), (std::array<float, 3>{0, 0, 4}));
  EXPECT_EQ(Read3(kN), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(ReadU32(words), model);
  EXPECT_EQ(ReadU32(words + 4), kFixture + 0x990u);
  // An id outside the table is part 0; without a node of that part the first node stands.
  part_id = 99;
  EXPECT_EQ(Call(slots::SegmentVersusObjectModel, {o, kVA, kVU, kX, kN, words, words + 4}).r3, 1u);
  EXPECT_EQ(parts, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(ReadU32(words + 4), model + 0x80);
}

// The model a segment is tested against: the first set's where the graphics
// mode asks for it and that model has data, else the second set's; a model
// with parts is tested part by part when the object has no position or its
// position says so.
TEST_F(SegmentTestsTest, TheHitModelFollowsTheGraphicsModeAndPartedModelsAreTestedByParts) {
  const uint32_t o = Thing(1, {0, 0, 5}, kPositionFlagDrawn);
  const uint32_t model = ReadU32(o + 20), header = model + 0x40;
  WriteU32(header + 36, model + 0xD0);
  WriteU32(header + 44, model + 0xE0);
  Double(slots::UpdateModelMatrices);
  uint32_t has_data = 0, word28 = 0, special = 0;
  Double(slots::ModelHasData, [&](PPCContext& c, uint8_t*) { c.r3.u64 = has_data; });
  Double(slots::ModelDataWord28, [&](PPCContext& c, uint8_t*) { c.r3.u64 = word28; });
  Double(slots::IsSpecialModelData, [&](PPCContext& c, uint8_t*) { c.r3.u64 = special; });
  auto& whole = Double(slots::RayTestModel, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& parted = Double(slots::RayTestModelParts, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  const uint32_t words = kFixture + 0x980;
  struct ModelCase {
    uint8_t mode;
    uint32_t has_data, model;
  };
  for (const ModelCase& c : {ModelCase{1, 1, model + 0xD0}, ModelCase{1, 0, model + 0xE0}, ModelCase{0, 1, model + 0xE0}}) {
    WriteU8(kGraphicsMode, c.mode);
    has_data = c.has_data;
    EXPECT_EQ(Call(slots::SegmentVersusObjectModel, {o, kVA, kVU, kX, kN, words, words + 4}).r3, 0u);
    ASSERT_FALSE(whole.calls.empty());
    EXPECT_EQ(whole.last().r[0], c.model) << int(c.mode) << " " << c.has_data;
  }
  EXPECT_EQ(parted.count(), 0u);

  WriteU8(kGraphicsMode, 0);
  const uint32_t position = View<ObjectRecord>(base(), o).position;
  struct PartCase {
    uint32_t word28, position, special;
    bool by_parts;
  };
  const PartCase parts[] = {
      {1, position, 0, false}, {1, position, 1, true}, {1, 0, 0, true}, {0, 0, 1, false},
  };
  for (const PartCase& c : parts) {
    word28 = c.word28, special = c.special;
    View<ObjectRecord>(base(), o).position = c.position;
    const size_t before = parted.count();
    Call(slots::SegmentVersusObjectModel, {o, kVA, kVU, kX, kN, words, words + 4});
    EXPECT_EQ(parted.count() - before, c.by_parts ? 1u : 0u) << c.word28 << " " << c.position << " " << c.special;
  }
}

}  // namespace
}  // namespace tb::test

#include <algorithm>
#include <array>
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/world_list.h"
#include "ai_commands/flag_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_bodies.h"
#include "tb_pch/math_types.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"
#include "core_matrix/matrix.h"
#include "core_vector/vector_parts.h"
#include "support/setup_builder.h"
#include "unplaced_values/built_in_block.h"
#include "support/world_bench.h"
#include "image_constants.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectSetupTest : public WorldBench {
 protected:
  static constexpr uint32_t kData = 0x3C000000, kHeap = 0x3C100000, kInstances = 0x3C400000;
  static constexpr uint32_t kAssets = 0x3C500000, kFloors = 0x3C600000, kCharacters = 0x3C700000;
  static constexpr int16_t kModelA = 5, kModelB = 6;

  void SetUp() override {
    WorldBench::SetUp();
    InstallRoomTables(base(), 16);
    world.data = kData;
    world.heap = kHeap, world.heap_end = kHeap + 0x300000;
    world.instances = kInstances, world.instances_end = kInstances + 0x80000;
    for (auto& [slot, body] : StageSetupDoubles(world)) Double(*slot, body);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kConst3D04, 0.5f);
    WriteF32(kConst40DC, 1.0f / 256);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kConst4074, 0.01f);
    WriteF32(kSetupPositionScale, 1.0f);
    WriteF32(kPlacementMargin, 0.0f);
    PutAsset(base(), kModelA, kAssets, {-1, 0, -1}, {1, 2, 1});
    PutAsset(base(), kModelB, kAssets + 0x1000, {-1, 0, -2}, {1, 4, 2});
    flat = PutFloorTriangle(base(), kFloors, 3, 1.5f);
    stepped = PutFloorTriangle(base(), kFloors + 0x20, 4, 0.0f, 2.0f, 10.0f);
    Call(slots::ResetActiveWorld);
    Call(slots::ResetObjectives);
  }
  // Lays the data out and runs the stage's object set-up.
  void Run() {
    setup.Write(base(), kData);
    Call(slots::StageObjectSetup, {3});
  }
  uint32_t Record(int32_t i) const { return ReadU32(kSetupListWord) + setup.Offset(i); }
  uint32_t Position(int32_t i) const { return ReadU32(Record(i) + kObjPosition); }
  int32_t Plain(int32_t pad, uint32_t exclusion = 0, int16_t model = kModelA) {
    const int32_t i = setup.Object(3, model, pad);
    setup.Set16(i, 0, 256);
    setup.Set32(i, 12, exclusion);
    return i;
  }

  std::vector<bool> Excluded(const std::vector<uint32_t>& bits = {0x10u, 0x40u, 0x400000u, 0x20u}) {
    std::vector<int32_t> records;
    for (uint32_t bit : bits) records.push_back(Plain(setup.Pad({0, 0, 0}, flat), bit));
    setup.Set32(setup.Add(9), 12, 0xFFFFFFFF);  // guards are never tested
    guard_calls = &Double(slots::SpawnGuardFromSetup);
    Run();
    std::vector<bool> created;
    for (int32_t i : records) created.push_back(Position(i) != 0);
    EXPECT_EQ(guard_calls->count(), 1u);
    const uint8_t mark = world.players > 1 ? kObjByteMultiplayer : 0;
    EXPECT_EQ(ReadU8(Record(records[3]) + 2) & kObjByteMultiplayer, mark);
    return created;
  }

  SetupWorld world;
  SetupBuilder setup;
  CallRecorder* guard_calls = nullptr;
  uint32_t flat = 0, stepped = 0;
};

TEST_F(ObjectSetupTest, PlainObjectsArePlacedSeatedFiledAndListed) {
  const int32_t a = Plain(setup.Pad({2, 0, 3}, flat));
  const int32_t b = Plain(setup.Pad({12, 0, 1}, stepped));
  setup.Set32(b, kObjFlags, kObjFlagOutline);
  setup.Set32(b, kObjStrength, 40);
  Run();
  ASSERT_NE(Position(a), 0u);
  ASSERT_NE(Position(b), 0u);
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{Position(b), Position(a)}));
  EXPECT_FLOAT_EQ(ReadF32(Position(a) + 16), 1.5f);   // flat floor
  EXPECT_FLOAT_EQ(ReadF32(Position(b) + 16), 2.0f);   // the step beyond x = 10
  EXPECT_EQ(ReadU8(Position(a) + 48), 3);
  EXPECT_EQ(RoomMembers(base(), 4), (std::vector<int16_t>{PositionIndex(Position(b))}));
  EXPECT_EQ(ReadU8(Position(a)), kThingObject);
  EXPECT_EQ(ReadU32(Position(a) + 8), Record(a));
  EXPECT_NE(ReadU32(Record(b) + kObjOutline), 0u);
  EXPECT_EQ(ReadU8(Record(b) + 2) & kObjByteOutline, kObjByteOutline);
  EXPECT_EQ(ReadU32(Record(a) + kObjOutline), 0u);
  EXPECT_FLOAT_EQ(ReadF32(Record(b) + kObjStrength), 20.0f);
  EXPECT_EQ(ReadU8(kAssetTable + 16 * kModelA + 12), 1);
}

TEST_F(ObjectSetupTest, AnAssetLoadsOnceWithItsNameAndItsHeadersSpecialNodes) {
  WriteU32(kAssets + 4, kAssets + 0x900);  // the header's joint record
  WriteU32(kAssets + 8, kAssets + 0x800);  // its special nodes
  auto& loads = Double(slots::LoadCharacterModelFiles);
  EXPECT_EQ(Call(slots::AssetLoadOnce, {kModelA}).u32(), 1u);
  ASSERT_EQ(loads.count(), 1u);
  EXPECT_EQ(std::vector<uint64_t>(loads.last().r, loads.last().r + 5),
            (std::vector<uint64_t>{kAssets, 0x4D000000u + kModelA, 0x82003FF8, kAssets + 0x800, kAssets + 0x40}));
  EXPECT_EQ(Call(slots::AssetLoadOnce, {kModelA}).u32(), 0u) << "loaded already";
  EXPECT_EQ(Call(slots::AssetLoadOnce, {1024}).u32(), 0u) << "past the table";
  EXPECT_EQ(loads.count(), 1u);
}

TEST_F(ObjectSetupTest, ArmourTakesItsAmountInSetUpUnitsAndIsMade) {
  const int32_t armour = setup.Object(21, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(armour, 128, 40);  // 40 set-up units of 0.5
  Run();
  EXPECT_FLOAT_EQ(ReadF32(Record(armour) + 128), 20.0f);
  EXPECT_FLOAT_EQ(ReadF32(Record(armour) + 132), 20.0f) << "it starts full";
  ASSERT_NE(Position(armour), 0u);
  EXPECT_EQ(ReadU32(Position(armour) + 8), Record(armour));
}

TEST_F(ObjectSetupTest, BoundPadObjectIsFittedUniformlyIntoItsBox) {
  // Box 2 x 2 x 2 model units; pad 4 wide, 8 high, 6 deep: the smallest factor wins.
  const int32_t pad = setup.BoundPad({0, 0, 0}, {-2, 2, 0, 8, -3, 3}, flat);
  const int32_t i = Plain(pad);
  setup.Set32(i, kObjFlags, kObjFlagFitUniform);
  Run();
  ASSERT_NE(Position(i), 0u);
  const uint32_t instance = ReadU32(Record(i) + kObjModelRecord);
  EXPECT_FLOAT_EQ(ReadF32(instance + 20), 4.0f);  // hi = 8 / 2 (the y fit)
  // Rows scaled by lo / hi = 2 / 4, then by the model scale 4.
  for (uint32_t row = 0; row < 3; ++row) {
    float length = 0;
    for (uint32_t k = 0; k < 3; ++k) length += ReadF32(Record(i) + 24 + 16 * row + 4 * k) * ReadF32(Record(i) + 24 + 16 * row + 4 * k);
    EXPECT_NEAR(length, 4.0f, 1e-4) << row;
  }
  // Seated from the centre of the box: (0, 4, 0).
  EXPECT_FLOAT_EQ(ReadF32(Position(i) + 12), 0.0f);
}

// A fit of some axes only: an axis the box has no depth on takes the largest
// factor, unless its own fit is asked for; a deep axis without a fit keeps 1.
TEST_F(ObjectSetupTest, AFlatBoxAxisTakesTheLargestFactorOfAPartialFit) {
  PutAsset(base(), 7, kAssets + 0x5000, {-1, 0, 0}, {1, 2, 0});  // no depth
  struct Case {
    int16_t model;
    uint32_t flags;
    std::array<float, 3> rows;  // squared row lengths
  };
  // Pad 4 x 8 x 6, box 2 x 2 (x 2 or 0): factors x 2, y 4, z 3 (or 1); hi 4,
  // rows (factor / hi x model scale 4) squared.
  const Case cases[] = {
      {7, kObjFlagFitX | kObjFlagFitY, {4, 16, 16}},
      {7, kObjFlagFitX | kObjFlagFitY | kObjFlagFitZ, {4, 16, 1}},
      {kModelA, kObjFlagFitX | kObjFlagFitY, {4, 16, 1}},
  };
  std::vector<int32_t> records;
  for (const Case& c : cases) {
    records.push_back(Plain(setup.BoundPad({0, 0, 0}, {-2, 2, 0, 8, -3, 3}, flat), 0, c.model));
    setup.Set32(records.back(), kObjFlags, c.flags);
  }
  Run();
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(Position(records[i]), 0u);
    EXPECT_FLOAT_EQ(ReadF32(ReadU32(Record(records[i]) + kObjModelRecord) + 20), 4.0f);
    for (uint32_t row = 0; row < 3; ++row) {
      float length = 0;
      for (uint32_t k = 0; k < 3; ++k) length += ReadF32(Record(records[i]) + 24 + 16 * row + 4 * k) * ReadF32(Record(records[i]) + 24 + 16 * row + 4 * k);
      EXPECT_NEAR(length, cases[i].rows[row], 1e-4) << row;
    }
  }
}

TEST_F(ObjectSetupTest, ObjectsAreSeatedWithoutAClearanceTest) {
  // Every disc test finds a wall: the set-up asks for no clearance, so the
  // objects on a plain pad and on a bound pad are placed all the same.
  auto& discs = Double(slots::CollisionDiscTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& lookups = Double(slots::PlacementGroundLookup,
                         [](PPCContext& c, uint8_t* b) { slots::PlacementGroundLookup.CallOriginal(c, b); });
  const int32_t plain = Plain(setup.Pad({5, 0, 3}, flat));
  const int32_t bound = Plain(setup.BoundPad({6, 0, 2}, {-2, 2, 0, 8, -3, 3}, flat));
  LogCapture logs;
  Run();
  EXPECT_NE(Position(plain), 0u);
  EXPECT_NE(Position(bound), 0u);
  ASSERT_EQ(lookups.count(), 2u);
  for (const auto& call : lookups.calls) EXPECT_EQ(call.f[0], 0.0);
  EXPECT_EQ(discs.count(), 0u);
  EXPECT_FALSE(logs.Contains("obstructed"));
}

// A record the ground lookup finds no floor for, and one that gets no
// position, are named by their number counted from 1.
TEST_F(ObjectSetupTest, ARecordWithoutFloorOrPositionIsNamedByItsNumber) {
  // Each routine answers 0 to its second call (the second record) alone.
  int lookup = 0, created = 0;
  const auto refuse_second = [this](auto& slot, int& calls) {
    Double(slot, [&slot, &calls](PPCContext& c, uint8_t* b) {
      if (++calls == 2)
        c.r3.u64 = 0;
      else
        slot.CallOriginal(c, b);
    });
  };
  refuse_second(slots::PlacementGroundLookup, lookup);
  refuse_second(slots::CreateObjectInstanceFromAsset, created);
  const int32_t placed = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t floorless = Plain(setup.Pad({1, 0, 0}, flat));
  const int32_t unplaced = Plain(setup.Pad({2, 0, 0}, flat));
  LogCapture logs;
  Run();
  EXPECT_NE(Position(placed), 0u);
  EXPECT_EQ(Position(floorless), 0u);
  EXPECT_EQ(Position(unplaced), 0u);
  EXPECT_TRUE(logs.Contains("record 2 has no floor under it"));
  EXPECT_FALSE(logs.Contains("record 1 has no floor"));
  EXPECT_FALSE(logs.Contains("record 3 has no floor"));
  EXPECT_TRUE(logs.Contains("no position left for record 3"));
  EXPECT_FALSE(logs.Contains("no position left for record 2"));
}

// Records with exclusion bits 0x10, 0x40, 0x400000 and 0x20, and a guard
// excluded by every bit: which of the four are created.
TEST_F(ObjectSetupTest, OnePlayerOnDifficultyZeroSkipsBitFour) {
  world.players = 1, world.difficulty = 0;
  EXPECT_EQ(Excluded(), (std::vector<bool>{false, true, true, true}));
}

TEST_F(ObjectSetupTest, AnExcludedRotorObjectIsNotCreated) {
  world.players = 1, world.difficulty = 0;
  const int32_t excluded = setup.Object(40, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(excluded, 12, 0x10);
  const int32_t kept = setup.Object(40, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(kept, 12, 0x20);
  Run();
  EXPECT_EQ(Position(excluded), 0u);
  EXPECT_NE(Position(kept), 0u);
}

// The kinds set up in place (vehicle 39, rotor 40, facing object 45, bound
// pad object 47) leave an excluded record uncreated and create a kept one.
TEST_F(ObjectSetupTest, AnExcludedObjectOfAnInPlaceKindIsNotCreated) {
  world.players = 1, world.difficulty = 0;
  struct Case {
    uint8_t kind;
    int32_t excluded, kept;
  };
  std::vector<Case> cases;
  for (uint8_t kind : {39, 40, 45, 47}) {
    Case c{kind, setup.Object(kind, kModelA, setup.Pad({0, 0, 0}, flat)),
           setup.Object(kind, kModelA, setup.Pad({0, 0, 0}, flat))};
    setup.Set32(c.excluded, 12, 0x10);  // difficulty 0 skips bit 4
    setup.Set32(c.kept, 12, 0x20);
    cases.push_back(c);
  }
  Run();
  for (const Case& c : cases) {
    EXPECT_EQ(Position(c.excluded), 0u) << int{c.kind};
    EXPECT_NE(Position(c.kept), 0u) << int{c.kind};
  }
}

TEST_F(ObjectSetupTest, TwoPlayersOnDifficultyTwoSkipBitsSixAndTwentyTwo) {
  world.players = 2, world.difficulty = 2;
  EXPECT_EQ(Excluded(), (std::vector<bool>{true, false, false, true}));
}

// The player and difficulty bits stop at bit 31: one past it sets no bit
// (not bit 0, where a wrapped shift would land). Records with bits 4, 31, 30
// and 0.
struct MaskEdge {
  uint32_t players, difficulty;
  std::vector<bool> created;
  friend void PrintTo(const MaskEdge& e, std::ostream* os) {
    *os << e.players << " players, difficulty " << e.difficulty;
  }
};

class ExclusionMaskEdgeTest : public ObjectSetupTest, public testing::WithParamInterface<MaskEdge> {};

TEST_P(ExclusionMaskEdgeTest, BitsStopAtTheTopOfTheMask) {
  world.players = GetParam().players, world.difficulty = GetParam().difficulty;
  EXPECT_EQ(Excluded({0x10u, 0x80000000u, 0x40000000u, 0x1u}), GetParam().created);
}

INSTANTIATE_TEST_SUITE_P(ObjectSetupTest, ExclusionMaskEdgeTest,
                         testing::Values(MaskEdge{11, 0, {false, false, true, true}},  // players bit 31
                                         MaskEdge{12, 0, {false, true, true, true}},   // one past: none
                                         MaskEdge{1, 27, {true, false, true, true}},   // difficulty bit 31
                                         MaskEdge{1, 28, {true, true, true, true}}));  // one past: none

TEST_F(ObjectSetupTest, ADoorWhoseCentreIsOffTheFloorKeepsItsStartTriangle) {
  // The walk to the pad's centre fails on another room's triangle: the door
  // goes back to its ground point and must stand on the triangle it started on.
  const int32_t pad = setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1}, flat);
  const int32_t door = setup.Object(1, kModelA, pad - kBoundPadBase);  // a door names its bound pad by index
  Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32, stepped);
    c.r3.u64 = 0;
  });
  auto& created = Double(slots::CreateDoorInstance, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  LogCapture logs;
  Run();
  ASSERT_EQ(created.count(), 1u);
  EXPECT_EQ(uint32_t(created.last().r[3]), flat) << "the triangle handed to the door's position";
  EXPECT_TRUE(logs.Contains("pad is off the floor"));
  EXPECT_EQ(ReadU32(Record(door) + kObjPosition), 0u);
}

// A door whose object instance is refused gets no position: the set-up says
// so and goes on without it.
TEST_F(ObjectSetupTest, ADoorWhoseInstanceIsRefusedGetsNoPosition) {
  const int32_t pad = setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1}, flat);
  setup.Object(1, kModelA, pad - kBoundPadBase);
  auto& instances = Double(slots::CreateObjectInstance, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  LogCapture logs;
  Run();
  ASSERT_GE(instances.count(), 1u);
  EXPECT_TRUE(logs.Contains("no position left for door record 1"));
}

// A pad whose box centre lies off the floor: the door stands at the ground
// point across the floor (the pad's own x and z), at the box's height.
TEST_F(ObjectSetupTest, ADoorWhoseCentreIsOffTheFloorStandsAtItsGroundPoint) {
  const int32_t pad = setup.BoundPad({4, 0, 6}, {-1, 5, 0, 2, -3, 1}, flat);
  setup.Object(1, kModelA, pad - kBoundPadBase);
  Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32, stepped);
    c.r3.u64 = 0;
  });
  std::array<float, 3> centre{};
  Double(slots::CreateDoorInstance, [&centre](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < 3; ++k) centre[k] = LoadF32(b, c.r4.u32 + 4 * k);
    c.r3.u64 = 0;
  });
  Run();
  // The box's middle height, 1, and not the floor's 1.5.
  EXPECT_EQ(centre, (std::array<float, 3>{4, 1, 6}));
}

TEST_F(ObjectSetupTest, AKind47ObjectTakesTheRoomOfItsBoundPadsSegment) {
  // Centre (5, 1, 6) of the real pad centre; the segment runs 2 along the up axis each way.
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kSetupHalfLengthL, 2.0f);
  world.placement_room = 7;
  const int32_t pad = setup.BoundPad({4, 0, 6}, {-1, 3, 0, 2, -2, 2}, flat);
  const int32_t placed = setup.Object(47, kModelA, pad);
  setup.Set32(placed, kObjFlags, kObjFlagKind);
  const int32_t plain = setup.Object(47, kModelA, pad);
  setup.Set32(plain, 140, 0xFFFFFFFF);
  const int32_t unknown = setup.Object(47, kModelA, kBoundPadBase + 50);  // no such pad
  setup.Set32(unknown, kObjFlags, kObjFlagKind);
  setup.Set32(unknown, 140, 0xFFFFFFFF);
  LogCapture logs;
  Run();
  ASSERT_EQ(world.placements.size(), 1u) << "only the flagged record of a known pad asks";
  EXPECT_TRUE(logs.Contains("names bound pad 10050"));
  EXPECT_EQ(ReadU32(Record(unknown) + 140), 0xFFFFFFFFu);
  const std::array<float, 6> ends{5, -1, 6, 5, 3, 6};
  for (size_t k = 0; k < ends.size(); ++k) EXPECT_FLOAT_EQ(world.placements[0][k], ends[k]) << k;
  EXPECT_EQ(ReadU32(Record(placed) + 140), 7u) << "a room number, not a float";
  EXPECT_EQ(ReadU32(Record(plain) + 140), 0xFFFFFFFFu);
}

// Through the real portal search: a stage without portals leaves the
// object standing in none (-1), an integer the object step tests for sign.
TEST_F(ObjectSetupTest, AKind47ObjectInAStageWithoutPortalsStandsInNone) {
  rex::ClearDouble(slots::FindPortalCrossedBySegment);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kSetupHalfLengthL, 2.0f);
  const int32_t pad = setup.BoundPad({4, 0, 6}, {-1, 3, 0, 2, -2, 2}, flat);
  const int32_t placed = setup.Object(47, kModelA, pad);
  setup.Set32(placed, kObjFlags, kObjFlagKind);
  setup.Set32(placed, 140, 5);
  Run();
  EXPECT_EQ(ReadU32(Record(placed) + 140), 0xFFFFFFFFu);
}

TEST_F(ObjectSetupTest, TagsLinksCarriersAndObjectives) {
  const int32_t door = setup.Add(1);
  const int32_t box = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t carried = Plain(0);
  setup.Set32(carried, kObjFlags, kObjFlagObjectCarried);
  setup.Set16(carried, 6, static_cast<uint16_t>(box - carried));
  const int32_t tag = setup.Add(22);
  setup.Set16(tag, 4, 7);
  setup.Set16(tag, 6, static_cast<uint16_t>(box - tag));
  // A tag on an object the stage leaves out (difficulty 0 skips bit 4).
  const int32_t skipped = Plain(setup.Pad({4, 0, 0}, flat));
  setup.Set32(skipped, 12, 0x10);
  const int32_t skipped_tag = setup.Add(22);
  setup.Set16(skipped_tag, 4, 8);
  setup.Set16(skipped_tag, 6, static_cast<uint16_t>(skipped - skipped_tag));
  const int32_t link = setup.Add(19);
  setup.Set32(link, 4, static_cast<uint32_t>(box - link));
  setup.Set32(link, 8, static_cast<uint32_t>(door - link));  // the door was not created: no link
  // Objective 0: tag 7 must be destroyed (kind 25): not yet. Objective 1: no
  // conditions: complete. Objective 2: tag 7 must not be lost (kind 28) and a
  // flag never set (kind 27): failed... since the object is intact and not
  // carried, kind 28 gives 0 and kind 27 gives 1: not yet; then a missing tag.
  const auto objective = [&](uint32_t n, std::vector<std::pair<uint8_t, uint32_t>> conditions) {
    const int32_t s = setup.Add(23);
    setup.Set32(s, 4, n);
    for (auto [kind, value] : conditions) setup.Set32(setup.Add(kind), 4, value);
    setup.Add(24);
  };
  objective(0, {{25, 7}});
  objective(1, {});
  objective(2, {{28, 7}, {28, 9}});
  objective(12, {});  // no entry for it
  LogCapture logs;
  Run();
  EXPECT_EQ(ReadU32(Record(tag) + 12), Record(box));
  EXPECT_EQ(ReadU32(Record(box) + kObjState) & kObjStateTagged, kObjStateTagged);
  EXPECT_EQ(Call(slots::TaggedObject, {0x10007}).u32(), Record(box));
  EXPECT_EQ(Call(slots::TaggedObject, {9}).u32(), 0u);
  EXPECT_EQ(Call(slots::FindTagRecord, {8}).u32(), Record(skipped_tag));
  EXPECT_EQ(Call(slots::TaggedObject, {8}).u32(), 0u) << "its object was never created";
  EXPECT_EQ(ReadU32(Position(carried) + 32), Position(box));
  EXPECT_EQ(ReadU32(Record(carried) + kObjState) & kObjStateAttached, kObjStateAttached);
  EXPECT_EQ(ReadU32(kDoorLinkListA), 0u);
  EXPECT_TRUE(logs.Contains("door link record"));
  EXPECT_EQ(Call(slots::ObjectiveCount).s32(), 3);
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 0);
  EXPECT_EQ(Call(slots::ObjectiveStatus, {1}).s32(), 1);
  EXPECT_EQ(Call(slots::ObjectiveStatus, {2}).s32(), 2);
  EXPECT_EQ(Call(slots::AllObjectivesComplete).u32(), 0u);
  EXPECT_TRUE(logs.Contains("objective number 12"));
}

// Each door link kind names its objects by their distance from it: placed,
// with a door where the kind wants one (and a kind-43 object for 44), it is
// filled in, filed on its list and marks its objects; otherwise it is named
// and left off the list. A player entry takes its object and goes on the
// current player's list.
TEST_F(ObjectSetupTest, DoorLinksAndPlayerEntriesTakeTheObjectsTheyName) {
  const int32_t pad = setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1}, flat);
  const int32_t door = setup.Object(1, kModelA, pad - kBoundPadBase);
  const int32_t box = Plain(setup.Pad({2, 0, 0}, flat));
  const int32_t lever = setup.Object(43, kModelA, setup.Pad({4, 0, 0}, flat));
  setup.Set16(lever, 0, 256);
  const auto link = [&](uint8_t kind, std::vector<int32_t> named) {
    const int32_t l = setup.Add(kind);
    for (size_t k = 0; k < named.size(); ++k) setup.Set32(l, 4 + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(named[k] - l));
    return l;
  };
  const int32_t a = link(19, {box, door});
  const int32_t a_bad = link(19, {door, box});  // a box in the door's place
  const int32_t b = link(38, {door, box});
  const int32_t b_bad = link(38, {box, door});
  const int32_t c = link(44, {box, lever, door});
  const int32_t c_bad = link(44, {box, box, door});  // no kind-43 object second
  const int32_t c_bad_door = link(44, {box, lever, lever});
  const int32_t entry = setup.Add(37);
  setup.Set32(entry, 4, static_cast<uint32_t>(lever - entry));
  auto& pushed = Double(slots::PushPlayerEntry);
  LogCapture logs;
  Run();
  ASSERT_NE(Position(door), 0u);
  ASSERT_NE(Position(box), 0u);
  ASSERT_NE(Position(lever), 0u);
  EXPECT_EQ(ReadU32(kDoorLinkListA), Record(a));
  EXPECT_EQ(ReadU32(Record(a) + 4), Position(box));
  EXPECT_EQ(ReadU32(Record(a) + 8), Position(door));
  EXPECT_EQ(ReadU32(Record(a) + 12), 0u);
  EXPECT_EQ(ReadU32(kDoorLinkListB), Record(b));
  EXPECT_EQ(ReadU32(Record(b) + 4), Record(door));
  EXPECT_EQ(ReadU32(Record(b) + 8), Record(box));
  EXPECT_EQ(ReadU32(Record(b) + 12), 0u);
  EXPECT_EQ(ReadU32(kDoorLinkListC), Record(c));
  EXPECT_EQ(ReadU32(Record(c) + 4), Record(box));
  EXPECT_EQ(ReadU32(Record(c) + 8), Record(lever));
  EXPECT_EQ(ReadU32(Record(c) + 12), Record(door));
  EXPECT_EQ(ReadU32(Record(c) + 16), 0u);
  for (const int32_t bad : {a_bad, b_bad, c_bad, c_bad_door})
    EXPECT_EQ(ReadU32(Record(bad) + 4), static_cast<uint32_t>(bad == a_bad ? door - bad : box - bad)) << bad;
  EXPECT_EQ(ReadU32(Record(box) + kObjState) & kObjStateLinkedA, kObjStateLinkedA);
  EXPECT_EQ(ReadU32(Record(door) + kObjState) & kObjStateLinkedA, 0u);
  EXPECT_EQ(ReadU32(Record(door) + kObjState) & kObjStateLinkedB, kObjStateLinkedB);
  EXPECT_EQ(ReadU32(Record(box) + kObjState) & kObjStateLinkedB, 0u);
  EXPECT_EQ(ReadU32(Record(box) + 12) & kObjStateListed, kObjStateListed);
  EXPECT_EQ(ReadU32(Record(door) + 12) & kObjStateListed, kObjStateListed);
  EXPECT_EQ(ReadU32(Record(lever) + 12) & kObjStateListed, 0u);
  EXPECT_EQ(ReadU32(Record(entry) + 36), Record(lever));
  EXPECT_EQ(ReadU32(Record(lever) + kObjState) & kObjStateListed, kObjStateListed);
  ASSERT_EQ(pushed.count(), 1u);
  EXPECT_EQ(uint32_t(pushed.last().r[0]), Record(entry));
  EXPECT_TRUE(logs.Contains("door link record " + std::to_string(a_bad + 1) + " names a missing object or door"));
  EXPECT_TRUE(logs.Contains("door link record " + std::to_string(b_bad + 1) + " names"));
  EXPECT_TRUE(logs.Contains("door link record " + std::to_string(c_bad + 1) + " names"));
  EXPECT_TRUE(logs.Contains("door link record " + std::to_string(c_bad_door + 1) + " names"));
}

// Each condition kind inside an objective, over the answers it asks for:
// the flags test (26, 27), the player's list (29), the object's state (30),
// the done words of reach (32) and arrival (33) conditions, the player word
// (34); another kind counts as met.
TEST_F(ObjectSetupTest, EachConditionKindGivesItsObjectivesStatus) {
  uint32_t flags = 0, word = 0, listed = 0, intact = 1;
  std::vector<uint32_t> flag_masks, listed_positions;
  Double(slots::AiGlobalFlagsTest, [&](PPCContext& c, uint8_t*) { flag_masks.push_back(c.r3.u32), c.r3.u64 = flags; });
  Double(slots::GetCurrentPlayerWord4376, [&](PPCContext& c, uint8_t*) { c.r3.u64 = word; });
  Double(slots::PlayerListHasValue, [&](PPCContext& c, uint8_t*) { listed_positions.push_back(c.r3.u32), c.r3.u64 = listed; });
  Double(slots::ObjectStateTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = intact; });
  const int32_t box = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t tag = setup.Add(22);
  setup.Set16(tag, 4, 7);
  setup.Set16(tag, 6, static_cast<uint16_t>(box - tag));
  const int32_t goal = setup.Pad({3, 0, 3}, stepped), elsewhere = setup.Pad({4, 0, 4}, flat);  // rooms 4 and 3
  std::vector<int32_t> conditions;
  const auto objective = [&](uint32_t n, uint8_t kind, uint32_t value) {
    setup.Set32(setup.Add(23), 4, n);
    conditions.push_back(setup.Add(kind));
    if (kind != 34) setup.Set32(conditions.back(), 4, value);  // a one-word record
    setup.Add(24);
  };
  objective(0, 26, 5);
  objective(1, 27, 5);
  objective(2, 29, 7);
  objective(3, 29, 9);  // no such tag
  objective(4, 30, 7);
  objective(5, 32, static_cast<uint32_t>(goal));
  objective(6, 33, 12);
  objective(7, 34, 0);
  objective(8, 35, 0);
  objective(9, 32, static_cast<uint32_t>(elsewhere));
  LogCapture logs;
  Run();
  // The conditions that wait for an event are on their lists, the latest first.
  EXPECT_EQ(ReadU32(kUseConditionListWord), Record(conditions[4]));
  EXPECT_EQ(ReadU32(kReachConditionListWord), Record(conditions[9]));
  EXPECT_EQ(ReadU32(Record(conditions[9]) + 12), Record(conditions[5]));
  EXPECT_EQ(ReadU32(kArrivalConditionListWord), Record(conditions[6]));
  const auto statuses = [&] {
    std::vector<int32_t> s;
    for (int32_t n = 0; n < 10; ++n) s.push_back(Call(slots::ObjectiveStatus, {static_cast<uint32_t>(n)}).s32());
    return s;
  };
  EXPECT_EQ(statuses(), (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 0, 0, 1, 0})) << "nothing answered yet";
  EXPECT_EQ(flag_masks, (std::vector<uint32_t>{5, 5}));
  EXPECT_EQ(listed_positions, (std::vector<uint32_t>{Position(box)}));
  EXPECT_TRUE(logs.Contains("record kind 35 inside an objective"));
  intact = 0;
  EXPECT_EQ(statuses(), (std::vector<int32_t>{0, 1, 1, 1, 2, 0, 0, 0, 1, 0})) << "the used object is gone";
  Call(slots::CheckReachConditions, {3});
  EXPECT_EQ(ReadU32(Record(conditions[9]) + 8), 1u);
  EXPECT_EQ(ReadU32(Record(conditions[5]) + 8), 0u);
  Call(slots::CheckReachConditions, {4});
  WriteU32(Record(conditions[4]) + 8, 1);
  WriteU32(Record(conditions[6]) + 12, 1);
  flags = word = listed = 1;
  EXPECT_EQ(statuses(), (std::vector<int32_t>{1, 2, 0, 1, 1, 1, 1, 1, 1, 1})) << "every event seen";
}

// At unload every record of a removed kind goes, in list order; kinds 2,
// 9, 14 and 46 (among others) are passed over.
TEST_F(ObjectSetupTest, UnloadRemovesTheRecordsOfRemovedKindsInOrder) {
  const int32_t door = setup.Add(1);
  setup.Set16(door, 6, 77);  // no such pad: left out at set-up, still removed
  const int32_t first = Plain(setup.Pad({0, 0, 0}, flat));
  setup.Add(2);
  const int32_t item = setup.Object(8, kModelA, setup.Pad({1, 0, 0}, flat));
  const int32_t guard = setup.Add(9);
  setup.Set32(guard, 12, 0xFFFFFFFF);
  setup.Add(14);
  const int32_t carried = setup.Object(17, kModelA, setup.Pad({2, 0, 0}, flat));
  setup.Add(46);
  const int32_t last = setup.Object(47, kModelA, setup.Pad({3, 0, 0}, flat));
  Run();
  CallRecorder& removed = Double(slots::RemoveObjectPlain);
  Call(slots::RemoveSetupObjects);
  std::vector<uint32_t> records, releases;
  for (const RecordedCall& c : removed.calls) records.push_back(static_cast<uint32_t>(c.r[0]));
  for (const RecordedCall& c : removed.calls) releases.push_back(static_cast<uint32_t>(c.r[1]));
  EXPECT_EQ(records, (std::vector<uint32_t>{Record(door), Record(first), Record(item), Record(carried), Record(last)}));
  EXPECT_EQ(releases, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
}

TEST_F(ObjectSetupTest, DamagedRecordsAreSkippedWithALine) {
  const int32_t outside = Plain(setup.Pad({0, 0, 0}, flat), 0, 900);
  const int32_t no_pad = Plain(77);
  const int32_t item_set = setup.Object(20, kModelA, setup.Pad({0, 0, 0}, flat));
  const int32_t fine = Plain(setup.Pad({0, 0, 0}, flat));
  world.players = 2;
  WriteU32(kCurrentItemSlot, 0xFFFFFFFF);
  LogCapture logs;
  Run();
  EXPECT_EQ(Position(outside), 0u);
  EXPECT_EQ(Position(no_pad), 0u);
  EXPECT_EQ(Position(item_set), 0u);
  EXPECT_NE(Position(fine), 0u);
  EXPECT_TRUE(logs.Contains("model 900"));
  EXPECT_TRUE(logs.Contains("pad 77"));
  EXPECT_TRUE(logs.Contains("no current item slot"));
}

TEST_F(ObjectSetupTest, ListWalksStayInTheirSection) {
  const int32_t a = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t value = setup.Add(2);
  const int32_t facing = setup.Object(45, kModelA, 0);
  setup.Set32(value, 4, 4);
  // The end marker is cut off: the section ends after the records.
  std::vector<uint8_t> list = setup.List();
  list.resize(list.size() - 4);
  setup.SetSection(kSetupListSection, list);
  setup.Write(base(), kData);
  world.data = 0;  // no copy: the walks read the laid-out data
  Store32(base(), kSetupHeaderWord, kData);
  Store32(base(), kSetupListWord, ReadU32(kData + 12));
  EXPECT_EQ(Call(slots::CountSetupRecordsOfKind, {3}).u32(), 1u);
  EXPECT_EQ(Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(-1)}).u32(), 0u);
  EXPECT_EQ(Call(slots::SetupRecordByIndex, {3}).u32(), 0u);
  EXPECT_EQ(Call(slots::ObjectRecordByIndex, {static_cast<uint32_t>(value)}).u32(), 0u);
  EXPECT_EQ(Call(slots::ObjectRecordByIndex, {static_cast<uint32_t>(facing)}).u32(), Record(facing));
  EXPECT_EQ(Call(slots::FindSetupRecordIndex, {Record(facing)}).s32(), facing);
  Store32(base(), Record(a) + 16, 0x1234);
  EXPECT_EQ(Call(slots::FindSetupRecordIndexB, {0x1234}).s32(), a);
  EXPECT_EQ(Call(slots::SetupRecordSizeWords, {Record(value)}).u32(), 2u);
  // A record that runs past the section is not handed out.
  Store32(base(), kData + kSetupSizesOffset + 12, setup.Offset(facing) + 40);
  EXPECT_EQ(Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(facing)}).u32(), 0u);
}

// The spawner's search of the stage's own records: the first record of the
// kind not placed when nothing is asked of it, else the first eligible one
// not drawn and the first eligible one, both handed back through the words.
TEST_F(ObjectSetupTest, TheWalkForAnObjectHandsBackTheFirstQuietAndTheFirstEligibleRecord) {
  const int32_t drawn = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t shared = Plain(setup.Pad({1, 0, 0}, flat));
  const int32_t quiet = Plain(setup.Pad({2, 0, 0}, flat));
  const int32_t later = Plain(setup.Pad({3, 0, 0}, flat));
  const int32_t unplaced = Plain(77);
  Run();
  ASSERT_EQ(Position(unplaced), 0u);
  WriteU8(Position(drawn) + 1, ReadU8(Position(drawn) + 1) | kPositionFlagDrawn);
  WriteU8(Record(shared) + 2, ReadU8(Record(shared) + 2) | kObjByteMultiplayer);
  const uint32_t fits_only = ReadU32(Record(later) + kObjModelRecord);
  auto& fits = Double(slots::ModelRecordFits, [fits_only](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == fits_only; });
  constexpr uint32_t kOut = 0x3C800000, kUnset = 0xAAAAAAAA;
  struct Case {
    const char* what;
    uint32_t kind, new_test, fit_test, result, a, b;
  };
  const Case cases[] = {
      {"nothing asked: the unplaced record", 3, 0, 0, Record(unplaced), kUnset, kUnset},
      {"a position asked", 3, 1, 0, 0, Record(quiet), Record(drawn)},
      {"a fitting model asked", 3, 0, 1, 0, Record(later), Record(later)},
      {"no record of the kind", 5, 1, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    WriteU32(kOut, kUnset);
    WriteU32(kOut + 4, kUnset);
    EXPECT_EQ(Call(slots::WalkSetupRecordsForObject, {k.kind, kOut, kOut + 4, k.new_test, k.fit_test, 0x77}).u32(),
              k.result)
        << k.what;
    EXPECT_EQ(ReadU32(kOut), k.a) << k.what;
    EXPECT_EQ(ReadU32(kOut + 4), k.b) << k.what;
  }
  ASSERT_FALSE(fits.calls.empty());
  EXPECT_EQ(fits.last().r[1], 0x77u) << "the caller's argument reaches the fit test";
}

}  // namespace

namespace {

class ItemSetupTest : public ObjectSetupTest {
 protected:
  static constexpr uint32_t kSlotTable = 0x3C610000, kCharacter = 0x3C620000, kGunBlocks = 0x3C630000;
  void SetUp() override {
    ObjectSetupTest::SetUp();
    PutAsset(base(), 211, kAssets + 0x2000, {-1, 0, -1}, {1, 1, 1});
    PutAsset(base(), 40, kAssets + 0x3000, {-1, 0, -1}, {1, 1, 1});
    for (uint32_t s = 0; s < 8; ++s) {
      const uint32_t e = kSlotTable + 8 * s;
      WriteU8(e, static_cast<uint8_t>(10 + s));  // code
      WriteU8(e + 1, 2);                         // kind-20 pair number
      WriteU8(e + 2, static_cast<uint8_t>(s));   // its count
      WriteU8(e + 3, s == 5 ? 0 : 1);            // slot 5 leaves the item out
      WriteU16(e + 4, 40);
      WriteU16(e + 6, 512);
    }
    world.item_slots = kSlotTable;
    WriteU32(kCharacter + 24, PositionAddress(700));
    WriteU32(kCharacter + 28, kInstances + 0x70000);
    world.characters[4] = kCharacter;
    hands = &Double(slots::PutObjectInCharacterHand);
  }
  int32_t Item(uint8_t code, int32_t pad, uint32_t flags = 0) {
    const int32_t i = setup.Object(8, kModelA, pad);
    setup.Set8(i, 128, code);
    setup.Set32(i, kObjFlags, flags);
    return i;
  }
  CallRecorder* hands = nullptr;
};

TEST_F(ItemSetupTest, MultiPlayerItemsTakeTheModeSlots) {
  world.players = 2;
  const int32_t pad = setup.Pad({0, 0, 0}, flat);
  const int32_t slotted = Item(243, pad);
  const int32_t set = setup.Object(20, kModelA, pad);  // follows slot 3: pair 2 gets count 3
  const int32_t left_out = Item(245, pad);
  const int32_t plain = Item(5, pad);
  const int32_t type_two_only = Item(88, pad);
  Run();
  EXPECT_NE(Position(slotted), 0u);
  EXPECT_EQ(ReadU8(Record(slotted) + 128), 13);
  EXPECT_EQ(ReadU16(Record(slotted) + 4), 40);
  EXPECT_EQ(ReadU16(Record(slotted)), 512);
  EXPECT_EQ(ReadU16(Record(set) + 126 + 8), 3);
  EXPECT_NE(Position(set), 0u);
  EXPECT_EQ(ReadU32(Position(set) + 8), Record(set)) << "the set's object is made";
  EXPECT_EQ(Position(left_out), 0u);
  EXPECT_NE(Position(plain), 0u);
  EXPECT_EQ(Position(type_two_only), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kCurrentItemSlot)), -1);  // the last item had no slot code
  EXPECT_EQ(ReadU8(Position(plain)), kThingModelObject);
}

// A pair record makes the two items it names, by their distance from it,
// each other's partner; one that names a record not an item pairs nothing.
TEST_F(ItemSetupTest, APairRecordPartnersTheTwoItemsItNames) {
  const int32_t pad = setup.Pad({0, 0, 0}, flat);
  const int32_t a = Item(5, pad), b = Item(6, pad), plain = Plain(pad);
  const int32_t pair = setup.Add(14);
  setup.Set32(pair, 4, static_cast<uint32_t>(a - pair));
  setup.Set32(pair, 8, static_cast<uint32_t>(b - pair));
  const int32_t wrong = setup.Add(14);
  setup.Set32(wrong, 4, static_cast<uint32_t>(plain - wrong));
  setup.Set32(wrong, 8, static_cast<uint32_t>(b - wrong));
  LogCapture logs;
  Run();
  EXPECT_EQ(ReadU32(Record(a) + 132), Record(b));
  EXPECT_EQ(ReadU32(Record(b) + 132), Record(a)) << "the record naming a plain object pairs nothing";
  EXPECT_EQ(ReadU8(Record(a) + 129), 6);
  EXPECT_EQ(ReadU8(Record(b) + 129), 5);
  EXPECT_TRUE(logs.Contains("names a record that is not an item"));
}

TEST_F(ItemSetupTest, CarriedItemsGoToTheirCharacterAndMayTurnPlain) {
  world.plain_items = true;
  const int32_t carried = Item(23, 4, kObjFlagCharacterCarried);
  const int32_t kept = Item(24, 4, kObjFlagCharacterCarried);
  const int32_t orphan = Item(23, 9, kObjFlagCharacterCarried);
  for (int32_t i : {carried, kept}) setup.Set16(i, 0, 512);
  LogCapture logs;
  Run();
  EXPECT_EQ(ReadU8(Record(carried) + 128), 25);
  EXPECT_EQ(ReadU16(Record(carried) + 4), 211);
  EXPECT_EQ(ReadU16(Record(carried)), 256) << "the plain item is drawn at its own scale";
  EXPECT_EQ(ReadU8(Record(kept) + 128), 24);
  EXPECT_EQ(ReadU16(Record(kept)), 512);
  ASSERT_EQ(hands->count(), 2u);
  EXPECT_EQ(hands->calls[0].r[0], Record(carried));
  EXPECT_EQ(hands->calls[0].r[1], kCharacter);
  EXPECT_EQ(Position(orphan), 0u);
  EXPECT_TRUE(logs.Contains("character 10 of item record 3"));
}

TEST_F(ItemSetupTest, GunsAimAtTheirTargetPad) {
  WriteF32(kImageHalfPi, 1.5707964f);
  WriteF32(kGunAngleA, 2.0f);
  WriteF32(kGunRateB, 3.0f);
  WriteF32(kSetupDefaultC0, -7.0f);
  const int32_t target = setup.Pad({10, 10, 0}, flat);
  const int32_t aimed = setup.Object(13, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(aimed, 128, static_cast<uint32_t>(target));
  setup.Set32(aimed, 164, 5);
  setup.Set32(aimed, 168, 5);
  const int32_t idle = setup.Object(13, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(idle, 128, 0xFFFFFFFF);
  const int32_t uncreated = setup.Object(13, 900, setup.Pad({0, 0, 0}, flat));
  setup.Set32(uncreated, 128, static_cast<uint32_t>(target));
  LogCapture logs;
  Run();
  EXPECT_FLOAT_EQ(ReadF32(Record(aimed) + 164), 10.0f);
  EXPECT_FLOAT_EQ(ReadF32(Record(aimed) + 168), 15.0f);
  EXPECT_NEAR(ReadF32(Record(aimed) + 132), 1.5707964f, 1e-5);  // along +x
  EXPECT_NE(ReadF32(Record(aimed) + 152), -7.0f);               // pitched
  EXPECT_EQ(ReadU8(ReadU32(Record(aimed) + 204)), 0xFF);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(Record(aimed) + 184)), -1);
  EXPECT_FLOAT_EQ(ReadF32(Record(idle) + 132), -7.0f);
  EXPECT_FLOAT_EQ(ReadF32(Record(idle) + 152), -7.0f);
  EXPECT_FLOAT_EQ(ReadF32(Record(uncreated) + 132), -7.0f);
  EXPECT_TRUE(logs.Contains("gun record 3 cannot aim"));
}

TEST_F(ObjectSetupTest, StatusChangesGiveOneMessageEach) {
  std::vector<std::u16string> shown;
  const uint32_t texts = 0x3C640000;
  Double(slots::TextById, [](PPCContext& c, uint8_t* b) {
    const std::u16string t = c.r3.u32 == 45100 ? u"Objective " : c.r3.u32 == 45101 ? u": done"
                             : c.r3.u32 == 45102 ? u": open" : u": failed";
    const uint32_t at = texts + 0x100 * (c.r3.u32 - 45100);
    for (size_t i = 0; i <= t.size(); ++i) Store16(b, at + 2 * static_cast<uint32_t>(i), i < t.size() ? t[i] : 0);
    c.r3.u64 = at;
  });
  Double(slots::ShowOnScreenMessage, [&shown](PPCContext& c, uint8_t* b) {
    std::u16string t;
    for (uint32_t i = 0; Load16(b, c.r3.u32 + 2 * i) != 0; ++i) t += static_cast<char16_t>(Load16(b, c.r3.u32 + 2 * i));
    shown.push_back(t);
  });
  WriteString(kObjectiveFormatA, "%c");
  bool intact = true;
  Double(slots::ObjectStateTest, [&intact](PPCContext& c, uint8_t*) { c.r3.u64 = intact ? 1 : 0; });
  const int32_t box = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t tag = setup.Add(22);
  setup.Set16(tag, 4, 1);
  setup.Set16(tag, 6, static_cast<uint16_t>(box - tag));
  for (auto [n, kind] : {std::pair{0u, uint8_t(25)}, {1u, uint8_t(28)}}) {
    setup.Set32(setup.Add(23), 4, n);
    setup.Set32(setup.Add(kind), 4, 1);
    setup.Add(24);
  }
  Run();
  Call(slots::ObjectiveStatusText);
  Call(slots::ObjectiveStatusText);  // nothing changed since
  EXPECT_EQ(shown, (std::vector<std::u16string>{}));  // both start at 0 (not yet)
  intact = false;                                      // the box is destroyed
  Call(slots::ObjectiveStatusText);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Objective a: done", u"Objective b: failed"}));
  intact = true;  // whole again: back to status 0, which has its text too
  Call(slots::ObjectiveStatusText);
  EXPECT_NE(std::find(shown.begin() + 2, shown.end(), u"Objective a: open"), shown.end());
  intact = false;
  Call(slots::ObjectiveStatusText);
  const size_t before = shown.size();
  Call(slots::FreezeObjectiveMessages);
  intact = true;
  Call(slots::ObjectiveStatusText);
  EXPECT_EQ(shown.size(), before);
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, DoorsGetRoomsPortalsTravelAndTheirRing) {
  WriteF32(0x82000B90, 2.0f);  // side step
  const uint32_t left = PutFloorTriangle(base(), kFloors + 0x40, 7, 0.0f);
  const uint32_t right = PutFloorTriangle(base(), kFloors + 0x60, 8, 0.0f);
  world.walk_left = left, world.walk_right = right, world.walk_split = 0.0f;
  world.portal = 5;
  setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -0.5f, 0.5f}, left);
  const auto door = [&](uint16_t type, uint32_t flags, int32_t next) {
    const int32_t i = setup.Object(1, kModelA, 0);
    setup.Set32(i, kObjFlags, flags);
    setup.Set16(i, 154, type);
    setup.Set32(i, 128, static_cast<uint32_t>(next));
    setup.Set32(i, 132, 8);  // open amount 8 x 0.5
    setup.Set32(i, 184, 0x5A5A5A5A);  // speed, then both sound slots: cleared
    setup.Set32(i, 240, 0x5A5A5A5A);
    setup.Set32(i, 244, 0x5A5A5A5A);
    return i;
  };
  const int32_t a = door(4, 0x10000000, 1);
  const int32_t b = door(1, 0x80000000 | 0x10000000, -1);
  const int32_t plain = door(1, 0, 0);
  LogCapture logs;
  Run();
  for (int32_t i : {a, b, plain}) {
    ASSERT_NE(Position(i), 0u) << i;
    EXPECT_EQ(ReadU8(Position(i)), kThingDoor);
    EXPECT_NE(ReadU32(Record(i) + kObjOutline), 0u);
  }
  EXPECT_EQ(ReadU8(Position(a) + 48), 8);
  EXPECT_EQ(ReadU8(Position(a) + 49), 7);
  EXPECT_EQ(ReadU8(Position(a) + 50), kNoRoom);
  EXPECT_EQ(ReadU8(Position(plain) + 49), kNoRoom);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(Record(a) + 236)), 5);
  EXPECT_EQ(world.hidden, (std::vector<int32_t>{5}));  // b starts open: its portal stays
  EXPECT_TRUE(logs.Contains("door record 2 covers no portal, or starts open"));
  EXPECT_FLOAT_EQ(ReadF32(Record(b) + 180), 4.0f);
  EXPECT_FLOAT_EQ(ReadF32(Record(a) + 180), 0.0f);
  for (uint32_t offset : {184u, 240u, 244u}) EXPECT_EQ(ReadU32(Record(plain) + offset), 0u) << offset;
  EXPECT_EQ(ReadU32(Record(a) + 200), Record(b));
  EXPECT_EQ(ReadU32(Record(b) + 200), Record(a));
  EXPECT_FLOAT_EQ(ReadF32(Record(a) + 176), 1.0f);   // type 4: along look, 1 long
  EXPECT_FLOAT_EQ(ReadF32(Record(b) + 172), -2.0f);  // type 1: along up, scaled by 0 - 2
  EXPECT_EQ(RoomMembers(base(), 7).size(), 2u);      // a and b on both sides
  EXPECT_EQ(WorldWalk(base()).size(), 3u);
  // Every walk sets out from a triangle: the pad's floor, or one a walk reached.
  ASSERT_FALSE(world.walk_starts.empty());
  for (const uint32_t start : world.walk_starts) EXPECT_TRUE(start == left || start == right) << std::hex << start;
  // The first door's walk to its centre reaches the right-hand triangle: its side walks set out from there.
  ASSERT_GE(world.walk_starts.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(world.walk_starts.begin(), world.walk_starts.begin() + 3),
            (std::vector<uint32_t>{left, right, right}));
}

// The walk to the pad's centre fails: the walks to the door's two sides set
// out from the pad's own floor.
TEST_F(ObjectSetupTest, ADoorWhoseCentreIsOffTheFloorWalksToItsSidesFromThePadsFloor) {
  WriteF32(0x82000B90, 2.0f);  // side step
  world.walk_left = PutFloorTriangle(base(), kFloors + 0x40, 7, 0.0f);
  world.walk_right = PutFloorTriangle(base(), kFloors + 0x60, 8, 0.0f);
  world.walk_arrives = false;
  setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -0.5f, 0.5f}, flat);
  setup.Set32(setup.Object(1, kModelA, 0), kObjFlags, 0x40000000);
  Run();
  ASSERT_GE(world.walk_starts.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(world.walk_starts.begin(), world.walk_starts.begin() + 3),
            (std::vector<uint32_t>{flat, flat, flat}));
}

TEST_F(ObjectSetupTest, DoorOnAMissingPadOrModelIsLeftOut) {
  const int32_t no_pad = setup.Object(1, kModelA, 3);
  const int32_t no_model = setup.Object(1, 700, 0);
  setup.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1}, flat);
  LogCapture logs;
  Run();
  EXPECT_EQ(Position(no_pad), 0u);
  EXPECT_EQ(Position(no_model), 0u);
  EXPECT_TRUE(logs.Contains("door record 1 names model 5 or bound pad 3"));
}

}  // namespace

namespace {

class SpawnTest : public ObjectSetupTest {
 protected:
  void SetUp() override {
    ObjectSetupTest::SetUp();
    ApplyBuiltInBlock(base());  // the program's own spawn template words
    setup.Write(base(), kData);  // an empty stage list
    Call(slots::StageObjectSetup, {3});
    removed = &Double(slots::RemoveObject, [](PPCContext& c, uint8_t* b) {
      slots::ReleasePosition.Call(c, b, Load32(b, c.r3.u32 + kObjPosition));
      Store32(b, c.r3.u32 + kObjPosition, 0);
    });
    Double(slots::ModelRecordFits, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  }
  uint32_t Slot8(uint32_t i) const { return kSpawnSlots8 + 140 * i; }
  CallRecorder* removed = nullptr;
};

TEST_F(SpawnTest, FreeSlotsAreTakenInRingOrderAndTheIndexWraps) {
  WriteU32(kSpawnSlots8Next, 29);
  const uint32_t first = Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 27}).u32();
  EXPECT_EQ(first, Slot8(29));
  EXPECT_EQ(ReadU32(kSpawnSlots8Next), 0u);
  EXPECT_EQ(Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 27}).u32(), Slot8(0));
  EXPECT_EQ(ReadU8(first + 3), 8);
  EXPECT_EQ(ReadU8(first + 128), 27);
  EXPECT_EQ(ReadU16(first + 4), static_cast<uint16_t>(kModelA));
  EXPECT_EQ(ReadU8(first + 129), 0xFF);
  for (uint32_t k = 0; k < 16; ++k)
    EXPECT_EQ(ReadF32(first + kObjMatrix + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << k;  // the identity
  EXPECT_EQ(ReadU8(ReadU32(first + kObjPosition)), kThingModelObject);
  // The ring of ten for carried objects wraps at nine.
  const uint32_t character = 0x3C620000;
  WriteU16(character, 12);
  WriteU32(character + 24, PositionAddress(700));
  WriteU32(character + 28, kInstances + 0x70000);
  WriteU32(kSpawnSlots17Next, 9);
  const uint32_t p = Call(slots::SpawnObjectAi, {character, static_cast<uint32_t>(kModelB), 0x10}).u32();
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ReadU32(p + 8), kSpawnSlots17 + 128 * 9);
  EXPECT_EQ(ReadU32(kSpawnSlots17Next), 0u);
  EXPECT_EQ(ReadU16(kSpawnSlots17 + 128 * 9 + 6), 12);
  EXPECT_EQ(ReadU32(kSpawnSlots17 + 128 * 9 + 8), 0x4010u);
  EXPECT_EQ(ReadU32(p + 32), PositionAddress(700));
}

TEST_F(SpawnTest, AFullPoolRecyclesTheFirstUndrawnLooseItem) {
  for (uint32_t i = 0; i < 30; ++i) Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 5});
  ASSERT_EQ(ReadU32(kSpawnSlots8Next), 0u);
  while (Call(slots::TakeFreePosition).u32() != 0) {}
  WriteU32(kSpawnSlots8Next, 4);
  for (uint32_t i : {4u, 5u}) WriteU8(ReadU32(Slot8(i) + kObjPosition) + 1, kPositionFlagDrawn);
  WriteU32(Slot8(6) + kObjState, 0x80);  // moving: never recycled
  EXPECT_EQ(Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 9}).u32(), Slot8(7));
  EXPECT_EQ(removed->count(), 1u);
  EXPECT_EQ(ReadU32(kSpawnSlots8Next), 8u);
  EXPECT_NE(ReadU32(Slot8(7) + kObjPosition), 0u);
  EXPECT_EQ(ReadU8(Slot8(7) + 128), 9);
}

// With the model pool empty a slot is recycled only where its model record
// holds the new model's node states (the real fit check).
TEST_F(SpawnTest, AnEmptyModelPoolRecyclesOnlyASlotWhoseModelFits) {
  for (uint32_t i = 0; i < 30; ++i) Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 5});
  rex::ClearDouble(slots::ModelRecordFits);
  world.instances = world.instances_end;
  const uint32_t header = ReadU32(AssetEntry(base(), kModelA));
  View<ModelHeader>(base(), header).state_words = 3;
  for (uint32_t i = 0; i < 30; ++i) {
    auto& model = View<ModelRecord>(base(), View<ObjectRecord>(base(), Slot8(i)).model.get());
    model.states = 0x3C4F0000;
    model.capacity = i == 12 ? 3 : 2;
  }
  WriteU32(kSpawnSlots8Next, 4);
  Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 9});
  ASSERT_EQ(removed->count(), 1u);
  EXPECT_EQ(removed->last().r[0], Slot8(12));
}

TEST_F(SpawnTest, NoModelRecordGivesThePositionBack) {
  world.instances = world.instances_end;  // the model pool is empty
  const uint32_t free_before = ReadU32(kFreePositionsWord);
  EXPECT_EQ(Call(slots::SpawnObjectFromModel, {static_cast<uint32_t>(kModelA), 5}).u32(), 0u);
  EXPECT_EQ(ReadU32(kFreePositionsWord), free_before);
  EXPECT_EQ(Call(slots::SpawnObjectFromModel, {900, 5}).u32(), 0u);  // no such model
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, MountedObjectHangsOnItsCarriersNode) {
  // The carrier's model header gets a node table (+8); entry 3 is used for
  // selector 7.
  const uint32_t table = 0x3C650000;
  for (uint32_t k = 0; k < 4; ++k) WriteU32(table + 4 * k, 0x3C651000 + 0x10 * k);
  WriteU32(kAssets + 0x1000 + 8, table);
  for (uint32_t k = 0; k < 52; ++k) WriteU32(kBuiltinSequenceTable + 4 * k, 0x3C660000 + k);
  WriteF32(kHalfTurn, 3.1415927f);
  for (uint32_t k = 0; k < kAttachmentSlotCount; ++k) WriteU32(kAttachmentSlots + 72 * k, 1);  // all free
  for (uint32_t k = 0; k < 116; k += 4) WriteU32(kSequenceTemplate + k, 0x7E000000u + k);
  const int32_t carrier = Plain(setup.Pad({0, 0, 0}, flat), 0, kModelB);
  const int32_t mounted = setup.Object(10, kModelA, -5);
  setup.Set32(mounted, 244, static_cast<uint32_t>(carrier - mounted));
  setup.Set32(mounted, 248, 7);
  setup.Set32(mounted, 252, 9);
  setup.Set32(mounted, kObjFlags, 0x40000000);
  const int32_t orphan = setup.Object(10, kModelA, -5);
  setup.Set32(orphan, 244, 40);  // past the list
  const int32_t panels = setup.Object(11, kModelA, setup.Pad({0, 0, 0}, flat));
  for (uint32_t k = 0; k < 4; ++k) setup.Set8(panels, 592 + k, static_cast<uint8_t>(k + 1));
  const int32_t unmarked = setup.Object(10, kModelA, -5);  // a low flag bit only
  setup.Set32(unmarked, 244, static_cast<uint32_t>(carrier - unmarked));
  setup.Set32(unmarked, kObjFlags, 0x4);
  LogCapture logs;
  Run();
  ASSERT_NE(Position(unmarked), 0u);
  EXPECT_EQ(ReadU8(Position(unmarked) + 1) & kPositionFlagPassChoice, 0);
  const uint32_t m = Record(mounted);
  ASSERT_NE(Position(mounted), 0u);
  EXPECT_EQ(ReadU32(Position(mounted) + 32), Position(carrier));
  EXPECT_EQ(ReadU32(ReadU32(m + kObjModelRecord) + 24), ReadU32(Record(carrier) + kObjModelRecord));
  EXPECT_EQ(ReadU32(ReadU32(m + kObjModelRecord) + 28), 0x3C651030u);
  EXPECT_EQ(ReadU32(m + kObjState) & kObjectOnModelPart, kObjectOnModelPart);
  EXPECT_EQ(ReadU32(m + kObjLinked), kAttachmentSlots);
  EXPECT_EQ(ReadU32(m + 128), 0x3C660009u);
  EXPECT_EQ(ReadU32(m + 128 + 8), 0x7E000008u) << "the rest of the sequence block is the template's";
  EXPECT_EQ(ReadU32(m + 128 + 112), 0x7E000070u);
  EXPECT_EQ(ReadU8(Position(mounted) + 1) & kPositionFlagPassChoice, kPositionFlagPassChoice);
  const std::vector<uint32_t> listed = WorldWalk(base());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), Position(mounted)), 0);  // not listed
  EXPECT_EQ(Position(orphan), 0u);
  EXPECT_TRUE(logs.Contains("mounted record 3"));
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadU32(Record(panels) + 128 + 116 * k), 0x3C660001u + k);
  EXPECT_NE(Position(panels), 0u);
}

// The slot matrix of a mounted object is the mount turn, scaled by its own
// scale over its carrier's; a carrier of scale zero leaves it unscaled.
TEST_F(ObjectSetupTest, AMountedObjectIsScaledRelativeToItsCarrier) {
  for (uint32_t k = 0; k < kAttachmentSlotCount; ++k) WriteU32(kAttachmentSlots + 72 * k, 1);  // all free
  WriteF32(0x82004154, 1.5707964f);  // the mount turn: a quarter about x
  struct Case {
    const char* what;
    uint16_t carrier_scale;  // in 256ths
    float diagonal;
  };
  const Case cases[] = {{"a carrier twice as large halves it", 512, 0.5f}, {"a carrier of scale zero", 0, 1.0f}};
  for (const Case& k : cases) {
    setup = SetupBuilder();
    Call(slots::ResetActiveWorld);
    const int32_t carrier = Plain(setup.Pad({0, 0, 0}, flat), 0, kModelB);
    setup.Set16(carrier, 0, k.carrier_scale);
    const int32_t mounted = setup.Object(10, kModelA, -5);
    setup.Set16(mounted, 0, 256);
    setup.Set32(mounted, 244, static_cast<uint32_t>(carrier - mounted));
    Run();
    ASSERT_NE(Position(mounted), 0u) << k.what;
    const uint32_t slot = ReadU32(Record(mounted) + kObjLinked);
    ASSERT_NE(slot, 0u) << k.what;
    EXPECT_FLOAT_EQ(ReadF32(slot + 4), k.diagonal) << k.what;
    EXPECT_NEAR(ReadF32(slot + 4 + 20), 0.0f, 1e-6) << k.what;  // turned about x
    EXPECT_FLOAT_EQ(std::fabs(ReadF32(slot + 4 + 24)), k.diagonal) << k.what;
    EXPECT_FLOAT_EQ(ReadF32(slot + 4 + 60), 1.0f) << k.what;
  }
}

TEST_F(ObjectSetupTest, CarriedAndAimedObjects) {
  const uint32_t character = 0x3C620000;
  WriteU32(character + 24, PositionAddress(700));
  WriteU32(character + 28, kInstances + 0x70000);
  world.characters[3] = character;
  PutAsset(base(), 12, kAssets + 0x4000, {0, 0, 0}, {1, 1, 1}, 2.0f);
  WriteU32(kCarriedModelOverride, 12);
  const int32_t carried = setup.Object(17, kModelA, 3);
  setup.Set32(carried, kObjFlags, kObjFlagCharacterCarried);
  setup.Set32(carried, kObjStrength, 30);
  const int32_t aimed = setup.Object(6, kModelA, setup.Pad({0, 0, 0}, flat));
  setup.Set32(aimed, 128, 0xFFFFFFFF);
  setup.Set32(aimed, 204, 9);
  Run();
  ASSERT_NE(Position(carried), 0u);
  EXPECT_EQ(ReadU32(character + 472), Position(carried));
  EXPECT_EQ(ReadU32(Position(carried) + 32), PositionAddress(700));
  EXPECT_EQ(ReadU8(kAssetTable + 16 * 12 + 12), 1);  // the override's model is the one loaded
  EXPECT_FLOAT_EQ(ReadF32(Record(carried) + kObjStrength), 15.0f) << "a carried object's strength in damage units";
  EXPECT_EQ(ReadU8(kAssetTable + 16 * kModelA + 12), 1);  // the aimed object's
  EXPECT_NE(Position(aimed), 0u);
  EXPECT_EQ(ReadU32(Record(aimed) + 204), 9u);  // no target: the fields stay as they are
}

}  // namespace

namespace {

// An aimed object (kind 6) faces its target pad from its pivot, the first
// node of its model: the head matrix looks along the pivot-to-pad line at
// the model's scale, and the set-up integers become floats once.
TEST_F(ObjectSetupTest, AnAimedObjectFacesItsTargetFromItsPivot) {
  constexpr int16_t kAimed = 7;
  constexpr uint32_t kTable = 0x3C650000, kNode = 0x3C651000, kPivot = 0x3C652000;
  const uint32_t header = PutAsset(base(), kAimed, kAssets + 0x5000, {-1, 0, -1}, {1, 1, 1}, 2.0f);
  WriteU32(header + 8, kTable);
  WriteU32(kTable, kNode);
  WriteU32(kNode + 4, kPivot);
  WriteF32(kPivot, 1.0f), WriteF32(kPivot + 4, 3.0f), WriteF32(kPivot + 8, 2.0f);
  // Answers 10 s + c, so the stored yaw tells both arguments.
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 10 * c.f1.f64 + c.f2.f64; });
  WriteF32(kConst414C, 0.5f);
  const int32_t aimed = setup.Object(6, kAimed, setup.Pad({0, 0, 0}, flat));
  const int32_t converted = setup.Object(6, kAimed, setup.Pad({0, 0, 0}, flat));
  const int32_t pivotless = setup.Object(6, kModelA, setup.Pad({0, 0, 0}, flat));
  const int32_t target = setup.Pad({5, 7.5f, 8});
  for (int32_t i : {aimed, converted, pivotless}) {
    setup.Set16(i, 0, 256);
    setup.Set32(i, 128, static_cast<uint32_t>(target));
    for (uint32_t at = 132; at < 236; at += 4) setup.Set32(i, at, 0xCDCDCDCD);
    setup.Set32(i, 204, 40);  // sweep targets and top speed, set-up integers
    setup.Set32(i, 208, 0xFFFFFFEC);
    setup.Set32(i, 220, 6);
    setup.Set32(i, 228, 0);
    setup.Set32(i, 232, 300);  // range
  }
  setup.Set32(converted, 228, 1);
  setup.SetF32(converted, 204, 7.0f);
  setup.SetF32(converted, 232, 9.0f);
  LogCapture logs;
  Run();
  // The pivot (1, 3, 2) turns with the object's matrix (scale 2) onto
  // (2, 7.5, 4), level with the pad 3 along x and 4 along z from it.
  ASSERT_NE(Position(aimed), 0u);
  const uint32_t a = Record(aimed);
  const float head[16] = {1.6f, 0, -1.2f, 0, 0, 2, 0, 0, 1.2f, 0, 1.6f, 0, 0, 0, 0, 1};
  for (uint32_t k = 0; k < 16; ++k) EXPECT_NEAR(ReadF32(a + 132 + 4 * k), head[k], 1e-6) << "head element " << k;
  EXPECT_FLOAT_EQ(ReadF32(a + 196), -34.0f);  // the angle of the pad-to-pivot line (-3, -4)
  EXPECT_FLOAT_EQ(ReadF32(a + 200), 20.0f);      // the sweep starts at its first target
  EXPECT_FLOAT_EQ(ReadF32(a + 204), 20.0f);
  EXPECT_FLOAT_EQ(ReadF32(a + 208), -10.0f);
  EXPECT_EQ(ReadU32(a + 212), 0u);
  EXPECT_FLOAT_EQ(ReadF32(a + 216), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(a + 220), 3.0f);
  EXPECT_EQ(ReadU32(a + 224), 0u);
  EXPECT_EQ(ReadU32(a + 228), 1u);
  EXPECT_FLOAT_EQ(ReadF32(a + 232), 300.0f);
  // Already converted: the set-up words are kept, the sweep restarts.
  const uint32_t c = Record(converted);
  EXPECT_FLOAT_EQ(ReadF32(c + 200), 7.0f);
  EXPECT_FLOAT_EQ(ReadF32(c + 204), 7.0f);
  EXPECT_EQ(ReadU32(c + 208), 0xFFFFFFECu);
  EXPECT_EQ(ReadU32(c + 220), 6u);
  EXPECT_FLOAT_EQ(ReadF32(c + 232), 9.0f);
  EXPECT_EQ(ReadU32(c + 212), 0u);
  EXPECT_EQ(ReadU32(c + 224), 0u);
  // No node table: created, but nothing is aimed.
  const uint32_t p = Record(pivotless);
  EXPECT_NE(Position(pivotless), 0u);
  for (uint32_t at : {132u, 196u, 200u, 212u, 216u, 224u}) EXPECT_EQ(ReadU32(p + at), 0xCDCDCDCDu) << at;
  EXPECT_EQ(ReadU32(p + 228), 0u);
  EXPECT_TRUE(logs.Contains("aimed record 3 has no pad, place or pivot"));
}

TEST_F(ObjectSetupTest, OutlineOfAnUnturnedAndATurnedBox) {
  const int32_t i = Plain(setup.Pad({10, 0, 20}, flat), 0, kModelB);  // box x -1..1, y 0..4, z -2..2
  setup.Set32(i, kObjFlags, kObjFlagOutline);
  Run();
  const uint32_t o = Record(i), outline = ReadU32(o + kObjOutline);
  ASSERT_NE(outline, 0u);
  // Identity orientation at (10, 1.5, 20).
  for (uint32_t k = 0; k < 16; ++k) WriteF32(o + 24 + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  Call(slots::ObjectMatrixStep, {o});
  ASSERT_EQ(ReadU32(outline), 4u);
  const float expected[8] = {9, 18, 11, 18, 11, 22, 9, 22};
  for (uint32_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(ReadF32(outline + 4 + 4 * k), expected[k]) << k;
  EXPECT_FLOAT_EQ(ReadF32(outline + 72), 1.5f);
  EXPECT_FLOAT_EQ(ReadF32(outline + 68), 5.5f);
  // Tilted about x by 90 degrees: y and z swap; the box spans y 1.5 - 2 .. 1.5 + 2.
  for (uint32_t k = 0; k < 16; ++k) WriteF32(o + 24 + 4 * k, 0.0f);
  WriteF32(o + 24, 1.0f), WriteF32(o + 24 + 24, 1.0f), WriteF32(o + 24 + 36, -1.0f), WriteF32(o + 24 + 60, 1.0f);
  Call(slots::ObjectMatrixStep, {o});
  EXPECT_FLOAT_EQ(ReadF32(outline + 72), -0.5f);
  EXPECT_FLOAT_EQ(ReadF32(outline + 68), 3.5f);
  EXPECT_EQ(ReadU32(outline), 4u);
  // Without a box node the outline is kept.
  WriteU32(ReadU32(ReadU32(o + kObjModelRecord) + 8), 0);
  WriteU32(outline, 77);
  Call(slots::ObjectMatrixStep, {o});
  EXPECT_EQ(ReadU32(outline), 77u);
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, RunTimeWordsFromTheFileAreNotTrusted) {
  const int32_t carrier = Plain(setup.Pad({0, 0, 0}, flat), 0x10);  // excluded on difficulty 0
  setup.Set32(carrier, kObjPosition, 0x12345677);
  setup.Set32(carrier, kObjModelRecord, 0x0BADF00D);
  const int32_t carried = Plain(0);
  setup.Set32(carried, kObjFlags, kObjFlagObjectCarried);
  setup.Set16(carried, 6, static_cast<uint16_t>(carrier - carried));
  LogCapture logs;
  Run();
  EXPECT_EQ(Position(carrier), 0u);
  EXPECT_EQ(ReadU32(Record(carrier) + kObjModelRecord), 0u);
  ASSERT_NE(Position(carried), 0u);
  EXPECT_EQ(ReadU32(Position(carried) + 32), 0u);
  EXPECT_TRUE(logs.Contains("the carrier of record 2 is not there"));
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, AxisTurnUnitVectorsAndModelExtents) {
  const uint32_t m = 0x3C670000, v = 0x3C670100;
  WriteF32(0x82426054, 1.0f);  // angles in radians
  Call(slots::ObjectGeometryLeaf, {m}, {1.5707964, 0, 2, 0});
  const float expected[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  for (uint32_t k = 0; k < 12; ++k) EXPECT_NEAR(ReadF32(m + 4 * k), expected[k], 1e-6) << k;
  EXPECT_FLOAT_EQ(ReadF32(m + 60), 1.0f);
  Call(slots::ObjectGeometryLeaf, {m}, {1.0, 0, 0, 0});  // no axis: the identity
  EXPECT_FLOAT_EQ(ReadF32(m), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(m + 8), 0.0f);

  for (auto [in, out] : {std::pair{std::array<float, 3>{3, 0, 4}, std::array<float, 3>{0.6f, 0, 0.8f}},
                         {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{0, 0, 0}}}) {
    for (uint32_t k = 0; k < 3; ++k) WriteF32(v + 4 * k, in[k]);
    Call(slots::NormalizeVectorParts, {v, v + 4, v + 8});
    for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(ReadF32(v + 4 * k), out[k]);
  }
  // A zero direction faces somewhere finite.
  for (uint32_t k = 0; k < 3; ++k) WriteF32(v + 4 * k, 0.0f);
  Call(slots::OrientationFromVector, {v, m});
  for (uint32_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(ReadF32(m + 4 * k))) << k;

  // One box node (model B: x -1..1, y 0..4) under a part matrix moved by (5, 6, 7).
  const uint32_t part = 0x3C670200, instance = 0x3C670300, hi = v, lo = v + 4;
  for (uint32_t k = 0; k < 16; ++k) WriteF32(part + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  WriteF32(part + 48, 5), WriteF32(part + 52, 6), WriteF32(part + 56, 7);
  WriteU32(instance + 8, kAssets + 0x1000);
  WriteU8(kAssets + 0x1000 + 0x80 + 1, 10);  // the box node's kind byte
  Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = part; });
  WriteF32(hi, -100), WriteF32(lo, 100);
  Call(slots::ModelAxisExtent, {instance, hi, lo, 1});
  EXPECT_FLOAT_EQ(ReadF32(hi), 10.0f);
  EXPECT_FLOAT_EQ(ReadF32(lo), 6.0f);
  Call(slots::ModelAxisExtent, {instance, hi, lo, 0});
  EXPECT_FLOAT_EQ(ReadF32(hi), 6.0f);
  EXPECT_FLOAT_EQ(ReadF32(lo), 4.0f);
}

}  // namespace

namespace {

// At the stage's end an objective that counts as done until it fails is
// marked done, unless it failed (2).
TEST_F(ObjectSetupTest, TheDefaultStatusUpdateMarksTheFlaggedObjectivesDone) {
  const uint32_t flagged = 0x3C680000, plain = 0x3C680040;
  WriteU8(flagged + 14, 1);
  WriteU8(plain + 14, 0xFE);
  const uint32_t starts[10] = {flagged, 0, 0, flagged, flagged, plain, 0, 0, 0, flagged};
  const uint32_t before[10] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 10; ++i) {
    WriteU32(kObjectiveStarts + 4 * i, starts[i]);
    WriteU32(kObjectiveDefaultStatus + 4 * i, before[i]);
  }
  Call(slots::ObjectiveDefaultStatusUpdate);
  const uint32_t after[10] = {1, 0, 0, 1, 2, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ReadU32(kObjectiveDefaultStatus + 4 * i), after[i]) << i;
}

TEST_F(ObjectSetupTest, BriefingsAndDescriptions) {
  Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1000000u + c.r3.u32; });
  for (auto [section, id] : {std::pair{1u, 300u}, {1u, 301u}, {2u, 0u}}) {
    const int32_t b = setup.Add(35);
    setup.Set32(b, 4, section);
    setup.Set16(b, 8, static_cast<uint16_t>(id));
  }
  const int32_t start = setup.Add(23);
  setup.Set32(start, 4, 4);
  setup.Set16(start, 8, 700);
  setup.Set8(start, 15, 2);
  setup.Add(24);
  Run();
  EXPECT_EQ(Call(slots::BriefingText, {1}).u32(), 0x1000000u + 301);  // the later record wins
  EXPECT_EQ(Call(slots::BriefingText, {2}).u32(), 0x1000000u + 45099);  // id 0: the default
  EXPECT_EQ(Call(slots::BriefingText, {0}).u32(), 0x1000000u + 45097);
  EXPECT_EQ(Call(slots::ObjectiveDescription, {4}).u32(), 0x1000000u + 700);
  EXPECT_EQ(Call(slots::ObjectiveDescription, {3}).u32(), 0u);
  EXPECT_EQ(Call(slots::ObjectiveStartField, {4}).u32(), 2u);
  EXPECT_EQ(Call(slots::ObjectiveStartField, {12}).u32(), 0u);
  WriteU8(ReadU32(kObjectiveStarts + 16) + 15, 0xFF);  // the byte is signed
  EXPECT_EQ(Call(slots::ObjectiveStartField, {4}).s32(), -1);
}

}  // namespace

namespace {

TEST_F(ItemSetupTest, HeldInstanceAndTheRealHandOverAgree) {
  Double(slots::PutObjectInCharacterHand, [](PPCContext& c, uint8_t* b) { tb::PutObjectInCharacterHand(c, b); });
  const int32_t carried = Item(5, 4, kObjFlagCharacterCarried | 0x20000000);  // position only
  Run();
  ASSERT_NE(Position(carried), 0u);
  EXPECT_EQ(ReadU32(Position(carried) + 32), PositionAddress(700));
  EXPECT_EQ(ReadU8(Position(carried)), kThingModelObject);
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, StageValuesWidenLaterDoorsAndScalePoints) {
  WriteF32(0x82000B90, 2.0f);  // side step
  WriteF32(kSetupPositionUnit, 0.25f);
  world.walk_left = PutFloorTriangle(base(), kFloors + 0x40, 7, 0.0f);
  world.walk_right = PutFloorTriangle(base(), kFloors + 0x60, 8, 0.0f);
  world.portal = 2;
  setup.BoundPad({1, 0, 0}, {-1, 1, 0, 2, -0.5f, 0.5f}, world.walk_left);
  const int32_t value = setup.Add(2);
  setup.Set32(value, 4, 4);  // 4 x 0.5: doors after it are twice as wide
  const int32_t door = setup.Object(1, kModelA, 0);
  setup.Set32(door, kObjFlags, 0x10000000);
  const int32_t point = setup.Add(46);
  setup.Set32(point, 4, 8);
  setup.Set32(point, 16, 6);
  Run();
  ASSERT_NE(Position(door), 0u);
  const uint32_t pad = ReadU32(kSetupBoundPadsWord);
  EXPECT_FLOAT_EQ(ReadF32(kDoorPadScale), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(pad), 2.0f);  // moved off the portal plane x = 0 by (2 - 1) x 1
  EXPECT_FLOAT_EQ(ReadF32(pad + 44), -2.0f);
  EXPECT_FLOAT_EQ(ReadF32(pad + 48), 2.0f);
  EXPECT_EQ(ReadU32(pad + 40), world.walk_right);
  EXPECT_FLOAT_EQ(ReadF32(Record(point) + 4), 2.0f);   // 8 x the position unit
  EXPECT_FLOAT_EQ(ReadF32(Record(point) + 16), 3.0f);  // 6 x the set-up unit
}

}  // namespace

namespace {

TEST_F(ObjectSetupTest, AnObjectAboveTheFloorIsASupportOneOnTheFloorIsNot) {
  const uint32_t high = PutFloorTriangle(base(), kFloors + 0x80, 3, 10.0f);  // same room, higher
  const int32_t shelf = Plain(setup.Pad({0, 0, 0}, high));
  setup.Set32(shelf, kObjFlags, kObjFlagOutline);
  const int32_t on_shelf = Plain(setup.Pad({0, 0, 0}, flat));
  const int32_t low = Plain(setup.Pad({5, 0, 5}, flat));
  setup.Set32(low, kObjFlags, kObjFlagOutline);
  const int32_t beside = Plain(setup.Pad({5, 0, 5}, flat));
  Run();
  EXPECT_FLOAT_EQ(ReadF32(Record(on_shelf) + 92), 12.0f);  // on the shelf's top
  EXPECT_EQ(ReadU32(Record(on_shelf) + kObjState) & 0x8000, 0x8000u);
  EXPECT_FLOAT_EQ(ReadF32(Record(beside) + 92), 1.5f);  // the floor
  EXPECT_EQ(ReadU32(Record(beside) + kObjState) & 0x8000, 0u);
  // The shelf's outline follows its place.
  const uint32_t outline = ReadU32(Record(shelf) + kObjOutline);
  EXPECT_EQ(ReadU32(outline), 4u);
  EXPECT_FLOAT_EQ(ReadF32(outline + 72), 10.0f);
  EXPECT_FLOAT_EQ(ReadF32(outline + 68), 12.0f);
}

// The stage's data may put its conditions, pads and tiles at any address:
// the reach check reads them where they lie, odd addresses too, and marks
// only the conditions whose pad stands in the room reached.
TEST_F(ObjectSetupTest, ReachConditionsAtOddAddressesAreReadWhereTheyLie) {
  constexpr uint32_t kHeader = kFixture + 0x100, kPads = kFixture + 0x201, kTile = kFixture + 0x403;
  constexpr uint32_t kNear = kFixture + 0x501, kFar = kFixture + 0x611, kBare = kFixture + 0x723;
  WriteU32(kSetupHeaderWord, kHeader);
  WriteU32(kHeader + kSetupSizesOffset + 4 * kSetupPadSection, 3 * kPadSize);
  WriteU32(kSetupPadsWord, kPads);
  WriteU32(kPads + kPadSize * 1 + 40, kTile);  // pad 1 stands on the tile; pad 2 on none
  WriteU8(kTile + 3, 5);
  const auto condition = [&](uint32_t at, uint32_t pad, uint32_t next) {
    WriteU32(at + 4, pad);
    WriteU32(at + 8, 0);
    WriteU32(at + 12, next);
  };
  condition(kNear, 1, kFar);
  condition(kFar, 7, kBare);  // no such pad
  condition(kBare, 2, 0);
  WriteU32(kReachConditionListWord, kNear);
  Call(slots::CheckReachConditions, {4});
  EXPECT_EQ(ReadU32(kNear + 8), 0u) << "another room";
  Call(slots::CheckReachConditions, {5});
  EXPECT_EQ(ReadU32(kNear + 8), 1u);
  EXPECT_EQ(ReadU32(kFar + 8), 0u);
  EXPECT_EQ(ReadU32(kBare + 8), 0u);
}

}  // namespace

#include <cmath>
#include <set>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/placed_items.h"
#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

// Door rings with models whose bounds node is a unit box, moved by the real
// motion, geometry and matrix routines; the contact test and the ramp are
// doubles (the ramp moves 10 a tick toward its target).
class DoorMotionBench : public WorldBench {
 protected:
  static constexpr uint32_t kDoors = kFixture + 0x40000;
  static constexpr uint32_t kThings = kFixture + 0x41000;
  static constexpr uint32_t kModel = kFixture + 0x42000;
  static constexpr uint32_t kBlocks = kFixture + 0x43000;
  static constexpr uint32_t kOut = kFixture + 0x44000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kFullTurnRadians, 6.2831855f);
    WriteF32(kUnplacedBase + 0xD000, 0.01f);  // angle factor
    WriteF32(kUnplacedBase + 0xD004, 2.0f);   // z-row factor
    WriteF32(kUnplacedBase + 0xD008, 0.5f);   // margin
    WriteF32(kUnplacedBase + 0xD00C, 0.5f);   // collapse factor
    WriteF32(kUnplacedBase + 0xD010, 0.1f);   // collapse height
    WriteF32(kUnplacedBase + 0xD014, 3.0f);   // type-8 drop
    // model record -> header -> first node -> bounds node -> data
    WriteU32(kModel + 8, kModel + 0x40);
    WriteU32(kModel + 0x40, kModel + 0x80);
    WriteU32(kModel + 0x80 + 20, kModel + 0xC0);
    WriteU32(kModel + 0xC0 + 4, kModel + 0x100);
    const float box[7] = {0, -1, 1, 0, 2, -0.1f, 0.1f};
    for (uint32_t k = 0; k < 7; ++k) WriteF32(kModel + 0x100 + 4 * k, box[k]);
    Double(slots::SpeedApproachStep, [](PPCContext& c, uint8_t* b) {
      const float v = LoadF32(b, c.r3.u32), t = static_cast<float>(c.f1.f64);
      StoreF32(b, c.r3.u32, t > v ? v + 10.0f : v - 10.0f);
      StoreF32(b, c.r5.u32, 10.0f);
    });
    contact = &Double(slots::ActiveObjectContactStep,
                      [this](PPCContext& c, uint8_t*) { c.r3.u64 = blocked.count(c.r3.u32) ? 0 : 1; });
    released = &Double(slots::ObjectStateReleaseStep);
    closed = &Double(slots::DoorClosedSound);
    rooms = &Double(slots::SetPortalOpen);
    Double(slots::PositionLightColour, [](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 3; ++k) Store8(b, c.r4.u32 + k, 200);
    });
    WriteU32(0x82F1E718, 500);
  }
  static uint32_t Door(int i) { return kDoors + 0x200 * static_cast<uint32_t>(i); }
  static uint32_t Thing(int i) { return kThings + 0x80 * static_cast<uint32_t>(i); }
  static uint32_t Block(int i) { return kBlocks + 0x80 * static_cast<uint32_t>(i); }
  void Ring(int n, float open, uint8_t state, uint16_t type = 4) {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = Door(i);
      for (uint32_t k = 0; k < 252; k += 4) WriteU32(d + k, 0);
      for (uint32_t k = 0; k < 4; ++k) WriteF32(d + 24 + 20 * k, 1.0f);  // identity
      WriteF32(d + 88, 10.0f * static_cast<float>(i));
      WriteF32(d + 92, 1.0f);
      WriteU32(d + 16, Thing(i));
      WriteU32(d + 20, kModel);
      WriteU32(d + 104, Block(i));
      WriteF32(d + 132, 90.0f);
      WriteF32(d + 136, 1000.0f);
      WriteU16(d + 154, type);
      WriteF32(d + 176, 0.01f);  // slides along z by 0.9 when fully open
      WriteF32(d + 180, open);
      WriteU8(d + 188, state);
      WriteU32(d + 236, static_cast<uint32_t>(5 + i));
      WriteU32(d + 200, n > 1 ? Door((i + 1) % n) : 0);
    }
  }
  std::vector<float> Opens(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(ReadF32(Door(i) + 180));
    return v;
  }
  std::vector<int> States(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(ReadU8(Door(i) + 188));
    return v;
  }
  std::set<uint32_t> blocked;
  CallRecorder *contact = nullptr, *released = nullptr, *closed = nullptr, *rooms = nullptr;
};

TEST_F(DoorMotionBench, RingsOfOneToThreeOpenTogetherAndFinish) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    Ring(n, 75.0f, 1);
    const size_t r = released->count();
    Call(slots::DoorGroupStep, {Door(n - 1)});
    EXPECT_EQ(Opens(n), std::vector<float>(static_cast<size_t>(n), 85.0f));
    EXPECT_EQ(States(n), std::vector<int>(static_cast<size_t>(n), 1));
    for (int i = 0; i < n; ++i) EXPECT_EQ(ReadU32(Door(i) + 248), 500u);
    Call(slots::DoorGroupStep, {Door(0)});  // reaches 90 exactly (clamped) and finishes
    EXPECT_EQ(Opens(n), std::vector<float>(static_cast<size_t>(n), 90.0f));
    EXPECT_EQ(States(n), std::vector<int>(static_cast<size_t>(n), 0));
    EXPECT_EQ(released->count() - r, static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(ReadU32(Door(i) + 232), 500u);
      EXPECT_EQ(ReadF32(Door(i) + 184), 0.0f);
      EXPECT_EQ(ReadU8(Door(i) + 124), 100);  // place colour halved
    }
  }
}

TEST_F(DoorMotionBench, ACharacterInTheDoorwayHoldsTheWholeRing) {
  Ring(3, 40.0f, 2);
  WriteF32(Door(0) + 184, -7.0f);
  blocked.insert(Thing(1));
  Call(slots::DoorGroupStep, {Door(0)});
  EXPECT_EQ(Opens(3), (std::vector<float>{40.0f, 40.0f, 40.0f}));
  EXPECT_EQ(States(3), (std::vector<int>{2, 2, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadF32(Door(i) + 184), 0.0f);
  EXPECT_EQ(contact->count(), 2u);  // stops at the first blocked door
  // The footprints are those of the restored amounts.
  std::vector<uint32_t> kept;
  for (uint32_t k = 0; k < 80; k += 4) kept.push_back(ReadU32(Block(2) + k));
  EXPECT_FLOAT_EQ(ReadF32(Block(2) + 8), 0.4f - 0.1f);
  Call(slots::ObjectFrameGeometry, {Door(2)});
  for (uint32_t k = 0; k < 80; k += 4) EXPECT_EQ(ReadU32(Block(2) + k), kept[k / 4]);
  EXPECT_EQ(ReadU8(Door(0) + 124), 0);  // no colour refresh on a held move
  blocked.clear();
  Call(slots::DoorGroupStep, {Door(0)});  // free next tick
  EXPECT_EQ(Opens(3), (std::vector<float>{30.0f, 30.0f, 30.0f}));
}

TEST_F(DoorMotionBench, ClosingFinishesHidesTheRoomAndKeepsColourWhenAsked) {
  Ring(2, 5.0f, 2);
  WriteU32(Door(1) + 236, static_cast<uint32_t>(-1));
  WriteU32(Door(1) + 8, 0x400u);
  WriteU32(Door(0) + 232, 77);
  Call(slots::DoorGroupStep, {Door(0)});
  EXPECT_EQ(Opens(2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(States(2), (std::vector<int>{0, 0}));
  EXPECT_EQ(closed->count(), 2u);
  ASSERT_EQ(rooms->count(), 1u);
  EXPECT_EQ(rooms->last().r[0], 5u);
  EXPECT_EQ(rooms->last().r[1], 0u);
  EXPECT_EQ(ReadU32(Door(0) + 232), 0u);
  EXPECT_EQ(ReadU8(Door(0) + 124), 100);
  EXPECT_EQ(ReadU8(Door(1) + 124), 0);
  // Nothing moving: no geometry, only the stamp.
  WriteU32(0x82F1E718, 501);
  Call(slots::DoorGroupStep, {Door(0)});
  EXPECT_EQ(contact->count(), 2u);
  EXPECT_EQ(ReadU32(Door(1) + 248), 501u);
}

TEST_F(DoorMotionBench, MatricesBySlideSwingAndFixedTypes) {
  Ring(1, 50.0f, 0, 4);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut + 48), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 52), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 56), 0.5f);

  WriteU16(Door(0) + 154, 6);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut + 56), 0.0f);
  WriteU16(Door(0) + 152, 0x0008);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut + 40), 2.0f);

  // Swing about y: with no pad the door turns about its own place, so a
  // quarter turn (157.08 x 0.01) takes the x axis onto -z or +z.
  WriteU16(Door(0) + 152, 0);
  WriteU16(Door(0) + 154, 5);
  WriteU16(Door(0) + 6, 0xFFFF);
  WriteF32(Door(0) + 180, 157.07964f);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_NEAR(ReadF32(kOut + 0), 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(ReadF32(kOut + 8)), 1.0f, 1e-5f);
  const float quarter = ReadF32(kOut + 8);
  WriteU32(Door(0) + 8, 0x20000000u);  // far hinge: the other way
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_NEAR(ReadF32(kOut + 8), -quarter, 1e-5f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 52), 1.0f);
}

// A swinging door with its bound pad turns about the pad's hinge line:
// the pad at the origin, up y and facing z put the hinge at (w, 0.5, 0),
// w the near side (-2) or, for a far hinge, the far side (3). A quarter
// turn takes the door's place (0, 1, 0) round it.
TEST_F(DoorMotionBench, ASwingingDoorTurnsAboutItsPadsHinge) {
  constexpr uint32_t kHeader = kFixture + 0x45000, kPad = kFixture + 0x45100;
  WriteU32(kSetupHeaderWord, kHeader);
  WriteU32(kHeader + kSetupSizesOffset + 4 * kSetupBoundPadSection, 2 * kBoundPadSize);
  WriteU32(kSetupBoundPadsWord, kPad - kBoundPadSize);  // the door's pad is the second
  const float pad[17] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -2, 3, 0.5f, 4, -1, 1};
  for (uint32_t k = 0; k < 17; ++k) WriteF32(kPad + 4 * k, pad[k]);
  Ring(1, 157.07964f, 0, 5);
  WriteU16(Door(0) + 6, 0xFFFF);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  const float quarter = ReadF32(kOut + 8);  // the turn's sign, as the swing without a pad gives it
  ASSERT_NEAR(std::fabs(quarter), 1.0f, 1e-5f);
  struct Case {
    const char* what;
    uint32_t flags;
    float x, z;
  };
  const Case cases[] = {{"near hinge", 0, -2, 2 * quarter}, {"far hinge", 0x20000000u, 3, 3 * quarter}};
  for (const Case& k : cases) {
    WriteU16(Door(0) + 6, 1);
    WriteU32(Door(0) + 8, k.flags);
    Call(slots::ObjectMatrixBuild, {Door(0), kOut});
    EXPECT_NEAR(ReadF32(kOut + 48), k.x, 1e-5f) << k.what;
    EXPECT_NEAR(ReadF32(kOut + 52), 1.0f, 1e-5f) << k.what;
    EXPECT_NEAR(ReadF32(kOut + 56), k.z, 1e-5f) << k.what;
  }
  // Type 9 swings about z, always on the far side: the hinge (3, 0.5, 0),
  // the place a quarter turn round it in the x-y plane.
  WriteU32(Door(0) + 8, 0);
  WriteU16(Door(0) + 154, 9);
  Call(slots::ObjectMatrixBuild, {Door(0), kOut});
  EXPECT_NEAR(std::fabs(ReadF32(kOut + 48) - 3.0f), 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(ReadF32(kOut + 52) - 0.5f), 3.0f, 1e-5f);
  EXPECT_NEAR(ReadF32(kOut + 56), 0.0f, 1e-5f);
}

TEST_F(DoorMotionBench, FootprintHeightsAndThePassAmount) {
  Ring(1, 0.0f, 0, 5);
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_EQ(ReadU32(Block(0)), 4u);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 72), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 3.0f);
  WriteU16(Door(0) + 152, 0x0001);
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 72), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 3.5f);

  WriteU16(Door(0) + 152, 0);
  WriteU16(Door(0) + 154, 8);
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 72), -2.0f);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 1.5f);

  WriteU16(Door(0) + 154, 7);  // collapses past half open
  WriteF32(Door(0) + 180, 46.0f);
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 1.1f);

  WriteU16(Door(0) + 154, 4);  // the shrinking slide: y maximum follows the opening
  WriteU16(Door(0) + 152, 0x0004);
  WriteF32(Door(0) + 180, 0.5f);
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_FLOAT_EQ(ReadF32(Door(0) + 220), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 2.0f);

  WriteF32(Door(0) + 136, 0.5f);  // at the pass amount: no shape, heights kept
  Call(slots::ObjectFrameGeometry, {Door(0)});
  EXPECT_EQ(ReadU32(Block(0)), 0u);
  EXPECT_FLOAT_EQ(ReadF32(Block(0) + 68), 2.0f);
}

}  // namespace

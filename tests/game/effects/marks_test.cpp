// Impact marks: placed in the surface's plane, ringed and faded, drawn by
// kind and pass, cleared by owner and part; ground marks: ringed in their
// room's frame and drawn in the rooms seen.
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/explosions.h"
#include "effects/ground_marks.h"
#include "effects/impact_marks.h"
#include "game/effects/effects_bench.h"
#include "players/modifier_records.h"
#include "render_models/render_models.h"
#include "stage_objects/object_hit_tests.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr uint32_t kNormal = 0x7FE04000;
constexpr uint32_t kOwner = 0x7FE05000;  // a thing's position record
constexpr uint32_t kOwnerRecord = 0x7FE05100;
constexpr uint32_t kModel = 0x7FE05200;
constexpr uint32_t kModelData = 0x7FE05300;

class MarksTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    SetupPools();
    modifier_ = &DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
    prints_ = &Double(slots::CrtDebugPrint);
    for (uint32_t kind = 0; kind < kImpactKindCount; ++kind) {
      const uint32_t e = kImpactKindTable + kImpactKindSize * kind;
      WriteF32(e, 1.0f);
      WriteF32(e + 4, 2.0f);
      WriteU8(e + 8, static_cast<uint8_t>(kind % 4));  // schemes 0..2 and one unknown
      WriteU8(e + 9, kind == 2 ? 2 : 0);
    }
    WritePoint(kNormal, 0.0f, 0.0f, -5.0f);  // a wall facing -z
  }
  void Spawn(int16_t kind, int16_t room = 3, uint32_t owner = 0, int8_t part = -1, uint8_t key = 0) {
    ASSERT_FALSE(Call(slots::SpawnImpactEffect,
                      {kPoint, kNormal, static_cast<uint32_t>(kind), static_cast<uint32_t>(room), owner,
                       static_cast<uint32_t>(static_cast<int32_t>(part)), key})
                     .stopped);
  }
  ImpactQuad& Quad(uint32_t ring, uint32_t i) {
    return View<ImpactQuad>(base(), ReadU32(kImpactQuadLists + 4 * ring) + sizeof(ImpactQuad) * i);
  }
  // The ground marks' draw with its callees doubled: the triangles drawn.
  CallRecorder& DoubleTheRoomMarksDraw() {
    CallRecorder& drawn = Double(slots::DrawIndexedTriangles);
    Double(slots::Matrix4PreScale);
    Double(slots::Matrix4PreTranslate);
    DoubleReturning(slots::CurrentPlayerWord4484, 0x7FE03000);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x7FE03100);
    DoubleReturning(slots::PickAlternateOrDefault, 0xBEEF);
    return drawn;
  }
  CallRecorder* modifier_ = nullptr;
  CallRecorder* prints_ = nullptr;
};

TEST_F(MarksTest, WorldMarkLiesInTheSurfaceInItsRoomsFrame) {
  Spawn(1);
  const auto& q = Quad(0, 0);
  EXPECT_EQ(q.room.get(), 3);
  EXPECT_EQ(q.kind.get(), 1);
  EXPECT_EQ(q.owner.get(), 0u);
  EXPECT_EQ(q.part, -1);
  // Centre 2 x (10, 20, 30) - (300, 0, 0); A = (-1, 0, 0) across the wall,
  // B = (0, -1, 0); half sizes 2 x 1 and 2 x 2.
  EXPECT_FLOAT_EQ(q.corners[0].x, -280.0f + 2.0f);
  EXPECT_FLOAT_EQ(q.corners[0].y, 40.0f + 4.0f);
  EXPECT_FLOAT_EQ(q.corners[2].x, -280.0f - 2.0f);
  EXPECT_FLOAT_EQ(q.corners[2].y, 40.0f - 4.0f);
  EXPECT_FLOAT_EQ(q.corners[1].z, 60.0f);
  EXPECT_EQ(q.corners[2].u.get(), 1.0f);
  EXPECT_EQ(q.corners[3].v.get(), 0.0f);
  EXPECT_EQ(q.corners[0].alpha, 255);
  // Scheme 1: light greys.
  EXPECT_EQ(q.corners[0].red, 255 - (0x40000000u % 40));
  EXPECT_EQ(ReadU32(kImpactQuadNext), 1u);

  // A normal of no length leaves nothing.
  WritePoint(kNormal, 0.0f, 0.0f, 0.0f);
  Spawn(1);
  EXPECT_EQ(ReadU32(kImpactQuadNext), 1u);
}

TEST_F(MarksTest, ModelMarkKeepsItsSizeUnderThePartsScale) {
  Double(slots::UpdateModelMatrices);
  WriteU32(kOwner + 8, kOwnerRecord);
  WriteU32(kOwnerRecord + 20, kModel);
  WriteU32(kModel + 8, kModelData);
  WriteU32(kModelData + 0x38, 0);  // no part remap
  // Part 2's matrix scales by 2 and turns a quarter about y: the tangents'
  // lengths are measured after the turn, and only the scale shows.
  const uint32_t m = kImpactPartMatrices + 64 * 2;
  for (uint32_t k = 0; k < 16; ++k) WriteF32(m + 4 * k, 0.0f);
  WriteF32(m + 8, -2.0f);
  WriteF32(m + 16 + 4, 2.0f);
  WriteF32(m + 32, 2.0f);
  WriteF32(m + 60, 1.0f);
  Spawn(0, 3, kOwner, 2);
  const auto& q = Quad(0, 0);
  EXPECT_EQ(q.owner.get(), kOwner);
  EXPECT_EQ(q.part, 2);
  // Centre: the hit point as given; A = (-1, 0, 0), B = (0, -1, 0), half
  // sizes 1 / 2 and 2 / 2.
  EXPECT_FLOAT_EQ(q.corners[0].x, 10.5f);
  EXPECT_FLOAT_EQ(q.corners[0].y, 21.0f);
  EXPECT_FLOAT_EQ(q.corners[2].x, 9.5f);
  EXPECT_FLOAT_EQ(q.corners[2].y, 19.0f);
  EXPECT_FLOAT_EQ(q.corners[1].z, 30.0f);
  EXPECT_EQ(ReadU8(kOwnerRecord + 2) & 0x02, 0x02);
}

TEST_F(MarksTest, ColourSchemesAndTheGreyModifier) {
  words_ = {1, 0, 1};  // scheme 2: red on, green off, blue on
  Spawn(2);
  EXPECT_EQ(Quad(0, 0).corners[0].red, 255);
  EXPECT_EQ(Quad(0, 0).corners[0].green, 0);
  EXPECT_EQ(Quad(0, 0).corners[0].blue, 255);
  Spawn(3);  // unknown scheme: black and a diagnostic line
  EXPECT_EQ(Quad(0, 1).corners[1].red, 0);
  EXPECT_EQ(prints_->count(), 4u);
  EXPECT_EQ(prints_->last().r[0], kImpactColourText);
  modifier_ = &DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 1);
  Spawn(5);
  EXPECT_EQ(Quad(0, 2).kind.get(), kGreyMarkKind);
  EXPECT_EQ(modifier_->last().r[0], 15u);
}

TEST_F(MarksTest, RingWrapsAndTheOldestTenFade) {
  for (int i = 0; i < 100; ++i) Spawn(0);
  EXPECT_EQ(ReadU32(kImpactQuadNext), 0u);
  EXPECT_EQ(Quad(0, 0).room.get(), -1);  // the first mark freed
  const uint8_t want[10] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(Quad(0, k).corners[3].alpha, want[k]) << k;
  EXPECT_EQ(Quad(0, 99).corners[0].alpha, 255);
  Spawn(0);
  EXPECT_EQ(Quad(0, 0).room.get(), 3);

  // From 95 the fade wraps over the end of the ring.
  WriteU32(kImpactQuadNext, 95);
  Spawn(0);
  EXPECT_EQ(Quad(0, 96).corners[0].alpha, 0);
  EXPECT_EQ(Quad(0, 99).corners[0].alpha, 76);
  EXPECT_EQ(Quad(0, 5).corners[0].alpha, 229);
  EXPECT_EQ(Quad(0, 95).corners[0].alpha, 255);
}

TEST_F(MarksTest, AnyNonZeroGraphicsModeUsesTheSecondRing) {
  for (uint8_t mode : {1, 2, 255}) {
    WriteU8(kGraphicsMode, mode);
    WriteU32(kImpactQuadNext + 4, 0);
    Spawn(0, 7);
    EXPECT_EQ(Quad(1, 0).room.get(), 7) << int(mode);
    EXPECT_EQ(ReadU32(kImpactQuadNext + 4), 1u) << int(mode);
  }
  EXPECT_EQ(ReadU32(kImpactQuadNext), 0u);
}

TEST_F(MarksTest, ClearFreesOnlyTheOwnersPart) {
  for (uint32_t i = 0; i < 4; ++i) {
    auto& q = Quad(0, i);
    q.room = 1;
    q.owner = i < 3 ? kOwner : 0;
    q.key = i == 1 ? 2 : 1;
  }
  Quad(1, 0).room = 1;
  Quad(1, 0).owner = kOwner;
  Quad(1, 0).key = 1;
  Call(slots::ClearImpactMarks, {kOwner, 1});
  EXPECT_EQ(Quad(0, 0).room.get(), -1);
  EXPECT_EQ(Quad(0, 1).room.get(), 1);  // another part
  EXPECT_EQ(Quad(0, 2).room.get(), -1);
  EXPECT_EQ(Quad(0, 3).room.get(), 1);  // another owner
  EXPECT_EQ(Quad(1, 0).room.get(), 1);  // the other ring
}

TEST_F(MarksTest, WorldMarksDrawnByKindAndPass) {
  CallRecorder& begin = Double(slots::ImmediateBatchBeginTextured);
  CallRecorder& vertex = Double(slots::ImmediateBatchVertexTransformed);
  CallRecorder& finish = Double(slots::ImmediateBatchFinish);
  CallRecorder& states = Double(slots::ApplyModelRenderStatesA);
  Double(slots::ApplyModelRenderStatesB);
  Double(slots::Matrix4PreScale);
  CallRecorder& moved = Double(slots::Matrix4PreTranslate);
  DoubleReturning(slots::CurrentPlayerWord4484, 0x7FE03000);
  DoubleReturning(slots::CurrentPlayerWord4496, 0x7FE03100);
  DoubleReturning(slots::PickAlternateOrDefault, 0xBEEF);
  Spawn(0, 3);
  Spawn(1, 4);
  Spawn(0, 5);
  Spawn(2, 6);  // drawn in pass 1 only
  Call(slots::DrawListEffectB);  // pass 1 for the world
  ASSERT_EQ(begin.count(), 1u);
  EXPECT_EQ(begin.last().r[3], 2u);
  EXPECT_EQ(vertex.count(), 6u);
  EXPECT_FLOAT_EQ(static_cast<float>(moved.last().f[0]), 600.0f);  // room 6's origin
  EXPECT_EQ(states.last().r[0], 1u);

  begin.calls.clear();
  vertex.calls.clear();
  Call(slots::DrawImpactMarks, {0, 0});
  ASSERT_EQ(begin.count(), 2u);          // kinds 0 and 1
  EXPECT_EQ(begin.calls[0].r[3], 4u);    // two marks of kind 0
  EXPECT_EQ(finish.count(), 3u);
  // Within a kind the newest first: quad 2, then quad 0.
  const uint32_t ring = ReadU32(kImpactQuadLists);
  EXPECT_EQ(vertex.calls[0].r[1], ring + 124 * 2 + 4);
  EXPECT_EQ(vertex.calls[6].r[1], ring + 4);
}

// A thing's marks draw on its part's drawing matrix, through the model's
// part list of the graphics mode where it has one; a damaged object draws
// only the marks below its height word, any other thing below the image's
// limit.
TEST_F(MarksTest, AThingsMarksDrawOnTheirPartsMatrixBelowItsLimit) {
  Double(slots::UpdateModelMatrices);
  Double(slots::ApplyModelRenderStatesA);
  Double(slots::ApplyModelRenderStatesB);
  Double(slots::ImmediateBatchBeginTextured);
  Double(slots::ImmediateBatchFinish);
  DoubleReturning(slots::PickAlternateOrDefault, 0xBEEF);
  uint32_t damaged = 0;
  Double(slots::ObjectDamageRatio, [&](PPCContext& c, uint8_t*) { c.r3.u64 = damaged; });
  std::vector<double> limits;
  Double(slots::ImpactMarkDrawTest, [&](PPCContext& c, uint8_t*) {
    limits.push_back(c.f1.f64);
    c.r3.u64 = 1;
  });
  std::vector<float> matrices;  // the first float of each vertex's matrix
  Double(slots::ImmediateBatchVertexTransformed, [&](PPCContext& c, uint8_t* b) {
    matrices.push_back(rex::LoadF32(b, c.r3.u32));
  });
  constexpr uint32_t kRemap = 0x7FE06000;
  WriteU32(kRemap + 4 * 2, 5);
  for (uint32_t part : {2u, 5u}) WriteF32(kImpactDrawMatrices + 64 * part, 100.0f * static_cast<float>(part));
  WriteU32(kOwner + 8, kOwnerRecord);
  WriteU32(kOwnerRecord + 20, kModel);
  WriteU32(kModel + 8, kModelData);
  WriteF32(kOwner + 72, 25.0f);
  const struct {
    const char* name;
    uint8_t mode, type;
    uint32_t damaged;
    float matrix;
    double limit;
  } cases[] = {
      {"mode 0 through the list", 0, kThingObject, 0, 500, 1.0e6},
      {"mode 1 without a list", 1, kThingObject, 0, 200, 1.0e6},
      {"a damaged object", 0, kThingObject, 1, 500, 25.0},
      {"a damaged character", 0, kThingCharacter, 1, 500, 1.0e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU8(kGraphicsMode, c.mode);
    WriteU32(kModelData + 52, 0);
    WriteU32(kModelData + 56, 0);
    Spawn(0, 3, kOwner, 2);
    WriteU32(kModelData + 56, kRemap);  // mode 0's list
    WriteU8(kOwner, c.type);
    damaged = c.damaged;
    limits.clear();
    matrices.clear();
    Call(slots::DrawImpactMarks, {kOwner, 0});
    ASSERT_FALSE(limits.empty());
    for (double l : limits) EXPECT_FLOAT_EQ(static_cast<float>(l), static_cast<float>(c.limit));
    ASSERT_EQ(matrices.size(), 6u);
    for (float m : matrices) EXPECT_EQ(m, c.matrix);
    Call(slots::ClearImpactMarks, {kOwner, 0});
  }
}

TEST_F(MarksTest, ThingWithoutMarksLosesItsPassBit) {
  Double(slots::ApplyModelRenderStatesA);
  Double(slots::ApplyModelRenderStatesB);
  CallRecorder& begin = Double(slots::ImmediateBatchBeginTextured);
  Double(slots::UpdateModelMatrices);
  WriteU32(kOwner + 8, kOwnerRecord);
  WriteU32(kOwnerRecord + 20, kModel);
  WriteU32(kModel + 8, kModelData);
  WriteU32(kModelData + 0x38, 0);
  WriteU8(kOwnerRecord + 2, 0x03);
  Call(slots::DrawImpactMarks, {kOwner, 1});
  EXPECT_EQ(begin.count(), 0u);
  EXPECT_EQ(ReadU8(kOwnerRecord + 2), 0x01);
}

TEST_F(MarksTest, GroundMarksRingInTheRoomsFrameAndDrawInSeenRooms) {
  Call(slots::SpawnGroundMark, {kPoint, 0, 2}, {500.0});
  const auto& m = View<GroundMark>(base(), ReadU32(kGroundMarks));
  EXPECT_EQ(m.room.get(), 2);
  // The caller's point now holds room-frame coordinates.
  EXPECT_FLOAT_EQ(ReadF32(kPoint), 20.0f - 200.0f);
  EXPECT_FLOAT_EQ(m.centre[1], 40.0f);
  // A size over the largest is cut to it: R = 2 x 100 x (0.75 + 0.25 x 0.1).
  EXPECT_FLOAT_EQ(m.half_size, 2.0f * 100.0f * (0.75f + 0.025f));
  EXPECT_EQ(m.corners[0].alpha, m.corners[3].alpha);
  EXPECT_FLOAT_EQ(m.corners[0].y, 40.0f);  // lifted by half a unit, then whole units
  for (int i = 1; i < 21; ++i) Call(slots::SpawnGroundMark, {kPoint, 0, static_cast<uint32_t>(i % 5)}, {1.0});
  EXPECT_EQ(ReadU32(kGroundMarkNext), 1u);
  EXPECT_EQ(m.room.get(), 0);  // the 21st overwrote record 0

  CallRecorder& drawn = DoubleTheRoomMarksDraw();
  Room(base(), 3).visible = 1;
  Call(slots::DrawRoomMarks);
  // Rooms 3 seen: the marks of i = 3, 8, 13, 18.
  ASSERT_EQ(drawn.count(), 4u);
  EXPECT_EQ(drawn.last().r[3], ReadU32(kGroundMarks) + 132 * 18 + 20);
  EXPECT_EQ(drawn.last().r[5], 1u);
  EXPECT_EQ(drawn.last().r[6], 2u);
}

// Before the ring is made nothing is drawn, whatever guest address 0 holds.
TEST_F(MarksTest, NoRingOfGroundMarksDrawsNothing) {
  WriteU32(kGroundMarks, 0);
  rex::FillBytes(base(), 0, 0, sizeof(GroundMark) * 2);
  WriteU16(0, 3);  // at address 0, what reads as a mark of a seen room
  Room(base(), 3).visible = 1;
  CallRecorder& drawn = DoubleTheRoomMarksDraw();
  Call(slots::DrawRoomMarks);
  EXPECT_EQ(drawn.count(), 0u);
}

// The ground mark's draws in turn: its turn, its alpha, its size, then a
// grey per corner, each below 50.
TEST_F(MarksTest, AGroundMarksCornersFollowItsTurnAndTakeGreysBelowFifty) {
  words_ = {0, 79, 0, 49, 50, 51, 100};  // no turn; half size 2 x 10 x 0.75
  Call(slots::SpawnGroundMark, {kPoint, 0, 2}, {10.0});
  const auto& m = View<GroundMark>(base(), ReadU32(kGroundMarks));
  EXPECT_FLOAT_EQ(m.half_size, 15.0f);
  const float x = m.centre[0], z = m.centre[2];
  const float want[4][2] = {{x + 15, z}, {x, z - 15}, {x - 15, z}, {x, z + 15}};
  const uint8_t greys[4] = {49, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.corners[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(m.corners[i].z, want[i][1]) << i;
    EXPECT_EQ(m.corners[i].red, greys[i]) << i;
    EXPECT_EQ(m.corners[i].blue, greys[i]) << i;
    EXPECT_EQ(m.corners[i].alpha, 255 - 79) << i;
  }
}

TEST_F(MarksTest, AGroundMarkIsCentredOnThePointInItsRoomsFrameOnEveryAxis) {
  WritePoint(kRoomTableAt + kRoomEntrySize * 2 + 12, 200.0f, 30.0f, -50.0f);
  WritePoint(kPoint, 10.0f, 20.0f, 5.0f);
  words_ = {0, 79, 0, 49, 50, 51, 100};  // no turn; half size 2 x 10 x 0.75
  Call(slots::SpawnGroundMark, {kPoint, 0, 2}, {10.0});
  // (point x 2) less the room's origin: the caller's point is changed too.
  const float centre[3] = {-180.0f, 10.0f, 60.0f};
  const auto& m = View<GroundMark>(base(), ReadU32(kGroundMarks));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(ReadF32(kPoint + 4 * i), centre[i]) << i;
    EXPECT_FLOAT_EQ(m.centre[i], centre[i]) << i;
  }
  const float corners[4][3] = {{-165.0f, 10.0f, 60.0f}, {-180.0f, 10.0f, 45.0f}, {-195.0f, 10.0f, 60.0f},
                               {-180.0f, 10.0f, 75.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.corners[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(m.corners[i].y, corners[i][1]) << i;
    EXPECT_FLOAT_EQ(m.corners[i].z, corners[i][2]) << i;
  }
}

TEST_F(MarksTest, AGroundMarkNextWordPastTheRingWritesTheFirstRecord) {
  Call(slots::SpawnGroundMark, {kPoint, 0, 2}, {1.0});
  const uint32_t marks = ReadU32(kGroundMarks), past = marks + 132 * 20;
  for (uint32_t i = 0; i < 132; i += 4) WriteU32(past + i, 0x77777777);
  WriteU32(kGroundMarkNext, 20);
  Call(slots::SpawnGroundMark, {kPoint, 0, 4}, {1.0});
  for (uint32_t i = 0; i < 132; i += 4) EXPECT_EQ(ReadU32(past + i), 0x77777777u) << i;
  EXPECT_EQ(View<GroundMark>(base(), marks).room.get(), 4);
}

}  // namespace

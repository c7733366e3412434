/*
 * Checks where a character can be aimed at, how the last hit wall is passed on to the ray test,
 * and whether a room's objects leave a shape clear. The aim tests place two model parts and read
 * back the point between them, while the wall and room tests feed the routines through doubles
 * that write their outputs into guest memory as the real callees would. Expected call counts also
 * show where a routine stops early.
 */
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "stage_objects/stage_objects.h"
#include "game/characters/character_bench.h"
#include "characters/aim_and_rooms.h"
#include "characters/shot_lines.h"

namespace {

using namespace tb;
using namespace tb::test;

using Vec = std::vector<float>;
constexpr uint32_t kMatrices = 0x3000A000;
constexpr uint32_t kPairA = 0x3000B000, kPairB = 0x3000B010;

class AimPointTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    WriteF32(kAimHeightFactor, 0.25f);
    WriteU32(kModel + 12, kMatrices);
    WriteU8(kPos + 1, 0x02);
    // Four different values, one for each output pointer, show which address was passed in which
    // place.
    step_ = &Double(slots::TwoPassObjectStep, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 1), StoreF32(b, c.r5.u32, 2), StoreF32(b, c.r6.u32, 3), StoreF32(b, c.r7.u32, 4);
    });
  }
  // Sets the translations of the model's first two matrices, which are 64 bytes each with the
  // translation at +48, hence 48 and 112.
  void Parts(Vec t0, Vec t1) {
    for (unsigned k = 0; k < 3; ++k) WriteF32(kMatrices + 48 + 4 * k, t0[k]), WriteF32(kMatrices + 112 + 4 * k, t1[k]);
  }
  CallRecorder* step_ = nullptr;
};

TEST_F(AimPointTest, PointBetweenTheFirstTwoPartsInFrontOfTheViewer) {
  // The point lies a quarter of the way from the second part to the first, by the height factor: x
  // is 4 + 0.25 x (8 - 4) = 5, and z is -12 + 0.25 x (-20 + 12) = -14.
  Parts({8, 4, -20}, {4, 0, -12});
  for (uint32_t a : {kOut, kOut + 4, kOut + 8}) WriteF32(a, 99);
  WriteU32(kChr + 20, ~0x0800u);  // every flag but the never-a-target one
  EXPECT_EQ(Call(slots::CharacterAimPoint, {kPos, kOut, kPairA, kPairB}).u32(), 1u);
  EXPECT_EQ(ReadVec(kOut), (Vec{5, 1, -14}));
  ASSERT_EQ(step_->count(), 1u);
  const RecordedCall& c = step_->last();
  EXPECT_EQ((std::vector<uint64_t>{c.r[0], c.r[1], c.r[2], c.r[3], c.r[4]}),
            (std::vector<uint64_t>{kModel, kPairA + 4, kPairA, kPairB + 4, kPairB}));
  // Within each pair the second float is the earlier output, so the double's 1, 2, 3, 4 read back
  // as 2, 1, 4, 3.
  EXPECT_EQ((Vec{ReadF32(kPairA), ReadF32(kPairA + 4), ReadF32(kPairB), ReadF32(kPairB + 4)}), (Vec{2, 1, 4, 3}));
}

TEST_F(AimPointTest, NoAimPoint) {
  struct Case {
    const char* what;
    uint8_t pos_flags;
    int8_t action;
    uint32_t flags20;
    float z;          // both parts at this z
    float written_z;  // 99: point untouched
  };
  // A flag or action that rules out aiming leaves the point untouched. The depth test comes later:
  // z is already stored when it fails, with x and y still 99, so a result of 0 does not mean the
  // point is unchanged. Only a negative z counts as in front, and 0 fails.
  const Case cases[] = {
      {"no aim-point flag", 0xFD, 1, 0, -5, 99},  {"action 4", 0x02, 4, 0, -5, 99},
      {"action 5", 0x02, 5, 0, -5, 99},           {"never a target", 0x02, 1, 0x0800, -5, 99},
      {"behind the viewer", 0x02, 1, 0, 3, 3},    {"level with the viewer", 0x02, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WriteU8(kPos + 1, c.pos_flags);
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU32(kChr + 20, c.flags20);
    Parts({1, 1, c.z}, {1, 1, c.z});
    for (uint32_t a : {kOut, kOut + 4, kOut + 8, kPairA}) WriteF32(a, 99);
    EXPECT_EQ(Call(slots::CharacterAimPoint, {kPos, kOut, kPairA, kPairB}).u32(), 0u) << c.what;
    EXPECT_EQ(ReadVec(kOut), (Vec{99, 99, c.written_z})) << c.what;
    EXPECT_EQ(ReadF32(kPairA), 99.0f) << c.what;
  }
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(CharacterBench, WallCrossingHandsTheLastHitEdgeToTheRayTest) {
  Double(slots::GetCollisionResult, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r3.u32, 1), StoreF32(b, c.r4.u32, 2);
    c.r3.u64 = 1;
  });
  float a_x = 0, b_x = 0;
  // The two edge points arrive by address, so their values are captured while the call runs.
  auto& cross = Double(slots::IntersectLineWithRayXZ, [&](PPCContext& c, uint8_t* b) {
    a_x = LoadF32(b, c.r3.u32), b_x = LoadF32(b, c.r4.u32);
  });
  Call(slots::LastHitWallCrossing, {kPoint, kDir, kOut});
  ASSERT_EQ(cross.count(), 1u);
  EXPECT_EQ((std::vector<uint64_t>{cross.last().r[2], cross.last().r[3], cross.last().r[4]}),
            (std::vector<uint64_t>{kPoint, kDir, kOut}));
  EXPECT_EQ((Vec{a_x, b_x}), (Vec{1, 2}));
}

TEST_F(CharacterBench, RoomObjectsClearOnlyObjectsWithOutlinesCount) {
  constexpr uint32_t kList = 0x3000C000, kShape = 0x3000D000, kData = 0x3000E000;
  WriteU8(kTriangle + 3, 9);
  WriteU32(kRoomQueryListWord, kList);
  // The room list holds 16-bit indices into a pool of 80-byte positions.
  const auto position = [](uint16_t i) { return kPositionPool + 80u * i; };
  struct Thing {
    uint16_t index;
    uint8_t type;
    int32_t count;
    uint32_t overlaps;
  };
  struct Case {
    const char* what;
    std::vector<Thing> things;
    uint32_t result;
    size_t scans;
  };
  // Only type 1 entries with a nonzero outline count are scanned. In the last case object 4 is
  // clear and object 7 overlaps, which settles the result, so object 8 is not scanned and the
  // count stays at 2.
  const Case cases[] = {
      {"empty room", {}, 1, 0},
      {"object without outline", {{4, 1, 0, 1}}, 1, 0},
      {"character and body overlap but do not count", {{4, 3, 2, 1}, {5, 6, 2, 1}}, 1, 0},
      {"object clear, then one overlapping", {{4, 1, 2, 0}, {7, 1, 3, 1}, {8, 1, 3, 1}}, 0, 2},
  };
  for (const Case& c : cases) {
    uint32_t rooms_seen[2] = {};
    Double(slots::RoomVisibilityQuery, [&](PPCContext& x, uint8_t* b) {
      rooms_seen[0] = Load32(b, x.r3.u32), rooms_seen[1] = Load32(b, x.r3.u32 + 4);
      for (size_t i = 0; i < c.things.size(); ++i) Store16(b, kList + 2 * i, c.things[i].index);
      // The list needs this end mark after its last index, also when the room is empty.
      Store16(b, kList + 2 * c.things.size(), 0x8000);
    });
    for (const Thing& t : c.things) WriteU8(position(t.index), t.type);
    Double(slots::PositionCollisionDataFull, [&](PPCContext& x, uint8_t* b) {
      for (const Thing& t : c.things) {
        if (position(t.index) == x.r3.u32) Store32(b, x.r4.u32, kData + t.index), Store32(b, x.r5.u32, t.count);
      }
    });
    auto& scan = Double(slots::PositionRangeScan, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, kShape);
      for (const Thing& t : c.things) {
        // The data address made from the index tells the scan double which object it was given, so
        // the count is checked against that same object.
        if (kData + t.index == x.r4.u32) {
          EXPECT_EQ(x.r5.s32, t.count);
          x.r3.u64 = t.overlaps;
        }
      }
    });
    EXPECT_EQ(Call(slots::RoomObjectsClear, {kShape, kTriangle}).u32(), c.result) << c.what;
    EXPECT_EQ(scan.count(), c.scans) << c.what;
    // The query takes a room list too: the triangle's room byte 9, then 0xFFFFFFFF to end it.
    EXPECT_EQ((std::vector<uint32_t>{rooms_seen[0], rooms_seen[1]}), (std::vector<uint32_t>{9, 0xFFFFFFFF}));
  }
}

}  // namespace

// Ground placement, move resolution and the collision outline.
#include <deque>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/ground_placement.h"
#include "game_menus/game_menus.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// Runs the placement code in guest memory with the collision, floor and model lookups replaced by
// doubles. A test queues the answers that matter to it, calls Resolve or Place, then reads back
// the guest fields and what the doubles recorded.
class GroundBench : public GuestBench {
 protected:
  static constexpr uint32_t kChr = 0x31000000;
  static constexpr uint32_t kPos = 0x31001000;
  static constexpr uint32_t kModel = 0x31002000;
  static constexpr uint32_t kHeader = 0x31003000;
  static constexpr uint32_t kState = 0x31004000;
  // The three points lie 16 bytes apart, enough for the three floats that SetPoint writes.
  static constexpr uint32_t kCur = 0x31005000;
  static constexpr uint32_t kNew = 0x31005010;
  static constexpr uint32_t kOut = 0x31005020;
  static constexpr uint32_t kTri = 0x31006000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000B84, 0.5f);   // margin
    WriteF32(0x82003CFC, 10.0f);  // height accumulator scale
    WriteF32(0x82003B1C, 0.1f);
    WriteF32(0x820036F0, 0.5f);  // decay
    WriteF32(0x820036DC, -0.1f);
    WriteF32(0x8200368C, 0.1f);
    WriteU32(0x82F1E710, 1);
    WriteF32(0x82F1E714, 1.0f);
    WriteF32(0x82F1E720, 1.0f);
    WriteU32(kGameTime, 321);
    WriteU32(kModel + 4, kChr);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader, 0x31007000);
    WriteF32(kModel + 164, 1.0f);
    // Character and position point at each other, at +24 and +8, and the model points at the
    // character, so a call may be given whichever of them it takes and still reach the rest.
    WriteU32(kChr + 24, kPos);
    WriteU32(kPos + 8, kChr);
    WriteU32(kPos + 24, kTri);
    WriteF32(kChr + 36, 1.0f);  // radius
    WriteF32(kChr + 40, 3.0f);  // height
    SetPoint(kCur, 0, 0, 0);
    SetPoint(kNew, 2, 0, 0);
    Double(slots::ClearCollisionResult);
    // The end point arrives in f3 and f4 as x and z. r3 comes in as the address of the triangle
    // word and goes out as the answer, so the store must come before r3 is overwritten.
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      lines_.push_back({static_cast<float>(c.f3.f64), static_cast<float>(c.f4.f64)});
      flag_during_ = Load16(b, kChr + 18);
      // The line is already in the list here, so the first one leaves kTri + 0x100 and the second
      // kTri + 0x200. The triangle a test reads back thus tells which line was accepted.
      Store32(b, c.r3.u32, kTri + 0x100 * static_cast<uint32_t>(lines_.size()));
      c.r3.u64 = Next(line_answers_, 1u);
    });
    // With nothing queued the answer is -1, which is why the queue holds signed 64-bit values.
    Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t*) { c.r3.s64 = Next(hit_answers_, int64_t{-1}); });
    // The two edge points go out through r3 and r4, three floats each. r3 may take the found flag
    // only after the loop, which still needs it as an address.
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 3; ++i) {
        StoreF32(b, c.r3.u32 + 4 * i, edge_[i]);
        StoreF32(b, c.r4.u32 + 4 * i, edge_[3 + i]);
      }
      c.r3.u64 = edge_found_;
    });
    Double(slots::TileFloorHeight, [this](PPCContext& c, uint8_t*) {
      // f1 carries the queried x in and the height out, so it is recorded before it is replaced.
      ground_at_.push_back(static_cast<float>(c.f1.f64));
      c.f1.f64 = ground_;
    });
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = kState; });
  }

  void SetPoint(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }
  template <typename T>
  static T Next(std::deque<T>& q, T fallback) {
    // An empty queue gives the fallback, so unscripted lines are clear. T is deduced from both
    // arguments, so the fallback must have exactly the queue's element type.
    if (q.empty()) return fallback;
    T v = q.front();
    q.pop_front();
    return v;
  }
  // The last argument, 1, asks for the outcome to be recorded in the character. The result is the
  // triangle the move ends on, or 0 when it is refused.
  uint32_t Resolve() { return Call(slots::CharacterResolveMove, {kChr, kTri, kCur, kNew, 1}).u32(); }
  void Place() { Call(slots::CharacterGroundPlacement, {kModel, kCur, kNew, kOut}); }

  std::deque<uint32_t> line_answers_;
  std::deque<int64_t> hit_answers_;
  std::vector<std::pair<float, float>> lines_;
  std::vector<float> ground_at_;
  float edge_[6] = {0, 0, 0, 0, 0, 0};
  uint32_t edge_found_ = 1;
  float ground_ = 1.0f;
  uint16_t flag_during_ = 0;
};

TEST_F(GroundBench, FreeMoveRecordsItsTimeAndLeavesTheCharacterOutDuringTheTests) {
  // A value other than the expected 0 is put in first, so the check below proves that the field
  // was written.
  WriteU8(kChr + 9, 7);
  EXPECT_EQ(Resolve(), kTri + 0x100);
  EXPECT_EQ(ReadU8(kChr + 9), 0u);
  EXPECT_EQ(ReadU32(kChr + 204), 321u);
  // flag_during_ was read inside the line test: the bit has to be set while the line runs and gone
  // again once the call returns.
  EXPECT_EQ(flag_during_ & kCharNotCollidable, kCharNotCollidable);
  EXPECT_EQ(ReadU16(kChr + 18), 0u);
  // Without recording, +9 and +204 stay.
  WriteU8(kChr + 9, 7);
  Call(slots::CharacterResolveMove, {kChr, kTri, kCur, kNew, 0});
  EXPECT_EQ(ReadU8(kChr + 9), 7u);
}

TEST_F(GroundBench, BlockedMoveSlidesAlongTheEdge) {
  // The move is (2, 2) in x and z, and the edge lies along x at z = 1. Only the part along the
  // edge survives, so the end point becomes (2, 0).
  SetPoint(kNew, 2, 0, 2);
  const float edge[6] = {-5, 0, 1, 5, 0, 1};  // along x
  std::copy(edge, edge + 6, edge_);
  line_answers_ = {0, 1};
  EXPECT_EQ(Resolve(), kTri + 0x200);
  EXPECT_EQ(ReadF32(kNew), 2.0f);
  EXPECT_EQ(ReadF32(kNew + 8), 0.0f);
  EXPECT_EQ(ReadU8(kChr + 9), 2u);
  ASSERT_EQ(lines_.size(), 2u);
  // The shortened move is tested with a second line to its new end before it is accepted.
  EXPECT_EQ(lines_[1], (std::pair<float, float>{2.0f, 0.0f}));
}

TEST_F(GroundBench, CornerSlidesAndRefusals) {
  SetPoint(kNew, 2, 0, 0);
  // Coinciding edge points go straight to the corner, which lies within the
  // radius of the end point: slide at right angles to start -> corner.
  const float edge[6] = {2, 0, 0.5f, 2, 0, 0.5f};
  std::copy(edge, edge + 6, edge_);
  line_answers_ = {0, 1};
  EXPECT_NE(Resolve(), 0u);
  EXPECT_EQ(lines_.size(), 2u);
  EXPECT_EQ(ReadU8(kChr + 9), 2u);

  // A corner on the start point refuses; so does a blocked slide along an
  // edge whose corners are out of reach.
  struct Case {
    float edge[6];
  };
  // In the first case the corner equals the start, which leaves no direction to slide at right
  // angles to. In the second the edge runs along z, across the move, and its corners are more than
  // 13 units from the end point, against a radius of 1.
  for (const Case& c : {Case{{0, 0, 0, 0, 0, 0}}, Case{{10, 0, 10, 10, 0, 12}}}) {
    std::copy(c.edge, c.edge + 6, edge_);
    lines_.clear();
    // Assigning the queue afresh also drops answers an earlier pass did not use.
    line_answers_ = {0, 0};
    hit_answers_.clear();
    SetPoint(kNew, 0.5f, 0, 0);
    EXPECT_EQ(Resolve(), 0u);
    EXPECT_EQ(ReadU8(kChr + 9), 1u);
    // A refused move leaves the requested end point as it was; it is Place that puts the character
    // back.
    EXPECT_EQ(ReadF32(kNew), 0.5f);
  }
  edge_found_ = 0;
  line_answers_ = {0};
  EXPECT_EQ(Resolve(), 0u);
  // The not-collidable bit has to be cleared on the refusing path too, or the character would stay
  // out of later collision tests.
  EXPECT_EQ(ReadU16(kChr + 18), 0u);
}

TEST_F(GroundBench, NoTriangleKeepsTheCharacterWhereItIs) {
  // A zero triangle word ends placement before any line is run. The new x and z go back to the
  // current point, while the new y of 3 is kept.
  WriteU32(kPos + 24, 0);
  WriteF32(kChr + 176, 5.0f);
  SetPoint(kNew, 2, 3, 4);
  Place();
  EXPECT_EQ(ReadF32(kOut), 0.0f);
  EXPECT_EQ(ReadF32(kNew), 0.0f);
  EXPECT_EQ(ReadF32(kNew + 4), 3.0f);
  EXPECT_EQ(ReadF32(kNew + 8), 0.0f);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(GroundBench, PutOnTheGroundAtTheAcceptedPosition) {
  WriteU32(kChr + 20, kCharPutOnGround);
  WriteU32(kState + 40, 0xABCD);
  ground_ = 4.0f;
  Place();
  EXPECT_EQ(ReadU32(kPos + 24), kTri + 0x100);
  EXPECT_EQ(ground_at_, std::vector<float>{2.0f});  // queried at the new point
  EXPECT_EQ(ReadF32(kOut), 4.0f);
  EXPECT_EQ(ReadF32(kChr + 168), 4.0f);
  // The accumulator holds the height times the scale at 0x82003CFC: 4 x 10 = 40. Both fields must
  // be set together, because settling works the height out from the accumulator.
  EXPECT_EQ(ReadF32(kChr + 164), 40.0f);
  EXPECT_EQ(ReadU32(kChr + 20), 0u);
  EXPECT_EQ(ReadU32(kState + 56), 0xABCDu);
  EXPECT_EQ(ReadF32(kNew), 2.0f);
  // The ground height goes to the output word and the character, not into the y of the new point.
  EXPECT_EQ(ReadF32(kNew + 4), 0.0f);
}

TEST_F(GroundBench, RefusedMoveStillSettlesAtTheCurrentPosition) {
  // The first line is blocked and no edge is found, so there is nothing to slide along and the
  // move is refused.
  line_answers_ = {0};
  edge_found_ = 0;
  SetPoint(kCur, 7, 0, 0);
  WriteF32(kChr + 164, 10.0f);  // at rest at height 1
  WriteF32(kChr + 168, 1.0f);
  WriteF32(kChr + 176, 0.05f);
  WriteF32(kChr + 184, 0.05f);
  ground_ = 1.0f;
  WriteU32(0x82F1E710, 2);
  Place();
  EXPECT_EQ(ground_at_, std::vector<float>{7.0f});
  EXPECT_EQ(ReadF32(kNew), 7.0f);
  // Two settling ticks: 10 -> 6 -> 4, then 0.4 high; the velocities fall in the dead band.
  EXPECT_FLOAT_EQ(ReadF32(kChr + 164), 4.0f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 168), 0.4f);
  EXPECT_EQ(ReadF32(kChr + 176), 0.0f);

  // No ticks: the loop does not run, but the height is worked out again.
  WriteU32(0x82F1E710, 0);
  WriteF32(kChr + 164, 20.0f);
  WriteF32(kChr + 168, 1.0f);
  // The queued refusal was used up by the first call. The new point already equals the current
  // one, so the character stays at x = 7 either way, and the height becomes 20 x 0.1 = 2.
  Place();
  EXPECT_EQ(ReadF32(kChr + 164), 20.0f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 168), 2.0f);
}

TEST_F(GroundBench, SettlingStopsOnlyVelocitiesInsideTheDeadBand) {
  // One settling tick halves both velocities; the band is -0.1 to 0.1, its ends left out.
  struct Case {
    float vx, vz;  // after the tick
    bool stopped;
  };
  // The first four cases put one velocity exactly on an end of the band, where it must survive.
  // They leave out the last member, which is then false.
  const Case cases[] = {{0.1f, 0}, {-0.1f, 0}, {0, 0.1f}, {0, -0.1f}, {0.05f, -0.05f, true}};
  for (const Case& c : cases) {
    line_answers_ = {0};
    edge_found_ = 0;
    SetPoint(kCur, 7, 0, 0);
    WriteF32(kChr + 164, 10.0f);
    WriteF32(kChr + 168, 1.0f);
    // Twice the wanted value is stored because the one tick multiplies by 0.5. Doubling and
    // halving a float is exact here, so the checks can compare for equality.
    WriteF32(kChr + 176, 2 * c.vx);
    WriteF32(kChr + 184, 2 * c.vz);
    Place();
    EXPECT_EQ(ReadF32(kChr + 176), c.stopped ? 0.0f : c.vx) << c.vx << " " << c.vz;
    EXPECT_EQ(ReadF32(kChr + 184), c.stopped ? 0.0f : c.vz) << c.vx << " " << c.vz;
  }
}

TEST_F(GroundBench, KeptGroundHeightIsHandedBackUntouched) {
  // With this bit set at +20 the output comes from +172, and neither the floor query nor settling
  // takes place.
  WriteU32(kChr + 20, 0x00001000);
  WriteF32(kChr + 172, 9.0f);
  WriteF32(kChr + 168, 3.0f);
  Place();
  EXPECT_EQ(ReadF32(kOut), 9.0f);
  EXPECT_TRUE(ground_at_.empty());
  EXPECT_EQ(ReadF32(kChr + 168), 3.0f);
  EXPECT_EQ(ReadF32(kNew + 4), 0.0f);
}

TEST_F(GroundBench, FallingLandsOnTheGround) {
  WriteF32(kChr + 168, 5.0f);
  ground_ = 1.0f;
  // The pull leaves the height at 0.5, below the ground at 1, so this single step counts as a
  // landing.
  auto& pull = Double(slots::StepUnderConstantPull, [](PPCContext& c, uint8_t* b) { StoreF32(b, c.r3.u32, 0.5f); });
  Place();
  ASSERT_EQ(pull.count(), 1u);
  EXPECT_EQ(pull.last().r[1], kChr + 180);
  // Landed (accumulator 10), then one settling tick: 10 x 0.5 + 1.
  EXPECT_EQ(ReadF32(kChr + 164), 6.0f);
  EXPECT_FLOAT_EQ(ReadF32(kChr + 168), 0.6f);
  // Landing clears the field at +180 that was handed to the pull, so the next fall starts from
  // zero.
  EXPECT_EQ(ReadF32(kChr + 180), 0.0f);
}

TEST_F(GroundBench, OutlineOnlyForCollidableStandingCharacters) {
  WriteF32(kPos + 12, 10.0f);
  WriteF32(kPos + 20, 20.0f);
  WriteF32(kChr + 172, 2.0f);
  const uint32_t out = 0x31008000;
  Call(slots::CharacterCollisionShape, {kPos, out, out + 4, out + 8, out + 12});
  EXPECT_EQ(ReadU32(out), kChr + 284);
  EXPECT_EQ(ReadU32(out + 4), 4u);
  // The upper bound is the ground height plus the character's height, 2 + 3 = 5, and the lower
  // bound is the ground height itself.
  EXPECT_EQ(ReadF32(out + 8), 5.0f);
  EXPECT_EQ(ReadF32(out + 12), 2.0f);
  // With the centre at x 10, z 20 and radius 1, this is the z of a corner one radius away, 20 + 1.
  // The next check reads the x of another corner, level with the centre.
  EXPECT_EQ(ReadF32(kChr + 284 + 12), 21.0f);
  EXPECT_EQ(ReadF32(kChr + 284 + 24), 10.0f);
  struct Case {
    uint8_t action;
    uint32_t f20;
    uint16_t f18;
  };
  // Each case has one reason for giving no outline: action 4, action 5, a bit at +20 or a bit at
  // +18.
  for (const Case& c : {Case{4, 0, 0}, Case{5, 0, 0}, Case{1, 0x00010000, 0}, Case{1, 0, 0x0100}}) {
    WriteU8(kChr + 7, c.action);
    WriteU32(kChr + 20, c.f20);
    WriteU16(kChr + 18, c.f18);
    // The count is written as 0 but the outline pointer keeps its old value, so a caller must look
    // at the count before it uses the pointer.
    WriteU32(out + 4, 9);
    WriteU32(out, 0x77);
    Call(slots::CharacterCollisionShape, {kPos, out, out + 4, out + 8, out + 12});
    EXPECT_EQ(ReadU32(out + 4), 0u);
    EXPECT_EQ(ReadU32(out), 0x77u);
  }
  // The bit from the last case is still set, so the height is given even for a character without
  // an outline.
  EXPECT_EQ(Call(slots::CharacterGroundHeight, {kPos}).f32(), 2.0f);
}

}  // namespace

/*
 * Runs the player's move, slide and probe routines on a player record in guest memory and checks
 * where the player ends up. The walls a test lists in walls_ answer the doubled line and disc
 * tests, and the wall hit last is kept in last_hit_, from which the result query hands its end
 * points back to the routines. A move thus goes from the target through the collision doubles to a
 * commit, a slide or a refusal, read back from the record. Later tests cover the floor triangle,
 * the probe in the alternate control mode and an object whose growing extent can hold a move.
 */
#include "player_control/player_moves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/position_queries.h"
#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "core_vector/vector.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40130000;
constexpr uint32_t kTriangle = 0x40140000;
constexpr uint32_t kPoints = 0x40150000;  // target and wall records
constexpr uint32_t kObjectPosition = 0x40160000, kObject = 0x40160100;

struct Wall {
  float ax, az, bx, bz;
};

// Zero when the two directions are parallel; its sign tells on which side the second lies.
float cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Distance from (x, z) to the segment.
float distance_to(const Wall& w, float x, float z) {
  const float dx = w.bx - w.ax, dz = w.bz - w.az;
  // Projects the point onto the wall's line and clamps to the ends, so beyond an end the distance
  // is to the corner. For the wall x = 5 and the point (4, 1.6), t is 0.508 and the distance 1.
  // The wall must have length: 0 / 0 gives NaN, which compares below no radius.
  float t = ((x - w.ax) * dx + (z - w.az) * dz) / (dx * dx + dz * dz);
  t = std::clamp(t, 0.0f, 1.0f);
  const float px = w.ax + t * dx - x, pz = w.az + t * dz - z;
  return std::sqrt(px * px + pz * pz);
}

// Parameter along p->q at which the line crosses the wall, or -1.
float crossing(const Wall& w, float px, float pz, float qx, float qz) {
  // Solves p + t r = a + u s by cross products. From (0, 0) to (10, 4) against the wall x = 5 from
  // z -100 to 100, d is 2000, t is 1000 / 2000 = 0.5 and u is 0.51, so the path is blocked
  // halfway.
  const float rx = qx - px, rz = qz - pz, sx = w.bx - w.ax, sz = w.bz - w.az;
  const float d = cross2(rx, rz, sx, sz);
  // Parallel lines count as no crossing, even when they overlap, which also keeps the divisions
  // below from dividing by zero.
  if (d == 0) return -1;
  const float t = cross2(w.ax - px, w.az - pz, sx, sz) / d;
  const float u = cross2(w.ax - px, w.az - pz, rx, rz) / d;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1 ? t : -1;
}

// The collision queries answered by a small set of walls in the ground
// plane: the line test blocks on the first wall the line crosses, the hit
// test on any wall within the radius of the target; either records the
// wall as the last collision result.
class PlayerMovesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(0, 0, 0, kTriangle).Body(kBody);
    player().collision_radius = 1.0f;
    player().head_height = 1.0f;
    WriteF32(kPadZero, 0.0f);
    WriteF32(kPadUnit, 1.0f);
    WriteF32(kApproachFactor, 0.99f);
    WriteF32(kRampStartValue, 0.0f);
    WriteF32(kHeightMarker, 1.0f);
    WriteF32(kFrameStepFloat, 1.0f);
    // The wall sweep's own constants: 0, 1 and its no-contact distance.
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConst6484, 1.0e6f);
    // Byte 3 of a triangle record holds its room number, which a committed move passes on to the
    // room calls.
    WriteU8(kTriangle + 3, 7);

    Double(slots::SetPositionEnabled);
    // The query answers -1, no hit, but still fills the two result words at r7, so a test can
    // plant a value there through query_words_.
    query_ = &Double(slots::PlayerMoveCollisionQuery, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r7.u32, query_words_[0]);
      Store32(b, c.r7.u32 + 4, query_words_[1]);
      c.r3.u64 = static_cast<uint64_t>(-1);
    });
    // Answers 0 for blocked and 1 for clear, the reverse of what a hit flag would suggest. A clear
    // line leaves last_hit_ as it was, so an older hit stays readable until the clear slot is
    // called.
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t*) {
      const float px = static_cast<float>(c.f1.f64), pz = static_cast<float>(c.f2.f64);
      const float qx = static_cast<float>(c.f3.f64), qz = static_cast<float>(c.f4.f64);
      int best = -1;
      float best_t = 2;
      for (size_t k = 0; k < walls_.size(); ++k) {
        // Keeps the smallest parameter, so the nearest wall on the path wins whatever the order of
        // the list.
        const float t = crossing(walls_[k], px, pz, qx, qz);
        if (t >= 0 && t < best_t) best = static_cast<int>(k), best_t = t;
      }
      if (best >= 0) last_hit_ = best;
      c.r3.u64 = best >= 0 ? 0 : 1;
    });
    // Answers the index of a touched wall or -1 for none. The first match in list order is
    // reported, not the nearest, so the order of walls_ matters when the circle touches two.
    // Touching at exactly the radius is no hit.
    Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t*) {
      const float x = static_cast<float>(c.f1.f64), z = static_cast<float>(c.f2.f64);
      const float r = static_cast<float>(c.f3.f64);
      c.r3.u64 = static_cast<uint64_t>(-1);
      for (size_t k = 0; k < walls_.size(); ++k)
        if (distance_to(walls_[k], x, z) < r) {
          last_hit_ = static_cast<int>(k);
          c.r3.u64 = k;
          return;
        }
    });
    Double(slots::PlayerMoveCollisionProbe, [](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint64_t>(-1); });
    Double(slots::ClearCollisionResult, [this](PPCContext&, uint8_t*) { last_hit_ = -1; });
    // Writes the last wall's two end points through r3 and r4 and answers 1, or answers 0 and
    // writes nothing. r3 is both an address and the result, so it is overwritten last.
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      if (last_hit_ < 0) {
        c.r3.u64 = 0;
        return;
      }
      const Wall& w = walls_[static_cast<size_t>(last_hit_)];
      WritePoint(b, c.r3.u32, w.ax, w.az);
      WritePoint(b, c.r4.u32, w.bx, w.bz);
      c.r3.u64 = 1;
    });
    // The target counts as inside the current triangle, so moves keep their floor triangle unless
    // a test replaces this double.
    in_triangle_ = &Double(slots::PointInTilePlaneTriangleTol, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    room_leave_ = &Double(slots::PositionRoomStep);
    room_enter_ = &Double(slots::PositionRoomStepB);
    reach_ = &Double(slots::CheckReachConditions);
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  static void WritePoint(uint8_t* b, uint32_t a, float x, float z) {
    StoreF32(b, a, x);
    StoreF32(b, a + 4, 0.0f);
    StoreF32(b, a + 8, z);
  }
  // Target at kPoints, walls after it.
  uint32_t Target(float x, float z) {
    WritePoint(base(), kPoints, x, z);
    return kPoints;
  }
  uint32_t WallRecord(int n, bool end) {
    // Wall n takes 32 bytes from offset 16, with its end point 12 bytes after its start. Walls 0
    // to 6 stay below offset 0x100, where the probe tests put their output word.
    const uint32_t a = kPoints + 16 + 32 * static_cast<uint32_t>(n) + (end ? 12 : 0);
    const Wall& w = walls_[static_cast<size_t>(n)];
    WritePoint(base(), a, end ? w.bx : w.ax, end ? w.bz : w.az);
    return a;
  }
  void Move(float x, float z, uint32_t slide) {
    // Kept apart from the target and wall records, so a move can be made without disturbing them.
    const uint32_t move = kPoints + 0x200;
    WritePoint(base(), move, x, z);
    ASSERT_FALSE(Call(slots::PlayerMoveWithCollision, {move, slide}).stopped);
  }
  std::vector<float> Position() { return {player().position[0], player().position[2]}; }

  std::vector<Wall> walls_;
  // Index into walls_, or -1 for none. The wall is looked up when the result is read, so walls_
  // must not shrink while an index into it is still in use.
  int last_hit_ = -1;
  uint32_t query_words_[2] = {0, 0};
  CallRecorder *query_, *in_triangle_, *room_leave_, *room_enter_, *reach_;
};

// The tolerance covers rounding in single-precision geometry and is still far smaller than the one
// percent that the approach factor takes off.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 2e-3) << what << " [" << k << "]";
}

TEST_F(PlayerMovesTest, ClearMoveCommitsTheTarget) {
  walls_ = {{5, -100, 5, 100}};
  Move(2, 1, 1);
  ExpectNear(Position(), {2, 1}, "clear");
  EXPECT_EQ(player().previous_position[0], 0.0f);
  EXPECT_EQ(player().headroom, 2u);
}

TEST_F(PlayerMovesTest, BlockedMoveStopsAtTheWallOrSlidesAlongIt) {
  walls_ = {{5, -100, 5, 100}};
  // Up to the wall: the circle touches x = 5 with its centre at 4.
  Move(10, 4, 0);
  ExpectNear(Position(), {4 * 0.99f, 1.6f * 0.99f}, "no slide");
  // Back to the origin, since the second move is worked out from the same start as the first.
  player().position[0] = 0.0f;
  player().position[2] = 0.0f;
  Move(10, 4, 1);
  ExpectNear(Position(), {4 * 0.99f, 4}, "slide");
}

// Into a corner: the second wall blocks the approach to the first, so the
// player only closes up to the second wall.
TEST_F(PlayerMovesTest, CornerOfTwoWallsEndsAtTheSecond) {
  // The second wall lies at z = 2.3, so a circle of radius 1 touches it at z = 1.3. That is 1.3/4
  // = 0.325 of the path, at x = 3.25, earlier than the first wall's 0.4.
  walls_ = {{5, -100, 5, 100}, {3, 2.3f, 4.9f, 2.3f}};
  Move(10, 4, 1);
  ExpectNear(Position(), {10 * 1.3f / 4 * 0.99f, 4 * 1.3f / 4 * 0.99f}, "corner");
}

// Replaces the steps of a blocked move with scripted answers and records their order. Both walls
// are tried along their length before either is tried around its corner, and the first answer of 1
// ends the sequence.
TEST_F(PlayerMovesTest, CascadeTriesTheSecondWallFirst) {
  struct Case {
    // Answer of the step up to the first wall. In these cases 0 brings in the second wall, while 1
    // and -1 leave just the first to slide on.
    int32_t to_wall;
    uint32_t slide;
    // Answers in call order. They are read with at(), so one call more than the case lists throws
    // instead of reading past the end.
    std::vector<int32_t> along, around;
    std::string calls;
  };
  const std::vector<Case> cases = {
      {0, 1, {0, 0}, {0, 0}, "wall1 wall2 along2 along1 around2 around1"},
      {0, 1, {0, -1}, {1}, "wall1 wall2 along2 along1 around2"},
      {0, 1, {1}, {}, "wall1 wall2 along2"},
      {0, 0, {}, {}, "wall1 wall2"},
      {1, 1, {0}, {0}, "wall1 along1 around1"},
      {-1, 1, {1}, {}, "wall1 along1"},
      {1, 0, {}, {}, "wall1"},
  };
  for (const Case& c : cases) {
    std::string calls;
    size_t along = 0, around = 0;
    // The doubles mark a wall by writing its number as the x of its start point; this reads it
    // back, so the log shows which wall a step was given.
    auto wall_number = [](uint8_t* b, uint32_t a) { return std::to_string(static_cast<int>(LoadF32(b, a))); };
    Double(slots::TryPlayerPosition, [](PPCContext& ctx, uint8_t* b) {
      StoreF32(b, ctx.r4.u32, 1.0f);  // the first wall
      ctx.r3.u64 = 0;
    });
    Double(slots::PlayerMoveToWall, [&](PPCContext& ctx, uint8_t* b) {
      calls += (calls.empty() ? "" : " ") + std::string("wall") + wall_number(b, ctx.r4.u32);
      // Written on every call, including cases that never use a second wall, so the log also
      // proves that its record is ignored there.
      StoreF32(b, ctx.r6.u32, 2.0f);  // the second wall
      ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(c.to_wall));
    });
    Double(slots::PlayerSlideAlongWall, [&](PPCContext& ctx, uint8_t* b) {
      calls += " along" + wall_number(b, ctx.r4.u32);
      // Widened with its sign first, so -1 fills the whole 64-bit register as a guest routine
      // would return it.
      ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(c.along.at(along++)));
    });
    Double(slots::PlayerSlideAroundCorner, [&](PPCContext& ctx, uint8_t* b) {
      calls += " around" + wall_number(b, ctx.r4.u32);
      ctx.r3.u64 = static_cast<uint64_t>(c.around.at(around++));
    });
    Move(1, 1, c.slide);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(PlayerMovesTest, SlideAlongAWallWithoutLengthRefuses) {
  walls_ = {{3, 3, 3, 3}};
  const size_t before = query_->count();
  // Start and end coincide, so the wall has no direction to slide in. The answer is -1, and the
  // unchanged query count shows that no position was tried.
  EXPECT_EQ(Call(slots::PlayerSlideAlongWall, {Target(4, 4), WallRecord(0, false), WallRecord(0, true)}).s32(), -1);
  EXPECT_EQ(query_->count(), before);
}

// An end of the wall serves as the corner when it lies within the radius of the target. The three
// cases have such an end as the start, as the end, and not at all; the last answers 0 before any
// query is made.
TEST_F(PlayerMovesTest, SlideAroundCornerPicksAnEndNearTheTarget) {
  struct Case {
    Wall wall;
    float tx, tz;
    int32_t result;
    std::vector<float> position;
  };
  // Around a corner at (2, 0.5): the tangent of the circle about it.
  for (const Case& c : {Case{{2, 0.5f, 2, 0.5f + 5}, 2.5f, 0.5f, 1, {}},
                        Case{{10, 10, 2, 0.5f}, 2.5f, 0.5f, 1, {}},
                        Case{{10, 10, 20, 20}, 2.5f, 0.5f, 0, {0, 0}}}) {
    walls_ = {c.wall};
    // Each case starts at the origin because the expected tangent is worked out from there.
    player().position[0] = 0.0f;
    player().position[2] = 0.0f;
    const size_t before = query_->count();
    EXPECT_EQ(Call(slots::PlayerSlideAroundCorner, {Target(c.tx, c.tz), WallRecord(0, false), WallRecord(0, true)}).s32(),
              c.result);
    if (c.result == 0) {
      EXPECT_EQ(query_->count(), before);
      ExpectNear(Position(), c.position, "not moved");
      continue;
    }
    // u = (-0.5, 2) / |v|; s = u . (T - P); N = u s.
    const float len = std::sqrt(2.0f * 2.0f + 0.5f * 0.5f);
    // The target is projected onto the direction at right angles to the corner. Here s is -0.25 /
    // 2.06 = -0.12, so the player ends at about (0.029, -0.118), slightly away from the corner.
    const float ux = -0.5f / len, uz = 2.0f / len, s = ux * 2.5f + uz * 0.5f;
    ExpectNear(Position(), {ux * s, uz * s}, "around");
  }
  // Both ends in range: the start end is the corner.
  walls_ = {{0.5f, 2, 1.2f, 2}};
  Call(slots::PlayerSlideAroundCorner, {Target(1, 2.2f), WallRecord(0, false), WallRecord(0, true)});
  const float len = std::sqrt(0.25f + 4.0f), ux = -2.0f / len, uz = 0.5f / len, s = ux * 1 + uz * 2.2f;
  ExpectNear(Position(), {ux * s, uz * s}, "start end");
}

TEST_F(PlayerMovesTest, FailedResolverProbeKeepsThePosition) {
  walls_ = {{-100, 1, 100, 1}};
  // The player stands 0.9 from the wall, less than its radius of 1. Sliding along the wall keeps
  // that distance, so the point tried is refused and neither position nor triangle may change.
  player().position[0] = 0.0f;
  player().position[2] = 0.1f;
  player().floor_triangle = kTriangle;
  // Along the wall toward x = 5: the probe point lies inside the wall's radius.
  EXPECT_EQ(Call(slots::PlayerSlideAlongWall, {Target(5, 0.5f), WallRecord(0, false), WallRecord(0, true)}).s32(), 0);
  ExpectNear(Position(), {0, 0.1f}, "kept");
  EXPECT_EQ(player().floor_triangle, kTriangle);
}

TEST_F(PlayerMovesTest, ProbeWhileDrivingUsesTheBodyPose) {
  // These two words select the alternate control mode, in which the probe hands the target and the
  // value 6.5 to the pose probe instead of making the ordinary collision query.
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlSubMode, 2);
  WriteF32(kAltControlValue, 6.5f);
  auto& pose = Double(slots::PlayerBodyPoseProbe, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  EXPECT_EQ(Call(slots::PlayerMoveProbe, {Target(1, 1), kPoints + 0x100}).u32(), 1u);
  ASSERT_EQ(pose.count(), 1u);
  EXPECT_EQ(pose.last().r[0], kPoints);
  EXPECT_EQ(pose.last().f[0], 6.5);
  EXPECT_EQ(query_->count(), 0u);
}

TEST_F(PlayerMovesTest, ProbeWhileDrivingRunsTheBodyPoseProbe) {
  WriteU32(kAltControlMode, 1);
  WriteU32(kAltControlSubMode, 2);
  WriteF32(kAltControlValue, 6.5f);
  // One level deeper than the test before: the pose probe itself runs and just its footprint check
  // is doubled.
  auto& footprint = Double(slots::AltFootprintClear, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  const uint32_t out = kPoints + 0x100;
  // Cleared first, so the triangle found there afterwards must come from the probe.
  WriteU32(out, 0);
  EXPECT_EQ(Call(slots::PlayerMoveProbe, {Target(1, 1), out}).u32(), 1u);
  EXPECT_EQ(ReadU32(out), kTriangle);
  ASSERT_EQ(footprint.count(), 1u);
  EXPECT_EQ(footprint.last().r[0], kPoints);
  EXPECT_EQ(footprint.last().r[1], kTriangle);
  EXPECT_EQ(footprint.last().f[0], 6.5);

  // A blocked line ends the probe early: the output word stays 0 and the footprint check is not
  // called a second time.
  walls_ = {{-100, 0.5f, 100, 0.5f}};  // the line to the target is blocked
  WriteU32(out, 0);
  EXPECT_EQ(Call(slots::PlayerMoveProbe, {Target(1, 1), out}).u32(), 0u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(footprint.count(), 1u);
}

TEST_F(PlayerMovesTest, BlockedProbeRecordsADrivableObject) {
  walls_ = {{-100, 1, 100, 1}};
  // Builds a position record of type 1 that points at an object with type byte 45, and names it as
  // the thing last hit. That is what lets the blocked probe store it as the control object.
  WriteU8(kObjectPosition, 1);
  WriteU32(kObjectPosition + 8, kObject);
  WriteU8(kObject + 3, 45);
  WriteU32(kCollisionHitThing, kObjectPosition);
  query_words_[0] = 1;
  // Starts at a value other than 0, so the 0 read afterwards shows that the blocked probe wrote
  // it.
  player().headroom = 2;
  EXPECT_EQ(Call(slots::PlayerMoveProbe, {Target(0, 1.5f), kPoints + 0x100}).u32(), 0u);
  EXPECT_EQ(ReadU32(kAltControlObject), kObjectPosition);
  EXPECT_EQ(player().headroom, 0u);
  // Clear, the probe hands the floor triangle out.
  walls_.clear();
  EXPECT_EQ(Call(slots::PlayerMoveProbe, {Target(0, 1.5f), kPoints + 0x100}).u32(), 1u);
  EXPECT_EQ(ReadU32(kPoints + 0x100), kTriangle);
}

// Triangle records: edge count in bits 12..15 of +6, neighbour links at
// +14 + 8 x edge.
TEST_F(PlayerMovesTest, FloorTriangleFollowsTheLinkedNeighbours) {
  constexpr uint32_t kFloorBase = 0x40170000;
  WriteU32(kFloorTriangleBase, kFloorBase);
  // Links are offsets from the base in units of eight bytes, so link 0x300 stands for the record
  // at base + 0x1800.
  const uint32_t c = kFloorBase + 8 * 0x100, first = kFloorBase + 8 * 0x200, second = kFloorBase + 8 * 0x300;
  WriteU16(c + 6, 3 << 12);
  // Edges 0, 1 and 2 have their links at +14, +22 and +30. The middle one is passed over, so index
  // 1 among the usable links is the one at +30.
  WriteU16(c + 14, 0x200);
  WriteU16(c + 22, 0x000F);  // not a link
  WriteU16(c + 30, 0x300);
  WriteU8(second + 3, 9);
  std::vector<uint32_t> draws = {1, 0};  // (1 & 1) + 2 * 0 = 1: the second link
  size_t draw = 0;
  Double(slots::RandomInt, [&](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = draws[draw++ % draws.size()]; });
  // Just the second neighbour contains the target, so the walk has to reach it, and the checks
  // below show its room number handed to the room and reach calls.
  Double(slots::PointInTilePlaneTriangleTol, [&](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = ctx.r3.u32 == second; });
  player().floor_triangle = c;
  Move(0.5f, 0, 1);
  EXPECT_EQ(player().floor_triangle, second);
  EXPECT_EQ(player().body_room, 9u);
  EXPECT_EQ(room_enter_->last().r[1], 9u);
  EXPECT_EQ(reach_->last().r[0], 9u);

  // No linked neighbour, or none found in five steps: the triangle stays.
  WriteU16(c + 14, 0);
  WriteU16(c + 30, 0);
  player().floor_triangle = c;
  Move(0.5f, 0, 1);
  EXPECT_EQ(player().floor_triangle, c);
  WriteU16(c + 14, 0x200);
  // Picks the one remaining link on each draw. The neighbour there has no edges and does not
  // contain the target, so the walk ends without a find.
  draws = {0, 0};
  WriteU16(first + 6, 0);
  player().floor_triangle = c;
  Move(0.5f, 0, 1);
  EXPECT_EQ(player().floor_triangle, c);
}

TEST_F(PlayerMovesTest, GrowingObjectExtentHoldsTheMove) {
  // The object's model: scale 1, first node from 0 to 2, second from 0 to 3.
  constexpr uint32_t kModel = 0x40180000, kHeader = kModel + 0x40, kNodes = kModel + 0x80;
  constexpr uint32_t kFirst = kModel + 0xC0, kSecond = kModel + 0x100;
  // The chain runs from position record to object, model, header, node table and two nodes. Each
  // node points at its bounds, whose word at +16 is the upper limit used for the extent.
  WriteU8(kObjectPosition, 1);
  WriteU32(kObjectPosition + 8, kObject);
  WriteU8(kObject + 3, 45);
  WriteU32(kObject + 20, kModel);
  WriteF32(kModel + 20, 1.0f);
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 8, kNodes);
  WriteU32(kNodes + 20, kFirst);
  WriteU32(kNodes + 24, kSecond);
  WriteU32(kFirst + 4, kFirst + 0x10);
  WriteF32(kFirst + 0x10 + 16, 2.0f);
  WriteU32(kSecond + 4, kSecond + 0x10);
  WriteF32(kSecond + 0x10 + 16, 3.0f);
  // Growth per move is this factor times the frame step of 1, so 1.5.
  WriteF32(kExtentStepFactor, 1.5f);
  WriteU32(kAltControlObject, kObjectPosition);
  Double(slots::PositionCollisionDataFull);
  bool in_use_area = false;
  int scans = 0;
  // Relies on two scans per move, first the outline and then the use area, so even calls say the
  // player is inside the outline. A move that scanned once would shift the answers of the moves
  // after it.
  Double(slots::PositionRangeScan, [&](PPCContext& ctx, uint8_t*) {
    ctx.r3.u64 = (scans++ % 2 == 0) ? 1 : in_use_area;  // in the outline, then the use area
  });
  // The extent goes from 0 to 1.5, still below the first node's 2, so the move is held and no room
  // is left.
  Move(1, 0, 1);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlExtent), 1.5f);
  EXPECT_EQ(ReadU32(kAltControlRecord), kObjectPosition);
  ExpectNear(Position(), {0, 0}, "held");
  EXPECT_EQ(room_leave_->count(), 0u);
  Move(1, 0, 1);  // passes the limit of 2: clamped, and the move goes on
  EXPECT_FLOAT_EQ(ReadF32(kAltControlExtent), 2.0f);
  ExpectNear(Position(), {1, 0}, "moved");
  EXPECT_EQ(ReadU32(kAltControlEnabled), 0u);
  // The limit is now 2 + 3 = 5, so the extent grows again from 2 to 3.5.
  in_use_area = true;  // the use area adds the second node and enables the mode
  Move(1, 0, 1);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlExtent), 3.5f);
  EXPECT_EQ(ReadU32(kAltControlEnabled), 1u);
}

// A player's copy gives the extent no growth: it takes its whole size at
// once and the move goes on (at 0 it held the player at the object for good).
TEST_F(PlayerMovesTest, WithoutItsGrowthTheObjectExtentHoldsNoMove) {
  UnplacedNotes notes;
  constexpr uint32_t kModel = 0x40180000, kHeader = kModel + 0x40, kNodes = kModel + 0x80;
  constexpr uint32_t kFirst = kModel + 0xC0, kSecond = kModel + 0x100;
  WriteU8(kObjectPosition, 1);
  WriteU32(kObjectPosition + 8, kObject);
  WriteU8(kObject + 3, 45);
  WriteU32(kObject + 20, kModel);
  WriteF32(kModel + 20, 1.0f);
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 8, kNodes);
  WriteU32(kNodes + 20, kFirst);
  WriteU32(kNodes + 24, kSecond);
  WriteU32(kFirst + 4, kFirst + 0x10);
  WriteF32(kFirst + 0x10 + 16, 2.0f);
  WriteU32(kSecond + 4, kSecond + 0x10);
  // A factor of 0 would add nothing on each move and never reach the limit, so the extent is set
  // to its full 2 on the first move, and the missing factor is reported by name.
  WriteF32(kExtentStepFactor, 0.0f);
  WriteU32(kAltControlObject, kObjectPosition);
  Double(slots::PositionCollisionDataFull);
  int scans = 0;
  // Inside the outline but outside the use area, so just the first node's size counts towards the
  // extent.
  Double(slots::PositionRangeScan, [&](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = scans++ % 2 == 0 ? 1 : 0; });
  Move(1, 0, 1);
  EXPECT_FLOAT_EQ(ReadF32(kAltControlExtent), 2.0f);
  ExpectNear(Position(), {1, 0}, "moved");
  EXPECT_TRUE(notes.Named("kExtentStepFactor"));
}

// Outside the object's outline but within the body's radius of an edge: the
// circle test reads the outline the collision query gave and holds the move.
TEST_F(PlayerMovesTest, AnOutlineWithinTheBodysRadiusHoldsTheMove) {
  constexpr uint32_t kModel = 0x40180000, kHeader = kModel + 0x40, kNodes = kModel + 0x80;
  constexpr uint32_t kFirst = kModel + 0xC0, kSecond = kModel + 0x100, kOutline = kModel + 0x200;
  WriteU8(kObjectPosition, 1);
  WriteU32(kObjectPosition + 8, kObject);
  WriteU8(kObject + 3, 45);
  WriteU32(kObject + 20, kModel);
  WriteF32(kModel + 20, 1.0f);
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 8, kNodes);
  WriteU32(kNodes + 20, kFirst);
  WriteU32(kNodes + 24, kSecond);
  WriteU32(kFirst + 4, kFirst + 0x10);
  WriteF32(kFirst + 0x10 + 16, 2.0f);
  WriteU32(kSecond + 4, kSecond + 0x10);
  WriteU32(kAltControlObject, kObjectPosition);
  // A unit square well away from the player. Its real distance does not matter, as the distance
  // slots are doubled; its corners are there to be recognised in the edge arguments.
  const float corners[4][2] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}};
  for (unsigned i = 0; i < 4; ++i) WriteF32(kOutline + 8 * i, corners[i][0]), WriteF32(kOutline + 8 * i + 4, corners[i][1]);
  // Hands out the outline as the routine expects it: the address of the corner list through r4 and
  // the number of corners through r5.
  Double(slots::PositionCollisionDataFull, [&](PPCContext& ctx, uint8_t* b) {
    Store32(b, ctx.r4.u32, kOutline);
    Store32(b, ctx.r5.u32, 4);
  });
  // No scan finds the player inside, so the move can be held just by the circle test against the
  // edges.
  Double(slots::PositionRangeScan, [](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; });
  std::vector<std::array<double, 4>> edges;
  // Records each edge as x, z of one corner and x, z of the next. A distance of 0 is within the
  // radius of 0.5, so the first edge already counts as touched.
  Double(slots::SignedDistanceToLine, [&](PPCContext& ctx, uint8_t*) {
    edges.push_back({ctx.f1.f64, ctx.f2.f64, ctx.f3.f64, ctx.f4.f64});
    ctx.f1.f64 = 0.0;
  });
  Double(slots::Distance2D, [](PPCContext& ctx, uint8_t*) { ctx.f1.f64 = 0.0; });
  player().collision_radius = 0.5f;
  Move(1, 0, 1);
  // Checked first, because reading the first edge of an empty list would be undefined.
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(edges[0], (std::array<double, 4>{5, 5, 6, 5}));
  EXPECT_EQ(ReadU32(kAltControlRecord), kObjectPosition);
}

}  // namespace
}  // namespace tb::test

/*
 * Runs the guest routines that step the player's pitch and yaw, sample path points, place the
 * alternate-control mount and aim, and probe or re-room the player's body, then compares guest
 * memory with values worked out in C++. The base fixture makes one record current and writes the
 * constants the routines read; the derived fixtures run that setup first and add their own tables
 * and doubles. Tests put inputs at raw byte offsets in the record, call through a slot and read
 * the outputs back. The doubles also record their arguments, so a test can check what was passed
 * on as well as the result.
 */
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/position_queries.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "player_control/pad_control.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x401B0000;
// A vector here is three floats, 12 bytes, so the 16-byte gap keeps the two output vectors apart.
constexpr uint32_t kPath = 0x401C0000, kOut = 0x401C1000, kOut2 = kOut + 16;
constexpr uint32_t kPathPoints = 0x82F1F934;
constexpr uint32_t kHeading = 0x82F1F900, kMountPoint = 0x82F1F19C;
constexpr float kPi = 3.14159265f;

class PlayerAnglesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x82003B08, -180.0f);  // pitch wrap bounds
    WriteF32(0x82003788, 180.0f);
    WriteF32(0x820036C4, 360.0f);
    WriteF32(0x820030A0, 90.0f);  // highest and lowest pitch
    WriteF32(0x82003B20, -90.0f);
    // The tests form their expected angles with this same float product, so EXPECT_FLOAT_EQ does
    // not have to absorb a different rounding of the degree-to-radian step.
    WriteF32(0x8200369C, kPi / 180.0f);
    WriteF32(0x820019BC, 2 * kPi);
    WriteF32(0x82000B8C, 10.0f);
  }
  RecordWords p() { return {base(), kRecord}; }
  void Vec(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }
  // The tolerance is absolute. Near 3000 neighbouring floats lie about 0.00024 apart, so there
  // 1e-5 asks for the exact value, while near 1 it leaves room for sine and cosine rounding.
  void ExpectVec(uint32_t a, float x, float y, float z, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(ReadF32(a), x, 1e-5f);
    EXPECT_NEAR(ReadF32(a + 4), y, 1e-5f);
    EXPECT_NEAR(ReadF32(a + 8), z, 1e-5f);
  }
};

// Offset 612 holds the signed pitch and 616 the same angle counted from 0 up to 360. The lower
// bound is inside the range and the upper one is not: -540 + 360 = -180 stays and clamps to -90,
// while 180 turns down to -180 first and also gives -90. The clamp comes after the wrap, so -200
// becomes 160 and then 90.
TEST_F(PlayerAnglesTest, PitchIsWrappedByWholeTurnsThenClamped) {
  struct Case {
    float in, pitch, cycle;
  };
  for (const Case& c : std::vector<Case>{{40, 40, 40},
                                         {400, 40, 40},
                                         {760, 40, 40},
                                         {180, -90, 270},  // at the upper bound: a turn down, then the clamp
                                         {-200, 90, 90},
                                         {-540, -90, 270},
                                         {-30, -30, 330},
                                         {0, 0, 0},
                                         {100, 90, 90}}) {
    SCOPED_TRACE(c.in);
    p().f(612, c.in);
    Call(slots::PlayerAngleStep);
    EXPECT_FLOAT_EQ(p().f(612), c.pitch);
    EXPECT_FLOAT_EQ(p().f(616), c.cycle);
    // Sine and cosine are expected from the clamped 0 to 360 value, so an input of 400 is checked
    // at 40 degrees and -30 at 330.
    const float b = (kPi / 180.0f) * c.cycle;
    EXPECT_FLOAT_EQ(p().f(624), std::cos(b));
    EXPECT_FLOAT_EQ(p().f(628), std::sin(b));
  }
}

TEST_F(PlayerAnglesTest, YawValuesAndForwardVectorAreCached) {
  p().f(596, 450.0f);  // not normalised
  // The 7 is a marker: the forward vector is (-sin, 0, cos) of the yaw, and its middle component
  // must be written as zero, not left as it was.
  p().f(1476, 7.0f);
  Call(slots::PlayerAngleStep);
  EXPECT_FLOAT_EQ(p().f(596), 450.0f);
  const float a = (kPi / 180.0f) * 450.0f;
  EXPECT_FLOAT_EQ(p().f(604), std::cos(a));
  EXPECT_FLOAT_EQ(p().f(608), std::sin(a));
  EXPECT_FLOAT_EQ(p().f(1472), -std::sin(a));
  EXPECT_FLOAT_EQ(p().f(1476), 0.0f);
  EXPECT_FLOAT_EQ(p().f(1480), std::cos(a));
}

// Both inputs could keep a wrapping loop running for ever, so the return of each call is part of
// the test. NaN stays in the record, while 400 with a zero turn still reaches the clamp and ends
// at 90.
TEST_F(PlayerAnglesTest, PitchThatIsNotANumberEndsTheStep) {
  p().f(612, NAN);
  Call(slots::PlayerAngleStep);
  EXPECT_TRUE(std::isnan(p().f(612)));
  p().f(612, 400.0f);
  WriteF32(0x820036C4, 0.0f);  // a turn of nothing cannot bring it in
  Call(slots::PlayerAngleStep);
  EXPECT_FLOAT_EQ(p().f(612), 90.0f);
}

TEST_F(PlayerAnglesTest, PitchInRadians) {
  p().f(612, -45.0f);
  // The signed pitch is converted, not the 0 to 360 form: -45 gives about -0.785, where 315 would
  // give about 5.5.
  EXPECT_FLOAT_EQ(Call(slots::CurrentPlayerPitchRadians).f32(), (kPi / 180.0f) * -45.0f);
}

class PlayerPathTest : public PlayerAnglesTest {
 protected:
  void SetUp() override {
    PlayerAnglesTest::SetUp();
    WriteU32(kPathPoints, kPath);
    // Each path record takes 32 bytes: a flag byte at 4, the point at 8, the tension at 20 and the
    // duration at 24. Point and tension differ from record to record, so a value read from the
    // wrong one shows up.
    for (uint32_t i = 0; i < 6; ++i) {
      Vec(Record(i) + 8, static_cast<float>(i), 10.0f * i, 100.0f * i);
      WriteF32(Record(i) + 20, 0.5f + i);
      WriteF32(Record(i) + 24, 4.0f);
    }
    Vec(kRecord + 1260, 1000, 2000, 3000);
    Vec(kRecord + 1512, 0, 0, 1);
    // The double stands in for the curve itself. It keeps the four control points it was handed
    // and writes a fixed (1, 2, 3), so whatever else appears in the output was added by the path
    // routine.
    spline_ = &Double(slots::Vec3CardinalSpline, [this](PPCContext& c, uint8_t* b) {
      points_.clear();
      for (uint64_t r : {c.r3.u64, c.r4.u64, c.r5.u64, c.r6.u64})
        points_.push_back({LoadF32(b, r), LoadF32(b, r + 4), LoadF32(b, r + 8)});
      Vec(c.r9.u32, 1, 2, 3);
    });
  }
  static uint32_t Record(uint32_t i) { return kPath + 32 * i; }
  void Run(uint32_t index, float time) { Call(slots::PlayerPathPoint, {index, 0, kOut, kOut2}, {time}); }
  // The x of each control point names its record.
  std::vector<float> Sources() const {
    std::vector<float> xs;
    for (const auto& v : points_) xs.push_back(v[0]);
    return xs;
  }
  CallRecorder* spline_;
  std::vector<std::array<float, 3>> points_;
};

// The four sources are the record before the index, the record itself and the two after it. Index
// 0 has none before it and repeats itself. A flagged record is not used as a later point: with the
// break at 3 record 2 fills both places, and with the break at 4 record 3 is repeated.
TEST_F(PlayerPathTest, ControlPointsStopAtTheArrayStartAndAtBreaks) {
  struct Case {
    uint32_t index;
    int break_at;  // record with flag bit 0, or -1
    std::vector<float> sources;
  };
  for (const Case& c : std::vector<Case>{{0, -1, {0, 0, 1, 2}},
                                         {2, -1, {1, 2, 3, 4}},
                                         {2, 3, {1, 2, 2, 2}},
                                         {2, 4, {1, 2, 3, 3}},
                                         {2, 2, {1, 2, 3, 4}}}) {  // a break at the record itself is not tested
    SCOPED_TRACE(c.index * 10 + c.break_at);
    // Flags are written for all six records in each case, which also clears the break the previous
    // case set.
    for (uint32_t i = 0; i < 6; ++i) WriteU8(Record(i) + 4, static_cast<int>(i) == c.break_at ? 1 : 0);
    Run(c.index, 1.0f);
    EXPECT_EQ(Sources(), c.sources);
  }
}

// The curve parameter is time over duration, 1 / 4 = 0.25, and the tension is record 1's 0.5 + 1.
// A duration of zero or less gives parameter 0 instead of a division, even at time 3.
TEST_F(PlayerPathTest, SegmentTimeTensionAndOrigin) {
  Run(1, 1.0f);
  ASSERT_EQ(spline_->count(), 1u);
  EXPECT_FLOAT_EQ(spline_->last().f[0], 0.25);
  EXPECT_FLOAT_EQ(spline_->last().f[1], 1.5);
  EXPECT_EQ(spline_->last().r[6], kOut);
  ExpectVec(kOut, 1001, 2002, 3003, "origin added");
  for (float duration : {0.0f, -2.0f}) {
    WriteF32(Record(1) + 24, duration);
    Run(1, 3.0f);
    EXPECT_FLOAT_EQ(spline_->last().f[0], 0.0);
  }
}

// Flag bit 1 turns a record's point by the yaw, using the cached forward vector: sin = 1 and cos =
// 0 give x = 1 x 0 - 2 x 1 = -2 and z = 1 x 1 + 2 x 0 = 1. The height 5 is kept.
TEST_F(PlayerPathTest, FacingOffsetTurnsWithTheYaw) {
  WriteU8(Record(2) + 4, 2);
  Vec(Record(2) + 8, 1, 5, 2);
  p().f(1472, -1.0f);  // yaw of 90 degrees
  p().f(1480, 0.0f);
  Run(1, 0.0f);
  ASSERT_EQ(points_.size(), 4u);
  EXPECT_FLOAT_EQ(points_[2][0], -2.0f);
  EXPECT_FLOAT_EQ(points_[2][1], 5.0f);
  EXPECT_FLOAT_EQ(points_[2][2], 1.0f);
  EXPECT_FLOAT_EQ(points_[1][0], 1.0f);  // untouched without the bit
}

// Flag bit 2 takes away a record's share of the ahead distance, and the shares are blended by the
// segment parameter. With t = 1 / 4, a flag on the next record leaves 10 x 0.75 and a flag on this
// one leaves 10 x 0.25. The result is added to the origin without the spline's (1, 2, 3).
TEST_F(PlayerPathTest, AheadPointBlendsByTheTwoRecordsFlags) {
  struct Case {
    uint8_t here, next;
    float ahead;  // z offset of the second output at t = 0.25
  };
  for (const Case& c : std::vector<Case>{{0, 0, 10}, {0, 4, 7.5f}, {4, 0, 2.5f}, {4, 4, 0}}) {
    SCOPED_TRACE(c.here * 16 + c.next);
    WriteU8(Record(1) + 4, c.here);
    WriteU8(Record(2) + 4, c.next);
    Run(1, 1.0f);
    ExpectVec(kOut2, 1000, 2000, 3000 + c.ahead, "ahead");
  }
}

class AltControlPointsTest : public PlayerAnglesTest {
 protected:
  static constexpr uint32_t kPosition = 0x401D0000, kObject = kPosition + 0x100, kModel = kPosition + 0x200;
  static constexpr uint32_t kHeader = kPosition + 0x300, kTable = kPosition + 0x400, kNodes = kPosition + 0x500;
  void SetUp() override {
    PlayerAnglesTest::SetUp();
    // The points are reached through a chain of words: position record, object, model, header,
    // table, then a node whose word at 4 addresses the vector. Each link must be written before a
    // routine walks it.
    WriteU32(kPosition + 8, kObject);
    WriteU32(kObject + 20, kModel);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 8, kTable);
    for (uint32_t entry : {1u, 2u}) {
      const uint32_t node = kNodes + 0x40 * entry;
      WriteU32(kTable + 4 * entry, node);
      WriteU32(node + 4, node + 0x20);
    }
    Vec(kNodes + 0x40 + 0x20, 10, 20, 30);  // entry 1: the base
    Vec(kNodes + 0x80 + 0x20, 1, 2, 0);     // entry 2: the mount
  }
};

TEST_F(AltControlPointsTest, MountPointTurnsWithTheHeading) {
  Vec(kMountPoint, 7, 7, 7);
  Call(slots::AltControlMountPoint);
  ExpectVec(kMountPoint, 7, 7, 7, "no record: nothing");

  WriteU32(kAltControlRecord, kPosition);
  WriteF32(kHeading, 0.0f);
  Call(slots::AltControlMountPoint);
  ExpectVec(kMountPoint, 11, 22, 30, "a full turn");
  // A quarter turn moves the mount's x offset of 1 onto z, while its height of 2 still adds to the
  // base. The check takes the distance from 30, so it accepts a turn in either direction.
  WriteF32(kHeading, kPi / 2);
  Call(slots::AltControlMountPoint);
  EXPECT_NEAR(ReadF32(kMountPoint), 10.0f, 1e-5f);
  EXPECT_NEAR(ReadF32(kMountPoint + 4), 22.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(ReadF32(kMountPoint + 8) - 30.0f), 1.0f, 1e-5f);
}

// Turn and heading are added and brought into one turn: 4 + 3 = 7 becomes 7 - 2 pi, and -0.5 gains
// 2 pi. The result is a unit vector with the view level as elevation and the same signs as the
// yaw's forward vector.
TEST_F(AltControlPointsTest, AimDirectionWrapsTheTurnedHeading) {
  struct Case {
    float turn, heading, angle;
  };
  for (const Case& c : std::vector<Case>{{kPi, kPi, 0.0f},  // exactly a full turn
                                         {-1.0f, 0.5f, -0.5f + 2 * kPi},
                                         {0.25f, 0.5f, 0.75f},
                                         {4.0f, 3.0f, 7.0f - 2 * kPi}}) {
    SCOPED_TRACE(c.turn);
    WriteF32(kAltHeading, c.turn);
    WriteF32(kHeading, c.heading);
    WriteF32(kAltViewLevel, 0.3f);
    Call(slots::AltControlAimDirection, {kOut});
    const float cp = std::cos(0.3f);
    ExpectVec(kOut, -(cp * std::sin(c.angle)), std::sin(0.3f), cp * std::cos(c.angle), "direction");
  }
}

class BodyProbeTest : public PlayerAnglesTest {
 protected:
  static constexpr uint32_t kCell = 0x401E0000, kEnd = kCell + 0x40, kTarget = kCell + 0x100;
  static constexpr uint32_t kOutCell = kCell + 0x200, kBody = kCell + 0x300;
  void SetUp() override {
    PlayerAnglesTest::SetUp();
    PlayerRecordBuilder(base(), kRecord).Position(1, 2, 3, kCell).Body(kBody);
    Vec(kTarget, 5, 6, 7);
    WriteU32(kOutCell, 0xABCD);
    // The cell word is changed before the answer is given, so a blocked line moves it too. The
    // caller's cell must still keep its old value on failure, which the 0xABCD marker makes
    // visible. The answers are members read at call time, so a test can change them between
    // probes.
    line_ = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, kEnd);  // the word ends on the line's last cell
      c.r3.u64 = line_clear_;
    });
    pose_ = &Double(slots::AltFootprintClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pose_clear_; });
  }
  uint32_t Probe() { return Call(slots::PlayerBodyPoseProbe, {kTarget, 77, kOutCell}, {1.25}).u32(); }
  CallRecorder *line_, *pose_;
  uint64_t line_clear_ = 1, pose_clear_ = 1;
};

TEST_F(BodyProbeTest, LineThenPoseDecide) {
  EXPECT_EQ(Probe(), 1u);
  EXPECT_EQ(ReadU32(kOutCell), kEnd);
  const RecordedCall& line = line_->last();
  EXPECT_EQ(line.r[5], 0u);
  // The line runs in the ground plane, from x and z of the player (1, 3) to x and z of the target
  // (5, 7); the heights are not passed.
  EXPECT_EQ(std::vector<double>(line.f, line.f + 4), (std::vector<double>{1, 3, 5, 7}));
  const RecordedCall& pose = pose_->last();
  EXPECT_EQ(pose.r[0], kTarget);
  // The pose is tested in the cell where the line ended, not in the one the player stands in.
  EXPECT_EQ(pose.r[1], kEnd);
  EXPECT_EQ(pose.r[3], 0u);
  EXPECT_EQ(pose.r[4], 0u);
  EXPECT_EQ(pose.f[0], 1.25);

  WriteU32(kOutCell, 0xABCD);
  pose_clear_ = 0;
  EXPECT_EQ(Probe(), 0u);
  EXPECT_EQ(ReadU32(kOutCell), 0xABCDu);
  line_clear_ = 0;
  EXPECT_EQ(Probe(), 0u);
  EXPECT_EQ(pose_->count(), 2u);  // the pose is not tried after a blocked line
  EXPECT_EQ(ReadU32(kOutCell), 0xABCDu);
}

TEST_F(BodyProbeTest, TheFootprintTestGoesOnFromTheProbesLine) {
  Double(slots::AltFootprintClear, [](PPCContext& c, uint8_t* b) { slots::AltFootprintClear.CallOriginal(c, b); });
  Double(slots::SetPositionEnabled);
  WriteU32(kAltControlRecord, 0);  // nothing steered: the outline of no size at the target
  struct Line {
    uint32_t room;
    double f[4];
  };
  std::vector<Line> lines;
  std::deque<uint32_t> answers;
  Double(slots::CollisionLineTest, [&](PPCContext& c, uint8_t* b) {
    // The room is read before the word is overwritten, so each entry shows the cell its line
    // started from.
    lines.push_back({Load32(b, c.r3.u32), {c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64}});
    Store32(b, c.r3.u32, kEnd);
    c.r3.u64 = NextScriptedDraw(answers);
  });
  answers = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Probe(), 1u);
  ASSERT_EQ(lines.size(), 6u);  // the probe's line, then the five footprint segments
  EXPECT_EQ(lines[1].room, kEnd);
  EXPECT_EQ(std::vector<double>(lines[1].f, lines[1].f + 4), (std::vector<double>{5, 7, 5, 7}));
  lines.clear();
  // The probe's line and the first segment are clear and the second segment is blocked, so the
  // remaining three are not tried.
  answers = {1, 1, 0};
  EXPECT_EQ(Probe(), 0u);
  EXPECT_EQ(lines.size(), 3u);
}

// The halfword at 8324 remembers the room the body is listed in, with 0xFFFF for none. An update
// leaves that room, enters the one named by the byte at 3 of the cell, and stores it. A body with
// an owner takes neither step, and its halfword stays as it was.
TEST_F(BodyProbeTest, RoomUpdateByOwnerAndCell) {
  auto& leave = Double(slots::PositionRoomStep);
  auto& enter = Double(slots::PositionRoomStepB);
  auto& refresh = Double(slots::PositionRefreshAfterMove);
  WriteU8(kCell + 3, 9);
  WriteU16(kRecord + 8324, 0xFFFF);
  Call(slots::PlayerBodyRoomUpdate, {kRecord});
  EXPECT_EQ(leave.last().r[0], kBody);
  EXPECT_EQ(leave.last().r[1], 0xFFFFu);  // zero-extended
  ASSERT_EQ(enter.count(), 1u);
  EXPECT_EQ(enter.last().r[1], 9u);
  EXPECT_EQ(ReadU16(kRecord + 8324), 9u);

  p().u(1456, 0);  // no cell: left out of every room
  Call(slots::PlayerBodyRoomUpdate, {kRecord});
  EXPECT_EQ(leave.last().r[1], 9u);
  EXPECT_EQ(enter.count(), 1u);
  EXPECT_EQ(ReadU16(kRecord + 8324), 0xFFFFu);

  p().u(1456, kCell);
  WriteU32(kBody + 8, 0x401E0800);  // an owner: its own refresh instead
  Call(slots::PlayerBodyRoomUpdate, {kRecord});
  ASSERT_EQ(refresh.count(), 1u);
  EXPECT_EQ(refresh.last().r[0], 0x401E0800u);
  EXPECT_EQ(enter.count(), 1u);
  EXPECT_EQ(ReadU16(kRecord + 8324), 0xFFFFu);
}

}  // namespace
}  // namespace tb::test

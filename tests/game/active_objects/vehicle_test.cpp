// AI-driven vehicles through the object frame step: the speed ramp, the
// engine sound, the heading target from the orientation or the path, the
// turn, the drive with its ground and footprint checks, the block and the
// restart, the path from pad to pad, and the wheels' part matrices.
#include <cmath>

#include "support/unplaced_notes.h"
#include "active_objects/machines.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "object_step_bench.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"
#include "ai_commands/run_ai_commands.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr float kPi = 3.14159265f;

class VehicleTest : public ObjectStepBench {
 protected:
  static constexpr uint32_t kPads = kFixture + 0x9C000;
  static constexpr uint32_t kPathRecords = kFixture + 0x9C800;  // 16-byte records naming pads
  static constexpr uint32_t kPath = kFixture + 0x9CC00;
  static constexpr uint32_t kNodes = kFixture + 0x9D000;  // wheel nodes 0x40 apart, data at +0x10
  static constexpr uint32_t kGround = 0x1111, kAhead = 0x2222;

  void SetUp() override {
    ObjectStepBench::SetUp();
    WriteF32(kFullTurnRadians, 2 * kPi);
    WriteF32(kHalfTurn, kPi);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageObjectRange, 900.0f);
    WriteF32(kImageVehicleSoundNear, 100.0f);
    WriteF32(kImageVehicleTurnAccel, 0.1f);
    WriteF32(kImageVehicleTurnBrake, 0.2f);
    WriteF32(kImageVehicleTurnTop, 0.3f);
    WriteF32(kImageVehicleTurnStopLow, -0.05f);
    WriteF32(kImageVehicleTurnStopHigh, 0.05f);
    WriteF32(kImageVehicleLookAhead, 0.5f);
    WriteF32(kImageVehicleRestart, 2.0f);
    WriteF64(kImageVehicleSpreadFront, 0.25);
    WriteF64(kImageVehicleSpreadRear, 0.5);
    WriteF32(kImageVehicleSpinFactor, 1.0f);
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kSetupSections, kPathRecords);

    commands = &Double(slots::RunAiCommands);
    Double(slots::ObjectProximityStep, [this](PPCContext& c, uint8_t*) {
      EXPECT_FLOAT_EQ(static_cast<float>(c.f1.f64), 100.0f);
      EXPECT_FLOAT_EQ(static_cast<float>(c.f2.f64), 900.0f);
      c.r3.u64 = near;
    });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      float a = std::atan2(static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64));
      if (a < 0) a += 2 * kPi;
      c.f1.f64 = a;
    });
    if (!real_ramp) Double(slots::RampAngleToTarget, [this](PPCContext& c, uint8_t* b) {
      targets.push_back(static_cast<float>(c.f1.f64));
      EXPECT_FLOAT_EQ(static_cast<float>(c.f2.f64), 0.1f);
      EXPECT_FLOAT_EQ(static_cast<float>(c.f3.f64), 0.2f);
      EXPECT_FLOAT_EQ(static_cast<float>(c.f4.f64), 0.3f);
      EXPECT_EQ(c.r4.u32, o + 168);
      if (turn_by != 0.0f) {
        StoreF32(b, c.r3.u32, LoadF32(b, c.r3.u32) + turn_by);
      } else if (snap) {
        StoreF32(b, c.r3.u32, static_cast<float>(c.f1.f64));
      }
    });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      log_line.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64), static_cast<float>(c.f3.f64),
                          static_cast<float>(c.f4.f64), static_cast<float>(c.f5.f64), static_cast<float>(c.f6.f64),
                          static_cast<float>(c.f7.f64), static_cast<float>(c.f8.f64)});
      line_slot = StackArgument(b, c, 10);
      line_word = Load32(b, c.r3.u32);
      Store32(b, c.r3.u32, kAhead);
      c.r3.u64 = clear;
    });
    Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(Load32(b, c.r3.u32), kAhead);
      for (unsigned i = 0; i < 5; ++i) hit_args[i] = static_cast<float>(c.fpr(1 + i).f64);
      hit_mask = c.r9.u32;
      c.r3.u64 = static_cast<uint32_t>(hit);
    });
    Double(slots::ActiveObjectContactStep, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, vehicle);
      c.r3.u64 = contact_free;
    });
    Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      if (!real_floor) {
        EXPECT_EQ(Load32(b, c.r3.u32), kAhead);
      }
      corners.push_back({static_cast<float>(c.f3.f64), static_cast<float>(c.f4.f64)});
      c.r3.u64 = corners.size() == off_floor ? 0 : 1;
    });
    if (!real_floor) log.Watch(*this, {&slots::ActiveObjectMotionStep});
    // The footprint box: x -1..1, z -2..2.
    WriteF32(kBoxData + 4, -1.0f);
    WriteF32(kBoxData + 8, 1.0f);
    WriteF32(kBoxData + 20, -2.0f);
    WriteF32(kBoxData + 24, 2.0f);

    vehicle = Object(1, 39, 0, 5);
    o = Owner(vehicle);
    WriteU32(vehicle + 24, kGround);
    WriteF32(o + 164, -1.0f);
    for (uint32_t w = 0; w < 4; ++w) {
      // Wheels 1 and 3 on the left (-x), 2 and 4 on the right; 1 and 2 in front.
      const float x = w % 2 == 0 ? -1.0f : 1.0f, z = w < 2 ? 2.0f : -2.0f;
      const uint32_t n = kNodes + 0x40 * w;
      WriteU32(n + 4, n + 0x10);
      WriteF32(n + 0x10, x);
      WriteF32(n + 0x14, 0.0f);
      WriteF32(n + 0x18, z);
      WriteF32(n + 0x1C, -0.5f);
      WriteF32(n + 0x20, 0.5f);
      WriteU32(o + 0x2C0 + 4 * (w + 1), n);
    }
    WriteF32(ObjectAt(1) + 0x200 + 20, 1.0f);  // model scale
    // The third wheel's z gives the length used for the drift: none here.
    WriteF32(kNodes + 0x80 + 0x18, 0.0f);
  }
  void Pad(int32_t index, float x, float z) {
    WriteF32(kPads + 44 * index, x);
    WriteF32(kPads + 44 * index + 8, z);
  }
  // A path of set-up records naming the pads in order, then the end.
  void Path(std::initializer_list<int32_t> pads) {
    uint32_t i = 0;
    for (int32_t p : pads) {
      WriteU32(kPathRecords + 16 * (10 + i), static_cast<uint32_t>(p));
      WriteU32(kPath + 4 * i, 10 + i);
      ++i;
    }
    WriteU32(kPath + 4 * i, static_cast<uint32_t>(-1));
    WriteU32(o + 176, kPath);
    WriteU32(o + 180, 0);
  }
  void Place(float x, float z) {
    WriteF32(o + 88, x);
    WriteF32(o + 96, z);
    WriteF32(vehicle + 12, x);
    WriteF32(vehicle + 20, z);
  }
  void Step() { Call(slots::UpdateActiveObject, {vehicle}); }
  void Reset() {
    log.Clear();
    targets.clear();
    corners.clear();
    log_line.clear();
  }

  bool real_ramp = false;   // the real angle ramp in place of the double
  bool real_floor = false;  // the real floor fit in place of the double
  uint32_t vehicle = 0, o = 0;
  CallRecorder* commands = nullptr;
  uint32_t near = 1, clear = 1, contact_free = 1;
  int32_t hit = -1;
  size_t off_floor = 0;  // 1-based index of the walk that fails, 0 none
  bool snap = true;
  float turn_by = 0.0f;
  std::vector<float> targets;
  std::vector<std::pair<float, float>> corners;
  std::vector<std::vector<float>> log_line;
  uint32_t line_slot = 0, line_word = 0, hit_mask = 0;
  float hit_args[5] = {};
};

TEST_F(VehicleTest, TheSpeedRampsTowardItsTargetAndAFinishedOrAbsentRampLeavesIt) {
  struct Case {
    const char* name;
    float left, dt, speed_after, left_after;
  };
  const Case cases[] = {
      {"a quarter of the way", 4.0f, 1.0f, 2.0f, 3.0f},
      {"time left equals the frame time", 1.0f, 1.0f, 8.0f, 0.0f},
      {"time left zero: lands", 0.0f, 1.0f, 8.0f, -1.0f},
      {"no ramp", -1.0f, 1.0f, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteF32(o + 136, 0.0f);
    WriteF32(o + 160, 8.0f);
    WriteF32(o + 164, c.left);
    WriteF32(kFrameStepFloat, c.dt);
    Step();  // a free drive leaves the speed to the ramp
    EXPECT_FLOAT_EQ(ReadF32(o + 136), c.speed_after);
    EXPECT_FLOAT_EQ(ReadF32(o + 164), c.left_after);
    EXPECT_FLOAT_EQ(ReadF32(o + 160), 8.0f);
  }
  EXPECT_EQ(commands->count(), 4u);
  EXPECT_EQ(commands->last().r[0], o);
  EXPECT_EQ(commands->last().r[1], 1u);
}

TEST_F(VehicleTest, TheEngineRunsNearAPlayerWhileMovingOrAboutToAndAWreckIsSilent) {
  struct Case {
    const char* name;
    uint32_t flags12;
    uint8_t destroyed;
    float damage, target;
    uint32_t near, paused;
    bool was_playing, playing_after;
    size_t started;
  };
  const Case cases[] = {
      {"about to move, near", 0, 0, 0, 5.0f, 1, 0, false, true, 1},
      {"already playing: positioned only", 0, 0, 0, 5.0f, 2, 0, true, true, 0},
      {"still: stopped", 0, 0, 0, 0.0f, 1, 0, true, false, 0},
      {"far: stopped", 0, 0, 0, 5.0f, 0, 0, true, false, 0},
      {"paused: not started", 0, 0, 0, 5.0f, 1, 1, false, false, 0},
      {"silent set-up: left alone", kVehicleSilent, 0, 0, 0.0f, 1, 0, true, true, 0},
      {"destroyed, damage 10", 0, 0x80, 10.0f, 5.0f, 1, 0, true, false, 0},
      {"destroyed, damage -4 runs on", 0, 0x80, -4.0f, 5.0f, 1, 0, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playing.clear();
    const size_t before = play_sound->count();
    WriteU32(o + 184, 0);
    if (c.was_playing) {
      WriteU32(o + 184, 0x7000);
      playing.insert(0x7000);
    }
    WriteU32(o + 12, c.flags12);
    WriteU8(o + 2, c.destroyed);
    WriteF32(o + 112, c.damage);
    WriteF32(o + 136, 0.0f);
    WriteF32(o + 160, c.target);
    WriteF32(o + 164, -1.0f);
    near = c.near;
    WriteU32(kGamePausedWord, c.paused);
    log.Clear();
    Step();
    EXPECT_EQ(play_sound->count() - before, c.started);
    if (c.started != 0) {
      EXPECT_EQ(play_sound->last().r[1], 65u);
      EXPECT_EQ(play_sound->last().r[2], o + 184);
      EXPECT_EQ(play_sound->last().r[5], 4897u);
    }
    const uint32_t slot = ReadU32(o + 184);
    EXPECT_EQ(slot != 0 && playing.count(slot) != 0, c.playing_after);
  }
}

TEST_F(VehicleTest, TheHeadingTargetComesFromTheOrientationOrTheCurrentPad) {
  WriteF32(o + 136, 1.0f);
  // No path, heading flag: the facing row (x 1, z 0) is a quarter turn.
  WriteF32(o + 56, 1.0f);
  WriteF32(o + 64, 0.0f);
  WriteU32(o + 8, kVehicleHeadingFromOrientation);
  snap = false;
  Step();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_NEAR(targets[0], kPi / 2, 1e-6);
  EXPECT_EQ(ReadU32(o + 8) & kVehicleHeadingFromOrientation, 0u);
  EXPECT_EQ(log.Count("ActiveObjectMotionStep"), 2u);  // for the heading, then after the drive
  // No flag: the heading is its own target.
  Reset();
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 172, 0.5f);
  Step();
  EXPECT_FLOAT_EQ(targets[0], 0.5f);
  EXPECT_EQ(log.Count("ActiveObjectMotionStep"), 1u);
  // A path: the pad at (-3, 0) from the origin lies at three quarters of a turn.
  Pad(4, -3.0f, 0.0f);
  Path({4});
  Place(0.0f, 0.0f);
  Reset();
  WriteF32(o + 136, 1.0f);
  WriteU32(o + 8, kVehicleHeadingFromOrientation);
  Step();
  EXPECT_NEAR(targets[0], 1.5f * kPi, 1e-6);
  EXPECT_NEAR(ReadF32(o + 172), 1.5f * kPi, 1e-6);
  EXPECT_EQ(log.Count("ActiveObjectMotionStep"), 2u);
  // Not moving: neither turn nor drive.
  Reset();
  WriteF32(o + 136, 0.0f);
  Step();
  EXPECT_TRUE(targets.empty());
  EXPECT_TRUE(log_line.empty());
}

TEST_F(VehicleTest, APadStraightAheadNeedsNoTurnAndTheTurnStopsOnTheHeadingAtLowSpeed) {
  Pad(4, 0.2f, 5.0f);  // within the look-ahead of the ray along +z
  Path({4});
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 172, 0.0f);
  snap = false;
  Step();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_FLOAT_EQ(targets[0], 0.0f);
  Pad(4, 3.0f, 5.0f);  // off the ray: turn toward it
  Place(0, 0);
  WriteU32(o + 180, 0);
  Reset();
  Step();
  EXPECT_NEAR(targets[0], std::atan2(3.0f, 5.0f), 1e-6);

  struct Case {
    float turn;
    float after;
  };
  for (const Case& c : {Case{0.04f, 0.0f}, Case{-0.04f, 0.0f}, Case{0.05f, 0.05f}, Case{0.2f, 0.2f}}) {
    SCOPED_TRACE(c.turn);
    WriteU32(o + 176, 0);
    WriteF32(o + 136, 1.0f);
    WriteF32(o + 172, 1.0f);
    WriteF32(o + 168, c.turn);
    snap = true;
    Step();
    EXPECT_FLOAT_EQ(ReadF32(o + 168), c.after);
  }
}

TEST_F(VehicleTest, ADriveTestsTheGroundThenTheFootprintAndMovesThingAndObject) {
  Place(4.0f, 6.0f);
  WriteF32(vehicle + 12, 4.5f);  // the thing's own place starts the line
  WriteF32(o + 136, 2.0f);
  WriteF32(o + 172, kPi / 2);  // along +x
  WriteF32(kNodes + 0x80 + 0x18, -2.0f);
  WriteF32(ObjectAt(1) + 0x200 + 20, 1.5f);  // length -3
  turn_by = 0.1f;
  Step();
  const float h = kPi / 2 + 0.1f, drift = -3.0f * std::sin(0.1f);
  const float nx = 4.0f + std::sin(h) * 2.0f - std::cos(h) * drift, nz = 6.0f + std::cos(h) * 2.0f + std::sin(h) * drift;
  ASSERT_EQ(log_line.size(), 1u);
  const std::vector<float> want{4.5f, 6.0f, nx, nz, 0.0f, 1.0f, 0.0f, 1.0f};
  for (unsigned i = 0; i < 8; ++i) EXPECT_NEAR(log_line[0][i], want[i], 1e-5) << i;
  EXPECT_EQ(line_word, kGround);
  EXPECT_EQ(line_slot, 31u);
  const float hit_want[5] = {nx, nz, 0.5f, 0.0f, 1.0f};
  for (unsigned i = 0; i < 5; ++i) EXPECT_NEAR(hit_args[i], hit_want[i], 1e-5) << i;
  EXPECT_EQ(hit_mask, 31u);
  EXPECT_NEAR(ReadF32(o + 88), nx, 1e-5);
  EXPECT_NEAR(ReadF32(o + 96), nz, 1e-5);
  EXPECT_NEAR(ReadF32(vehicle + 12), nx, 1e-5);
  EXPECT_NEAR(ReadF32(vehicle + 20), nz, 1e-5);
  EXPECT_EQ(ReadU32(vehicle + 24), kAhead);
  EXPECT_EQ(log.Only({"ObjectMatrixStep", "PlaceObject", "ActiveObjectMotionStep", "ObjectLightColourStep",
                      "ObjectFloatStep"}),
            (std::vector<std::string>{"ObjectMatrixStep", "PlaceObject", "ActiveObjectMotionStep",
                                      "ObjectLightColourStep", "ObjectFloatStep"}));
  // Five footprint points from the new place, through the orientation's rows
  // (identity here): the four corners and the nose.
  ASSERT_EQ(corners.size(), 5u);
  EXPECT_NEAR(corners[0].first, nx - 1.0f, 1e-5);
  EXPECT_NEAR(corners[0].second, nz - 2.0f, 1e-5);
  EXPECT_NEAR(corners[4].first, nx, 1e-5);
  EXPECT_NEAR(corners[4].second, nz + 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 2.0f);
}

TEST_F(VehicleTest, ABlockStopsTheVehiclePutsItBackAndRestartsOnlyAFinishedRamp) {
  struct Case {
    const char* name;
    uint32_t clear;
    int32_t hit;
    uint32_t contact_free;
    size_t off_floor;
    float left;
    bool moved;
  };
  const Case cases[] = {
      {"line blocked", 0, -1, 1, 0, -1.0f, false},
      {"something near the new place", 1, 0, 1, 0, -1.0f, false},
      {"touching a neighbour", 1, -1, 0, 0, -1.0f, true},
      {"a corner off the floor", 1, -1, 1, 3, -1.0f, true},
      {"the nose off the floor, ramp running", 1, -1, 1, 5, 1.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Place(1.0f, 2.0f);
    WriteU32(vehicle + 24, kGround);
    WriteF32(o + 136, 3.0f);
    WriteF32(o + 160, 3.0f);
    WriteF32(o + 164, c.left);
    WriteF32(o + 172, 0.4f);
    WriteF32(o + 168, 0.01f);
    turn_by = 0.2f;
    clear = c.clear;
    hit = c.hit;
    contact_free = c.contact_free;
    off_floor = c.off_floor;
    Step();
    const bool running = c.left >= 0.0f;
    EXPECT_FLOAT_EQ(ReadF32(o + 136), 0.0f);
    EXPECT_FLOAT_EQ(ReadF32(o + 164), running ? c.left - 1.0f : 2.0f);
    EXPECT_FLOAT_EQ(ReadF32(o + 160), 3.0f);
    EXPECT_FLOAT_EQ(ReadF32(o + 172), 0.4f);
    EXPECT_FLOAT_EQ(ReadF32(o + 168), 0.01f);
    EXPECT_FLOAT_EQ(ReadF32(o + 88), 1.0f);
    EXPECT_FLOAT_EQ(ReadF32(o + 96), 2.0f);
    EXPECT_FLOAT_EQ(ReadF32(vehicle + 12), 1.0f);
    EXPECT_FLOAT_EQ(ReadF32(vehicle + 20), 2.0f);
    EXPECT_EQ(ReadU32(vehicle + 24), kGround);
    EXPECT_EQ(log.Count("ObjectMatrixStep"), c.moved ? 2u : 0u);
    EXPECT_EQ(log.Count("ActiveObjectMotionStep"), 0u);
  }
}

TEST_F(VehicleTest, AVehicleDrivesItsPathPadByPadAndStopsAtItsEnd) {
  Pad(1, 0.0f, 10.0f);
  Pad(2, 10.0f, 10.0f);
  Path({1, 2});
  WriteF32(kImageContact, 0.5f);  // a pad counts as passed within half a unit
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 160, 1.0f);
  std::vector<uint32_t> entries;
  int steps = 0;
  for (; steps < 40 && ReadU32(o + 176) != 0; ++steps) {
    Step();
    entries.push_back(ReadU32(o + 180));
  }
  EXPECT_EQ(ReadU32(o + 176), 0u);  // the path is forgotten at its end
  EXPECT_EQ(ReadU32(o + 180), 2u);  // left on the end entry
  EXPECT_FLOAT_EQ(ReadF32(o + 160), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(o + 164), 2.0f);
  // Ten steps up to the first pad, ten across to the second.
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(entries[8], 0u);
  EXPECT_EQ(entries[9], 1u);
  EXPECT_NEAR(ReadF32(o + 88), 10.0f, 1e-4);
  EXPECT_NEAR(ReadF32(o + 96), 10.0f, 1e-4);
  // It then slows to a stop over the restart time and stays.
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 0.5f);
  Step();
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 0.0f);
  const float x = ReadF32(o + 88);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 88), x);
}

// On a player's copy the vehicle's words read 0: it faces each pad at once,
// passes it within 20, takes its speeds at once and tests its way at its
// centre; its engine fades over a door sound's distances. It still drives
// its path to the end (at 0 it never turned and drove past its pads).
TEST_F(VehicleTest, WithoutItsImageWordsAVehicleStillDrivesItsPathToTheEnd) {
  UnplacedNotes notes;
  for (uint32_t w = kImageVehicleSoundNear; w <= kImageVehicleRestart; w += 4) WriteU32(w, 0);
  for (uint32_t w : {kImageObjectRange, kImageContact}) WriteU32(w, 0);
  std::vector<double> distances;
  DoorSoundDistancesRecorded(distances);
  Pad(1, 0.0f, 50.0f);
  Pad(2, 50.0f, 50.0f);
  Path({1, 2});
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 160, 1.0f);
  int steps = 0;
  for (; steps < 200 && ReadU32(o + 176) != 0; ++steps) Step();
  EXPECT_EQ(ReadU32(o + 176), 0u);
  EXPECT_EQ(ReadU32(o + 180), 2u);
  EXPECT_LT(steps, 100);
  // Stopped within a step of 20 short of the second pad.
  EXPECT_NEAR(std::hypot(ReadF32(o + 88) - 50.0f, ReadF32(o + 96) - 50.0f), 20.0f, 1.0f);
  EXPECT_TRUE(targets.empty());  // no ramp of the heading
  EXPECT_EQ(distances, (std::vector<double>{5.0, 50.0}));
  EXPECT_EQ(notes.About("kImageContact"), "kImageContact reads 0: a vehicle passes its pads within 20 units");
  EXPECT_TRUE(notes.Named("kImageVehicleTurnTop"));
  EXPECT_TRUE(notes.Named("kImageVehicleLookAhead"));
  EXPECT_TRUE(notes.Named("kImageVehicleRestart"));
  EXPECT_TRUE(notes.Named("kImageVehicleSoundNear"));
}

TEST_F(VehicleTest, WheelsRollWithTheDistanceTheirSpreadAndTheFrontPairSteers) {
  WriteF32(o + 136, 0.0f);
  Step();  // contacts taken
  // The part array is taken anew in every drawn step.
  const auto at = [&](uint32_t part, uint32_t i) {
    return ReadF32(ReadU32(ObjectAt(1) + 0x200 + 12) + 64 * part + 4 * i);
  };
  // The spread is added to the first wheel of a pair and taken from the second.
  EXPECT_FLOAT_EQ(ReadF32(kWheelScratch), -0.75f);
  EXPECT_FLOAT_EQ(ReadF32(kWheelScratch + 28), 0.75f);
  EXPECT_FLOAT_EQ(ReadF32(kWheelScratch + 56), -0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kWheelScratch + 84), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(o + 188), -0.75f);
  EXPECT_FLOAT_EQ(ReadF32(o + 196), 2.0f);
  float spins[4];
  for (uint32_t w = 0; w < 4; ++w) spins[w] = ReadF32(o + 140 + 4 * w);
  Place(0.0f, 0.5f);
  Step();  // half a unit: a wheel one across turns by 0.5 * 2 pi / pi = 1
  for (uint32_t w = 0; w < 4; ++w) {
    float want = spins[w] + 1.0f;
    if (want >= 2 * kPi) want -= 2 * kPi;
    EXPECT_NEAR(ReadF32(o + 140 + 4 * w), want, 1e-5) << w;
  }
  // Rear wheel 3 at its spread offset on matrix 0, turned about X.
  EXPECT_NEAR(at(3, 12), -0.5f, 1e-5);
  EXPECT_NEAR(at(3, 14), 0.0f + 0.5f, 1e-5);  // wheel 3 sits at z 0 in this fixture
  EXPECT_NEAR(at(3, 5), std::cos(ReadF32(o + 148)), 1e-5);
  EXPECT_NEAR(at(3, 6), std::sin(ReadF32(o + 148)), 1e-5);

  // Moving and turning: the front wheels steer by at least the turn speed.
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 168, 0.1f);
  WriteF32(kNodes + 0x80 + 0x18, 2.0f);  // length 2
  turn_by = 0.0f;
  snap = false;
  Step();
  const float steer = std::atan2(2.0f * std::sin(0.1f), std::cos(0.1f));
  EXPECT_NEAR(ReadF32(o + 156), 2 * kPi - steer, 1e-5);
  // Wheel 1 turned about Y by -(full turn - steer), i.e. by steer, after its roll.
  const float roll = ReadF32(o + 140);
  EXPECT_NEAR(at(1, 0), std::cos(steer), 1e-4);
  EXPECT_NEAR(at(1, 5), std::cos(roll), 1e-4);
  WriteF32(o + 168, -0.1f);
  Step();
  EXPECT_NEAR(ReadF32(o + 156), steer, 1e-5);
}

// A model without one of its four wheel nodes gets no wheels: neither the
// wheel copies nor the part matrices are written.
TEST_F(VehicleTest, AModelWithoutAWheelNodeGetsNoWheels) {
  for (uint32_t missing : {1u, 4u}) {
    const uint32_t node = ReadU32(o + 0x2C0 + 4 * missing);
    WriteU32(o + 0x2C0 + 4 * missing, 0);
    for (uint32_t k = 0; k < 4 * 28; k += 4) WriteU32(kWheelScratch + k, 0xA5A5A5A5);
    Step();
    for (uint32_t k = 0; k < 4 * 28; k += 4) EXPECT_EQ(ReadU32(kWheelScratch + k), 0xA5A5A5A5u) << missing << " " << k;
    WriteU32(o + 0x2C0 + 4 * missing, node);
  }
  Step();
  EXPECT_FLOAT_EQ(ReadF32(kWheelScratch + 84), 0.5f) << "all four: the wheels are placed";
}

class VehicleRampPairTest : public VehicleTest {
 protected:
  void SetUp() override {
    real_ramp = true;
    VehicleTest::SetUp();
    WriteF32(kRampWrapLower, -kPi);
    WriteF32(kImageHalf, 0.5f);
  }
};

TEST_F(VehicleRampPairTest, TheRealRampTurnsTheVehicleTowardItsPadByItsTurnAcceleration) {
  Pad(3, std::sin(0.35f) * 20.0f, std::cos(0.35f) * 20.0f);
  Path({3});
  WriteF32(o + 136, 1.0f);
  Step();
  EXPECT_NEAR(ReadF32(o + 168), 0.1f, 1e-6);
  EXPECT_NEAR(ReadF32(o + 172), 0.1f, 1e-6);
  Step();  // still outside the braking distance: it speeds up to 0.2
  EXPECT_NEAR(ReadF32(o + 172), 0.3f, 1e-5);
}

class VehicleFloorPairTest : public VehicleTest {
 protected:
  void SetUp() override {
    real_floor = true;
    VehicleTest::SetUp();
    // The floor fit also reads entry 6 for the body's height offset.
    const uint32_t n = kNodes + 0x40 * 6;
    WriteU32(n + 4, n + 0x10);
    WriteF32(n + 0x10 + 12, 0.25f);
    WriteU32(o + 0x2C0 + 24, n);
    WriteF32(ObjectAt(1) + 0x200 + 20, 2.0f);  // model scale
  }
};

TEST_F(VehicleFloorPairTest, TheRealFloorFitSetsTheVehicleUprightAlongItsNewHeadingAfterTheDrive) {
  WriteF32(o + 136, 1.0f);
  WriteF32(o + 172, 0.6f);
  ground = 3.0f;
  Step();
  // A level floor under all four wheels: the orientation is the heading's
  // rotation about Y times the model scale, and the body stands on the floor.
  EXPECT_NEAR(ReadF32(o + 24), 2.0f * std::cos(0.6f), 1e-5);
  EXPECT_NEAR(ReadF32(o + 28), 0.0f, 1e-5);
  EXPECT_NEAR(ReadF32(o + 32), -2.0f * std::sin(0.6f), 1e-5);
  EXPECT_NEAR(ReadF32(o + 44), 2.0f, 1e-5);
  EXPECT_NEAR(ReadF32(o + 92), 3.0f - 0.25f * 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(ReadF32(vehicle + 16), ReadF32(o + 92));
}

}  // namespace

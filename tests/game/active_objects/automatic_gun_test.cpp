// Automatic guns through the object frame step: looking around, tracking
// the player (range, facing window, sight line, memory), the on-target flag
// and the barrel spin, the firing (sounds, barrels, muzzle, hits, marks,
// tracers) and the head's part matrices.
#include <cmath>
#include <deque>

#include "support/unplaced_notes.h"
#include "active_objects/machines.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "core_matrix/matrix.h"
#include "object_step_bench.h"
#include "support/item_table_builder.h"
#include "unplaced_values/built_in_block.h"
#include "game_state.h"
#include "image_constants.h"
#include "active_objects/active_objects.h"
#include "active_objects/proximity.h"
#include "player_control/hit_effects.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr float kPi = 3.14159265f;
constexpr float kRight = kPi / 2;  // the player at +x lies at a quarter turn

class AutomaticGunTest : public ObjectStepBench {
 protected:
  static constexpr uint32_t kNodes = kFixture + 0x9C000;   // node records 0x40 apart, data at +0x10
  static constexpr uint32_t kBarrel = kFixture + 0x9D000;  // barrel model, header +0x40, list +0x80
  static constexpr uint32_t kTracer = kFixture + 0x9D800;
  static constexpr uint32_t kBarrelPart = kFixture + 0x9D900;
  static constexpr uint32_t kGunTriangle = 0x1234, kBodyTriangle = 0x5678;

  void SetUp() override {
    ObjectStepBench::SetUp();
    WriteF32(kFullTurnRadians, 2 * kPi);
    WriteF32(kHalfTurn, kPi);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageObjectAngleFactor, 0.1f);
    WriteF32(kImageObjectRange, 0.5f);
    WriteF32(kImageGunPitchRange, 2.0f);
    WriteF32(kImageGunLookYawAccel, 0.01f);
    WriteF32(kImageGunLookYawTop, 0.02f);
    WriteF32(kImageGunLookPitchAccel, 0.03f);
    WriteF32(kImageGunLookPitchTop, 0.04f);
    WriteF32(kImageGunWindowLow, -0.5f);
    WriteF32(kImageGunWindowHigh, 0.5f);
    WriteF32(kImageGunTrackAccel, 0.05f);
    WriteF32(kImageGunSwayRate, kPi / 80);  // game time 1000 -> 40 -> sine 1
    WriteF32(kImageGunSwaySize, 100.0f);
    WriteF32(kImageGunSpinUp, 0.5f);
    WriteF32(kImageGunSpinTop, 1.2f);
    WriteF32(kImageGunSpinDecay, 0.5f);
    WriteF32(kImageGunSpinFloor, 0.2f);
    WriteF32(kImageGunHeadYaw, 0.25f);
    WriteF32(kImageGunShotRange, 150.0f);
    WriteF32(kImageGunPullBack, 1.0f);
    WriteF32(kImageGunHitDistance, 200.0f);
    WriteF32(kImageGunHitRate, 0.5f);
    WriteF32(kImageGunDamage, 2.0f);
    WriteF32(kImageGunTracerLongest, 100.0f);
    WriteF32(kImageGunTracerLeast, 5.0f);
    WriteF32(kImageGunTracerWidth, 0.01f);
    WriteF32(kImageGunAimHeight, 2.0f);
    WriteF32(kDifficultyFactors + 8, 0.5f);
    WriteF32(kDifficultyFactors + 12, 1.5f);
    WriteU32(kGameTime, 1000);

    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      float a = std::atan2(static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64));
      if (a < 0) a += 2 * kPi;
      c.f1.f64 = a;
    });
    if (!real_aim) {
      Double(slots::AimSpreadForDistance, [this](PPCContext& c, uint8_t*) {
        spread_args.push_back(static_cast<float>(c.f1.f64));
        c.f1.f64 = tolerance;
      });
      Double(slots::RampAngleToTarget, [this](PPCContext& c, uint8_t* b) {
        ramps.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64), static_cast<float>(c.f3.f64),
                         static_cast<float>(c.f4.f64)});
        if (snap) StoreF32(b, c.r3.u32, static_cast<float>(c.f1.f64));
      });
    }
    Double(slots::SetPlayerPositionEnabled, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, Body(0));
      events.push_back(c.r4.u32 == 0 ? "body out" : "body in");
    });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      events.push_back("line");
      Line l;
      l.word = Load32(b, c.r3.u32);
      for (unsigned i = 0; i < 8; ++i) l.f[i] = static_cast<float>(c.fpr(1 + i).f64);
      l.slot = StackArgument(b, c, 10);
      lines.push_back(l);
      Store32(b, c.r3.u32, line_end);
      c.r3.u64 = clear;
    });
    Double(slots::ClearCollisionResult, [this](PPCContext&, uint8_t*) { events.push_back("clear result"); });
    Double(slots::LastHitWallCrossing, [this](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r5.u32, wall_x);
      StoreF32(b, c.r5.u32 + 4, 0.0f);
      StoreF32(b, c.r5.u32 + 8, 0.0f);
    });
    Double(slots::ModelPartMatrix, [this](PPCContext& c, uint8_t*) {
      part_nodes.push_back(c.r4.u32);
      c.r3.u64 = part_matrix;
    });
    Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t*) { c.r3.u64 = walk; });
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 0x30; });
    if (!real_player_items) {
      Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) {
        EXPECT_EQ(c.r3.u32, 14u);
        c.f1.f64 = 2.0;
      });
      Double(slots::CurrentPlayerGaugeNonNegative, [this](PPCContext& c, uint8_t*) {
        c.r3.u64 = gauge.empty() ? 0 : gauge.front();
        if (!gauge.empty()) gauge.pop_front();
      });
    }
    take_hit = &Double(slots::PlayerTakeHitChecked);
    mark = &Double(slots::RegisterPendingEntry, [](PPCContext& c, uint8_t* b) {
      EXPECT_FLOAT_EQ(LoadF32(b, c.r3.u32), 39.0f);  // the wall at 40, pulled back by 1
      EXPECT_EQ(c.r4.u32, 1u);
      EXPECT_FLOAT_EQ(static_cast<float>(c.f1.f64), 1.0f);
    });
    ricochet = &Double(slots::PlayRandomSoundAtPoint);
    body_sound = &Double(slots::PlayRandomSoundAtObject);

    gun = Object(1, 13, 0, 5);
    o = Owner(gun);
    WriteU32(gun + 24, kGunTriangle);
    WriteU32(Body(0) + 24, kBodyTriangle);
    line_end = kBodyTriangle;
    WriteF32(o + 144, kRight);
    WriteF32(o + 132, kRight);
    WriteF32(o + 136, 1.0f);
    WriteF32(o + 140, -1.0f);
    WriteF32(o + 164, 0.1f);
    WriteF32(o + 168, 150.0f);
    WriteU32(o + 184, static_cast<uint32_t>(-1));
    WriteU32(o + 188, static_cast<uint32_t>(-1));
    WriteU32(o + 204, kTracer);
    WriteU32(o + 128, kBarrel);
    WriteU32(kBarrel + 8, kBarrel + 0x40);
    WriteU32(kBarrel + 0x40 + 8, kBarrel + 0x80);
    WriteU16(kBarrel + 0x40 + 14, 1);  // no muzzle entries
    for (uint32_t k = 0; k < 16; ++k) WriteF32(kBarrelPart + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  }
  // A node record whose data starts with the offset.
  uint32_t Node(uint32_t k, float x, float y, float z) {
    const uint32_t n = kNodes + 0x40 * k;
    WriteU32(n + 4, n + 0x10);
    WriteF32(n + 0x10, x);
    WriteF32(n + 0x14, y);
    WriteF32(n + 0x18, z);
    return n;
  }
  void GunEntry(uint32_t k, uint32_t node) { WriteU32(o + 0x2C0 + 4 * k, node); }
  void BarrelEntries(uint16_t parts, std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
    WriteU16(kBarrel + 0x40 + 14, parts);
    for (auto [k, node] : entries) WriteU32(kBarrel + 0x80 + 4 * k, node);
  }
  // Firing alone: a gun that holds still and is on target.
  void FiringOnly() {
    WriteU32(o + 12, kGunLookAround | kGunHoldStill);
    WriteU32(o + 208, 1);
  }
  void Step() { Call(slots::UpdateActiveObject, {gun}); }
  void StepAt(uint32_t time) {
    WriteU32(kGameTime, time);
    Step();
  }
  void Reset() {
    events.clear();
    ramps.clear();
    spread_args.clear();
    lines.clear();
  }

  struct Ramp {
    float target, accel, decel, top;
  };
  struct Line {
    uint32_t word = 0, slot = 0;  // the kind mask travels in the stack slot
    float f[8] = {};
  };
  bool real_aim = false;           // the real ramp and aim tolerance in place of the doubles
  bool real_player_items = false;  // the real item property and player gauge
  uint32_t gun = 0, o = 0;
  float tolerance = 0.05f, wall_x = 40.0f;
  bool snap = true;
  uint32_t clear = 1, line_end = 0, walk = 1, part_matrix = 0;
  std::deque<uint32_t> gauge;
  std::vector<std::string> events;
  std::vector<Ramp> ramps;
  std::vector<float> spread_args;
  std::vector<Line> lines;
  std::vector<uint32_t> part_nodes;
  CallRecorder *take_hit = nullptr, *mark = nullptr, *ricochet = nullptr, *body_sound = nullptr;
};

TEST_F(AutomaticGunTest, LookingAroundPicksNewTargetsOnlyOnArrivalAndAHeldGunNeverMoves) {
  WriteU32(o + 12, kGunLookAround);
  WriteF32(o + 144, 1.0f);
  WriteF32(o + 132, 1.0f);
  WriteF32(o + 156, 0.2f);
  WriteF32(o + 152, 0.3f);  // pitch still on its way: no new targets
  snap = false;
  Step();
  EXPECT_EQ(random_draws, 0);
  ASSERT_EQ(ramps.size(), 2u);
  EXPECT_FLOAT_EQ(ramps[0].target, 1.0f);
  EXPECT_FLOAT_EQ(ramps[0].accel, 0.01f);
  EXPECT_FLOAT_EQ(ramps[0].decel, 0.01f);
  EXPECT_FLOAT_EQ(ramps[0].top, 0.02f);
  EXPECT_FLOAT_EQ(ramps[1].target, 0.3f);
  EXPECT_FLOAT_EQ(ramps[1].accel, 0.03f);
  EXPECT_FLOAT_EQ(ramps[1].top, 0.04f);

  WriteF32(o + 156, 0.3f);  // both arrived: U1 = 0.5, U2 = 0.25
  randoms = {0, 0x40000000, 0, 0x20000000};
  Reset();
  Step();
  EXPECT_EQ(random_draws, 4);
  EXPECT_FLOAT_EQ(ReadF32(o + 152), (0.5f * 2.0f + 1.0f) * 0.1f);
  EXPECT_FLOAT_EQ(ReadF32(o + 132), 0.25f * 2 * kPi);

  WriteU32(o + 12, kGunLookAround | kGunHoldStill);
  snap = true;
  Reset();
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 144), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(o + 156), 0.3f);
  EXPECT_FLOAT_EQ(ReadF32(o + 132), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(o + 152), 0.3f);
  EXPECT_EQ(random_draws, 4);
  EXPECT_TRUE(events.empty());
}

TEST_F(AutomaticGunTest, TrackingNeedsRangeFacingWindowYawBoundsAndAClearLineEndingAtThePlayer) {
  struct Case {
    const char* name;
    uint32_t flags8;
    float range, yaw, base_yaw;
    uint32_t clear, end;
    int32_t last_seen;
    bool line;
    uint32_t on_target;
    int32_t seen_after, tight_after;
    float pitch_to;  // the pitch's ramp target; kAim: toward the player
  };
  const uint32_t alert = 0x40000000, alert2 = 0x20000000, ranged = kGunRangeWhileAlerted;
  const int32_t never = -1;
  // The rest pitch and the current one differ: a gun that does not track
  // pitches back to rest, one that remembers the player holds its pitch.
  const float rest = 0.25f, held = 0.0f, kAim = -1.0f;
  const Case cases[] = {
      {"seen ahead", 0, 150, kRight, kRight, 1, kBodyTriangle, never, true, 1, 1000, 1000, kAim},
      {"alert cleared on sight", alert, 150, kRight, kRight, 1, kBodyTriangle, never, true, 1, 1000, 1000, kAim},
      {"out of range", 0, 50, kRight, kRight, 1, kBodyTriangle, never, false, 0, never, never, rest},
      {"alerted ignores range", alert2, 50, kRight, kRight, 1, kBodyTriangle, never, true, 1, 1000, 1000, kAim},
      {"alerted but range-limited", alert2 | ranged, 50, kRight, kRight, 1, kBodyTriangle, never, false, 0, never,
       never, rest},
      {"player behind the facing window", 0, 150, kRight + 0.8f, kRight + 0.8f, 1, kBodyTriangle, never, false, 0,
       never, never, rest},
      {"alerted turns to a player behind", alert, 150, kRight + 0.8f, kRight + 0.8f, 1, kBodyTriangle, never, true, 1,
       1000, 1000, kAim},
      {"outside the yaw bounds: no line", 0, 150, kRight, kRight + 2, 1, kBodyTriangle,
       never, false, 0, never, never, rest},
      {"blocked, never seen: stops at once", 0, 150, kRight, kRight, 0, kBodyTriangle,
       never, true, 0, never, never, rest},
      {"blocked, seen 100 ticks ago: holds", 0, 150, kRight, kRight, 0, kBodyTriangle, 900, true, 1, 900, never, held},
      {"blocked, seen 120 ticks ago: forgotten", 0, 150, kRight, kRight, 0, kBodyTriangle,
       880, true, 0, 880, never, rest},
      {"line ends elsewhere", 0, 150, kRight, kRight, 1, 0x9999, never, true, 0, never, never, rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteU32(o + 8, c.flags8);
    WriteF32(o + 168, c.range);
    WriteF32(o + 144, c.yaw);
    WriteF32(o + 132, c.base_yaw);
    WriteF32(o + 152, rest);
    WriteF32(o + 156, held);
    WriteU32(o + 184, static_cast<uint32_t>(c.last_seen));
    WriteU32(o + 188, static_cast<uint32_t>(never));
    WriteU32(o + 208, 0);
    clear = c.clear;
    line_end = c.end;
    Step();
    EXPECT_EQ(!lines.empty(), c.line);
    EXPECT_EQ(ReadU32(o + 208), c.on_target);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(o + 184)), c.seen_after);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(o + 188)), c.tight_after);
    ASSERT_EQ(ramps.size(), 2u);
    if (c.pitch_to != kAim) {
      EXPECT_FLOAT_EQ(ramps[1].target, c.pitch_to);
    }
    if (c.seen_after == 1000) {
      EXPECT_EQ(ReadU32(o + 8) & kGunAlerted, 0u);
    }
    EXPECT_EQ(ReadU32(gun + 24), kGunTriangle);  // the line walks a copy
  }
}

TEST_F(AutomaticGunTest, TheSightLineRunsFromGunToBodyWithTheBodyTakenOutAndTheAimFollowsThePlayer) {
  WriteF32(Body(0) + 16, 12.0f);  // 10 above the aim height
  WriteF32(gun + 16, 0.5f);
  Step();  // then fires: the shot line follows
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"body out", "line", "body in"}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].word, kGunTriangle);
  const float want[8] = {0.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.5f, 12.0f, 12.0f};
  for (unsigned i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(lines[0].f[i], want[i]) << i;
  EXPECT_EQ(lines[0].slot, 27u);
  ASSERT_EQ(ramps.size(), 2u);
  EXPECT_FLOAT_EQ(ramps[0].target, kRight);
  EXPECT_NEAR(ramps[1].target, std::atan2(10.0f, 100.0f), 1e-6);
  EXPECT_FLOAT_EQ(ramps[0].accel, 0.05f);
  EXPECT_FLOAT_EQ(ramps[0].decel, 0.05f);
  EXPECT_FLOAT_EQ(ramps[0].top, 0.1f);
  // Tolerance from the flat distance, asked again once the gun tracks.
  EXPECT_EQ(spread_args, (std::vector<float>{10000.0f, 10000.0f}));
  Reset();
  WriteU32(o + 8, kGunTolerance3d);
  Step();
  EXPECT_EQ(spread_args, (std::vector<float>{10100.0f, 10000.0f}));
}

TEST_F(AutomaticGunTest, OnTargetIsTightWideOrRememberedAndTheSwayStaysInTheYawBounds) {
  snap = false;
  WriteF32(kImageGunWindowLow, -1.5f);
  WriteF32(kImageGunWindowHigh, 1.5f);
  struct Case {
    const char* name;
    float yaw_error;
    int32_t last_seen;
    uint32_t on_target;
    int32_t seen_after, tight_after;
  };
  const Case cases[] = {
      {"tight", 0.04f, -1, 1, 1000, 1000},
      {"wide", 0.4f, -1, 1, 1000, -1},
      {"too far off", 0.6f, -1, 0, -1, -1},
      {"too far off but remembered", 0.6f, 990, 1, 990, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteF32(o + 144, kRight - c.yaw_error);
    WriteF32(o + 132, kRight);
    WriteU32(o + 184, static_cast<uint32_t>(c.last_seen));
    WriteU32(o + 188, static_cast<uint32_t>(-1));
    WriteU32(o + 208, 0);
    Step();
    EXPECT_EQ(ReadU32(o + 208), c.on_target);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(o + 184)), c.seen_after);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(o + 188)), c.tight_after);
  }
  // On target last step: the sway (+2 here) is clamped to the upper yaw bound.
  WriteF32(kImageGunSwaySize, 40.0f);
  Reset();
  WriteF32(o + 144, kRight);
  WriteU32(o + 208, 1);
  Step();
  ASSERT_EQ(ramps.size(), 2u);
  EXPECT_NEAR(ramps[0].target, kRight + 1.0f, 1e-5);
}

TEST_F(AutomaticGunTest, TheBarrelSpinsUpOnTargetToItsTopAndWindsDownPerTickToAStop) {
  WriteF32(kImageGunSwaySize, 0.0f);
  for (float want : {0.5f, 1.0f, 1.2f, 1.2f}) {
    Step();
    EXPECT_FLOAT_EQ(ReadF32(o + 176), want);
  }
  EXPECT_FLOAT_EQ(ReadF32(o + 180), 0.5f + 1.0f + 1.2f + 1.2f);
  // Past a full turn the angle comes back below it.
  WriteF32(o + 180, 6.0f);
  Step();
  EXPECT_NEAR(ReadF32(o + 180), 6.0f + 1.2f - 2 * kPi, 1e-5);
  // Out of range: two ticks of decay per step, then below the floor it stops.
  WriteF32(o + 168, 10.0f);
  WriteU32(kFrameStep, 2);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 176), 0.3f);
  EXPECT_EQ(ReadU32(o + 208), 0u);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 176), 0.0f);
  const float angle = ReadF32(o + 180);
  EXPECT_NEAR(angle, 6.0f + 1.2f - 2 * kPi + 0.3f, 1e-5);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 180), angle);
}

// On the program's values a barrel at its top spin (0.6) keeps 0.95 of it a
// tick and stops once below 0.01: 80 ticks, a little over a second.
TEST_F(AutomaticGunTest, OnTheProgramsValuesTheBarrelWindsDownInEightyTicks) {
  for (uint32_t word = kImageGunLookYawAccel; word <= kImageGunAimHeight; word += 4) WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  WriteF32(o + 168, 10.0f);  // the player out of range
  WriteF32(o + 176, 0.6f);
  int ticks = 0;
  while (ReadF32(o + 176) > 0.0f && ticks < 200) {
    Step();
    ++ticks;
  }
  EXPECT_EQ(ticks, 80);
}

TEST_F(AutomaticGunTest, AnglesTooLargeForATurnToChangeAreReducedRatherThanLoopedOn) {
  WriteF32(o + 144, 3e9f);
  WriteF32(o + 132, 3e9f);
  WriteF32(o + 180, 1e20f);
  WriteF32(o + 176, 1.0f);
  WriteU32(o + 208, 1);
  Step();
  const float barrel = ReadF32(o + 180);
  EXPECT_GE(barrel, 0.0f);
  EXPECT_LT(barrel, 2 * kPi);
  ASSERT_EQ(ramps.size(), 2u);
  EXPECT_GE(ramps[0].target, 0.0f);
  EXPECT_LT(ramps[0].target, 2 * kPi);
}

TEST_F(AutomaticGunTest, TheFiringSoundStartsAtMostEveryFourTicksOnAFreeHandle) {
  FiringOnly();
  StepAt(1);
  ASSERT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(play_sound->last().r[1], 253u);
  EXPECT_EQ(play_sound->last().r[2], o + 196);
  EXPECT_EQ(play_sound->last().r[5], 5749u);
  EXPECT_EQ(ReadU32(o + 192), 5u);
  // The sound is heard from the gun's place.
  ASSERT_EQ(log.Count("SetSoundPosition"), 1u);
  EXPECT_EQ(log.Calls("SetSoundPosition")[0].r[0], ReadU32(o + 196));
  EXPECT_EQ(log.Calls("SetSoundPosition")[0].r[1], o + 88);
  for (uint32_t t = 2; t <= 5; ++t) StepAt(t);
  EXPECT_EQ(play_sound->count(), 1u);
  StepAt(6);  // the first stopped; its word is still set, so the second handle
  ASSERT_EQ(play_sound->count(), 2u);
  EXPECT_EQ(play_sound->last().r[2], o + 200);
  EXPECT_EQ(play_sound->last().r[5], 5754u);
  EXPECT_EQ(stop_sound->count(), 1u);
  StepAt(11);  // both busy: none starts, the time moves on
  EXPECT_EQ(play_sound->count(), 2u);
  EXPECT_EQ(stop_sound->count(), 2u);
  EXPECT_EQ(ReadU32(o + 192), 15u);
  WriteU32(kFrameStep, 1);
  WriteU32(kGamePausedWord, 1);
  StepAt(20);
  EXPECT_EQ(play_sound->count(), 2u);
  EXPECT_EQ(ReadU32(o + 172), 7u);  // a paused game does not fire
}

TEST_F(AutomaticGunTest, BarrelsAlternateWithASecondMuzzleAndTheMuzzleFollowsTheDrawnBarrel) {
  FiringOnly();
  Step();
  Step();
  EXPECT_EQ(lines.size(), 2u);  // no second barrel: every step fires
  EXPECT_EQ(ReadU32(o + 172), 2u);
  EXPECT_FLOAT_EQ(lines[0].f[0], 0.0f);  // from the gun's place

  const uint32_t five = Node(5, 0, 0, 1), seven = Node(7, 0, 0, 2);
  BarrelEntries(8, {{5, five}, {7, seven}});
  part_matrix = kBarrelPart;
  WriteF32(kBarrelPart + 48, 5.0f);
  WriteF32(kBarrelPart + 52, 1.0f);
  struct Case {
    const char* name;
    uint32_t visible, walk;
    float start_x, start_z;
    uint16_t flash5, flash7;
  };
  // Counts 2 -> 3, 3 -> 4, ...: muzzle 7 while the count & 7 is not 0.
  const Case cases[] = {
      {"drawn: second muzzle", 1, 1, 5.0f, 2.0f, 0, 1},
      {"drawn: second muzzle again", 1, 1, 5.0f, 2.0f, 1, 0},
      {"walk to the muzzle fails", 1, 0, 0.0f, 0.0f, 0, 1},
      {"not drawn", 0, 1, 0.0f, 0.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    part_nodes.clear();
    visible = c.visible;
    walk = c.walk;
    Step();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].f[0], c.start_x);
    EXPECT_FLOAT_EQ(lines[0].f[1], c.start_z);
    EXPECT_EQ(ReadU16(five + 0x30), c.flash5);
    EXPECT_EQ(ReadU16(seven + 0x30), c.flash7);
    EXPECT_EQ(part_nodes.empty(), c.visible == 0);
  }
  // Count 7 -> 8 takes the first muzzle.
  WriteU32(o + 172, 7);
  visible = 1;
  part_nodes.clear();
  Step();
  ASSERT_FALSE(part_nodes.empty());
  EXPECT_EQ(part_nodes[0], five);
}

TEST_F(AutomaticGunTest, ThePlayerIsHitOnlyInTheTickOfATightAimAndDamagedWhenTheAccumulatorReachesOne) {
  FiringOnly();
  WriteU32(o + 172, 100);  // not a tracer shot for a while
  WriteF32(o + 144, kRight);
  WriteU32(o + 188, 999);
  Step();  // aimed a tick ago: a miss in the open
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.0f);
  EXPECT_EQ(mark->count(), 0u);
  for (int i = 0; i < 3; ++i) {
    WriteU32(o + 188, 1000);
    Step();
  }
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.75f);
  EXPECT_EQ(take_hit->count(), 0u);
  gauge = {0, 1};  // the gauge answers 0 before the hit, non-zero after it
  Step();
  ASSERT_EQ(take_hit->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(take_hit->last().f[0]), 2.0f * 1.5f * 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(take_hit->last().f[1]), kRight);
  EXPECT_EQ(static_cast<int32_t>(take_hit->last().r[2]), -1);
  EXPECT_EQ(take_hit->last().r[3], 1u);
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.0f);
  ASSERT_EQ(body_sound->count(), 1u);
  EXPECT_EQ(body_sound->last().r[0], 14u);
  EXPECT_EQ(body_sound->last().r[1], Body(0));

  // Beyond the hit distance the rate falls with the distance; a player at
  // zero gauge is not hit at all.
  WriteF32(kImageGunHitDistance, 50.0f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.125f);
  // The player stands 100 away: half a unit inside the hit distance the rate
  // is whole, half a unit beyond it already scaled.
  WriteF32(kImageGunHitDistance, 100.5f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.125f + 0.25f);
  WriteF32(kImageGunHitDistance, 99.5f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.375f + 0.25f * 0.995f);
  gauge = {1};
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.375f + 0.25f * 0.995f);
}

TEST_F(AutomaticGunTest, AShotStoppedByAWallLeavesAMarkAndARicochetAndEveryFourthShotATracer) {
  FiringOnly();
  WriteU32(o + 172, 3);
  WriteU32(o + 188, 1000);  // aimed now, but the wall stands before the player
  clear = 0;
  line_end = kFixture + 0x9E000;
  WriteU8(line_end + 3, 7);
  randoms = {0, 0x40000000};  // U = 0.5
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"clear result", "line"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].word, kGunTriangle);
  EXPECT_FLOAT_EQ(lines[0].f[2], 150.0f);
  EXPECT_NEAR(lines[0].f[3], 0.0f, 1e-4);
  const float heights[4] = {3.0f, 3.0f, 0.0f, 1.0f};
  for (unsigned i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(lines[0].f[4 + i], heights[i]) << i;
  EXPECT_EQ(lines[0].slot, 2u);
  EXPECT_EQ(take_hit->count(), 0u);
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.0f);
  ASSERT_EQ(mark->count(), 1u);
  EXPECT_EQ(mark->last().r[2], 7u);
  ASSERT_EQ(ricochet->count(), 1u);
  EXPECT_EQ(ricochet->last().r[0], 14u);
  EXPECT_EQ(ricochet->last().r[1], mark->last().r[0]);
  // The tracer of shot 4: 39 long (under the longest), width 0.39 (under the cap).
  EXPECT_EQ(ReadU8(kTracer), 0u);
  EXPECT_EQ(ReadU8(kTracer + 1), 14u);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 4), 0.0f);
  EXPECT_NEAR(ReadF32(kTracer + 16), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 28), 39.0f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 32), 0.39f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 36), 0.39f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 40), (0.5f * 10.0f - 1.0f) * 0.39f);

  // In the open: no mark; shot 8 is the next tracer, its length capped and
  // its second width capped by the range constant.
  clear = 1;
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 28), 39.0f);
  randoms = {0, 0};
  Step();
  EXPECT_EQ(mark->count(), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 28), 100.0f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 32), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 36), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kTracer + 40), -1.0f);
}

TEST_F(AutomaticGunTest, ASwitchedOffGunNeitherAimsNorFires) {
  WriteU32(o + 8, kGunSwitchedOff);
  WriteU32(o + 208, 1);
  Step();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ramps.empty());
  EXPECT_EQ(ReadU32(o + 172), 0u);
  EXPECT_EQ(play_sound->count(), 0u);
}

TEST_F(AutomaticGunTest, TheHeadYawsAtItsNodeThePitchCarriesTheBarrelAndTheBarrelSpins) {
  // Real matrix routines from here on.
  FiringOnly();
  WriteU32(o + 208, 0);
  WriteF32(o + 88, 10.0f);
  WriteF32(ObjectAt(1) + 0x200 + 20, 2.0f);  // model scale
  WriteF32(o + 144, 0.5f);
  WriteF32(o + 156, 0.3f);
  WriteF32(o + 180, 0.7f);
  GunEntry(1, Node(1, 0, 2, 0));
  GunEntry(2, Node(2, 0, 0, 1));
  GunEntry(3, Node(3, 0, 1, 0));
  GunEntry(4, Node(4, 1, 0, 0));
  Step();
  const uint32_t parts = ReadU32(ObjectAt(1) + 0x200 + 12);
  const auto at = [&](uint32_t part, uint32_t i) { return ReadF32(parts + 64 * part + 4 * i); };
  // Head matrix (model part 1): RotY(0.75) scaled by 2 at (10, 2, 0).
  EXPECT_NEAR(at(1, 0), 2 * std::cos(0.75f), 1e-5);
  EXPECT_NEAR(at(1, 2), -2 * std::sin(0.75f), 1e-5);
  EXPECT_NEAR(at(1, 12), 10.0f, 1e-5);
  EXPECT_NEAR(at(1, 13), 2.0f, 1e-5);
  // Model part 2 sits at (0, 0, 1) of part 1, pitched by -0.3 about Z.
  EXPECT_NEAR(at(2, 12), 10.0f + at(1, 8), 1e-5);
  EXPECT_NEAR(at(2, 14), at(1, 10), 1e-5);
  EXPECT_NEAR(at(2, 1), std::sin(-0.3f) * 2, 1e-5);
  // Model part 3 at (0, 1, 0) of part 2; part 4 at (1, 0, 0) of part 2.
  EXPECT_NEAR(at(3, 12), at(2, 12) + at(2, 4), 1e-5);
  EXPECT_NEAR(at(4, 12), at(2, 12) + at(2, 0), 1e-5);
  EXPECT_NEAR(at(4, 0), at(2, 0), 1e-5);

  // The barrel model's spinning part turns about X by the barrel angle.
  BarrelEntries(7, {{6, Node(6, 0, 0, 0)}});
  part_matrix = kBarrelPart;
  Step();
  EXPECT_NEAR(ReadF32(kBarrelPart + 20), std::cos(0.7f), 1e-5);
  EXPECT_NEAR(ReadF32(kBarrelPart + 24), std::sin(0.7f), 1e-5);
}

class AutomaticGunAimPairTest : public AutomaticGunTest {
 protected:
  void SetUp() override {
    real_aim = true;
    AutomaticGunTest::SetUp();
    WriteF32(kRampWrapLower, -kPi);
    WriteF32(kImageHalf, 0.5f);
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kConst3C10 + 4 * i, 1.0f);
    WriteF32(kAimSpreadValues, 0.05f);  // the nearest band
    WriteF32(kImageGunSwaySize, 0.0f);
  }
};

TEST_F(AutomaticGunAimPairTest, TheRealRampTurnsTheHeadOntoThePlayerWithinTheBandsTolerance) {
  WriteF32(o + 144, kRight - 0.3f);
  std::vector<float> yaws;
  std::vector<uint32_t> tight;
  for (int i = 0; i < 5; ++i) {
    WriteU32(kGameTime, 1000 + i);
    Step();
    yaws.push_back(ReadF32(o + 144));
    tight.push_back(ReadU32(o + 188));
  }
  // Speeds 0.05, 0.1, 0.1, then braking lands it on the player's bearing.
  EXPECT_NEAR(yaws[0], kRight - 0.25f, 1e-5);
  EXPECT_NEAR(yaws[1], kRight - 0.15f, 1e-5);
  EXPECT_NEAR(yaws[2], kRight - 0.05f, 1e-5);
  EXPECT_FLOAT_EQ(yaws[3], kRight);
  EXPECT_FLOAT_EQ(yaws[4], kRight);
  EXPECT_EQ(ReadU32(o + 208), 1u);
  // Wide of 0.05 in the first steps, within it once the error is 0.05 or less.
  EXPECT_EQ(static_cast<int32_t>(tight[1]), -1);
  EXPECT_EQ(tight[4], 1004u);
  EXPECT_EQ(ReadU32(o + 184), 1004u);
}

// On the program's values the look-around pitches at most 0.01 radians a
// tick, however far its target.
TEST_F(AutomaticGunAimPairTest, OnTheProgramsValuesTheLookAroundPitchesAtMostAHundredthATick) {
  for (uint32_t word = kImageGunLookYawAccel; word <= kImageGunAimHeight; word += 4) WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  WriteF32(o + 168, 10.0f);  // the player out of range
  WriteU32(o + 12, kGunLookAround);
  WriteF32(o + 144, 1.0f);
  WriteF32(o + 132, 1.0f);
  WriteF32(o + 156, 0.0f);
  WriteF32(o + 152, 0.5f);  // the pitch's target, far off
  float fastest = 0.0f;
  for (int i = 0; i < 40; ++i) {
    const float before = ReadF32(o + 156);
    Step();
    fastest = std::max(fastest, ReadF32(o + 156) - before);
  }
  EXPECT_NEAR(fastest, 0.01f, 1e-6);
  EXPECT_FLOAT_EQ(ReadF32(o + 144), 1.0f);
}

class AutomaticGunHitPairTest : public AutomaticGunTest {
 protected:
  void SetUp() override {
    real_player_items = true;
    AutomaticGunTest::SetUp();
    ItemTableBuilder(base()).Info(14).property_float = 3.0f;
  }
  void Gauge(float v) { WriteF32(ReadU32(tb::kCurrentPlayerWord) + 508, v); }
};

TEST_F(AutomaticGunHitPairTest, TheGunsItemPropertyAndThePlayersGaugeComeFromTheRealRecords) {
  FiringOnly();
  WriteU32(o + 172, 100);
  Gauge(-1.0f);  // the gauge test answers 0: the player can be hit
  for (int i = 0; i < 4; ++i) {
    WriteU32(o + 188, 1000);
    Step();
  }
  ASSERT_EQ(take_hit->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(take_hit->last().f[0]), 3.0f * 1.5f * 2.0f);
  EXPECT_EQ(body_sound->count(), 0u);
  Gauge(0.0f);  // answers 1: no more hits
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 212), 0.0f);
}

// The gun on the program's own values, its image words at 0 as on a
// player's copy: it turns onto the player in front of it, comes on target
// within a second (inside its tight tolerance, aiming from its own height),
// and its shots, whose line runs at the floor, hurt the player.
TEST_F(AutomaticGunAimPairTest, OnTheProgramsValuesTheGunTurnsOntoThePlayerAndItsShotsHit) {
  UnplacedNotes notes;
  for (uint32_t word = kImageObjectAngleFactor; word <= kImageGunAimHeight; word += 4) WriteU32(word, 0);
  for (uint32_t k = 0; k < 5; ++k) WriteU32(kAimSpreadValues + 4 * k, 0);
  WriteU32(kImageImpact, 0);
  WriteU32(kImageContact, 0);
  ApplyBuiltInBlock(base());
  WriteF32(o + 144, kRight - 0.5f);
  WriteU32(o + 172, 100);
  int on_target_at = -1;
  for (int i = 0; i < 120 && take_hit->count() == 0; ++i) {
    WriteU32(kGameTime, 1000 + static_cast<uint32_t>(i));
    Step();
    if (on_target_at < 0 && ReadU32(o + 188) == 1000u + static_cast<uint32_t>(i)) on_target_at = i;
  }
  EXPECT_GE(on_target_at, 5);  // 0.5 at 0.005 a tick per tick takes some ticks
  EXPECT_LT(on_target_at, 60);
  EXPECT_NEAR(ReadF32(o + 144), kRight, 0.02f);  // the far band's tolerance
  ASSERT_EQ(take_hit->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(take_hit->last().f[0]), 2.0f * 1.5f);  // the item's, the difficulty's
  EXPECT_TRUE(notes.Named("kImageGunAimHeight"));
  EXPECT_TRUE(notes.Named("kImageImpact"));
  EXPECT_TRUE(notes.Named("kImageContact"));
  EXPECT_TRUE(notes.Named("kImageGunTracerLongest"));
}

}  // namespace

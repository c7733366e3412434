#include <algorithm>
#include <array>

#include "active_objects/object_landing.h"
#include "game/active_objects/object_step_bench.h"
#include "game_state.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;
using namespace tb::test;

// One object in motion stepped through the frame step (deferral and the
// deferred step together) over a floor at height `ground`.
class ObjectMotionTest : public ObjectStepBench {
 protected:
  int32_t Frame(uint32_t thing) {
    const int32_t first = Call(slots::UpdateActiveObject, {thing}).s32();
    if (first != 3) return first;
    return Call(slots::UpdateActiveObject, {thing}).s32();
  }
  uint32_t Thrown(uint8_t kind = 2, uint32_t flags = kMoveFlight, float y = 10.0f) {
    thing = Object(1, kind);
    o = Owner(thing);
    m = Motion(thing, 0, flags);
    WriteF32(o + 92, y);
    WriteF32(thing + 16, y);
    return thing;
  }
  void Velocity(float x, float y, float z) {
    WriteF32(m + 4, x);
    WriteF32(m + 8, y);
    WriteF32(m + 12, z);
  }
  uint32_t State() const { return ReadU32(o + 100); }
  int32_t Bounces() const { return static_cast<int32_t>(ReadU32(m + 144)); }
  std::vector<uint64_t> Sounds() const {
    std::vector<uint64_t> out;
    for (const auto& c : play_sound->calls) out.push_back(c.r[1]);
    return out;
  }

  uint32_t thing = 0, o = 0, m = 0;
};

TEST_F(ObjectMotionTest, ObjectsAgeOutAfter2400Ticks) {
  struct Case {
    int32_t age, ticks;
    bool removed;
  } cases[] = {{2398, 2, false}, {2399, 2, true}, {2300, 200, true}, {0, 2400, false}};
  for (const Case& c : cases) {
    Thrown();
    WriteU32(m + 224, static_cast<uint32_t>(c.age));
    WriteU32(kFrameStep, static_cast<uint32_t>(c.ticks));
    Frame(thing);
    EXPECT_EQ((State() & kObjectRemoveNextUpdate) != 0, c.removed) << c.age << "+" << c.ticks;
    log.Clear();
    EXPECT_EQ(Frame(thing), c.removed ? 1 : 0);
    EXPECT_EQ(log.Count("RemoveObject"), c.removed ? 1u : 0u);
  }
}

TEST_F(ObjectMotionTest, FlightFallsUnderGravityAndSpinsOncePerTick) {
  Thrown();
  Velocity(1, 0, 2);
  WriteU32(kFrameStep, 3);
  EXPECT_EQ(Frame(thing), 0);
  // S = 0, T = -g: the height moves by the average of the two speeds.
  EXPECT_FLOAT_EQ(ReadF32(o + 88), 1);
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 10 - 0.125f);
  EXPECT_FLOAT_EQ(ReadF32(o + 96), 2);
  EXPECT_FLOAT_EQ(ReadF32(m + 8), -0.25f);
  ASSERT_EQ(log.Count("MatrixMultiplyRepeat"), 1u);
  EXPECT_EQ(log.Calls("MatrixMultiplyRepeat")[0].r[0], o + 24);
  EXPECT_EQ(log.Calls("MatrixMultiplyRepeat")[0].r[1], m + 32);
  EXPECT_EQ(log.Calls("MatrixMultiplyRepeat")[0].r[2], 3u);
  EXPECT_EQ(ReadU32(m + 168), 3u);
  EXPECT_EQ(log.Only({"ObjectMatrixStep", "PlaceObject", "ObjectLightColourStep", "ObjectFloatStep"}),
            (std::vector<std::string>{"ObjectMatrixStep", "PlaceObject", "ObjectLightColourStep", "ObjectFloatStep"}));
  EXPECT_EQ(State() & kObjectLandingDamage, 0u);
}

TEST_F(ObjectMotionTest, HittingTheFloorBouncesWithLandingDamageAndAnImpactSound) {
  Thrown(2, kMoveFlight, 0.1f);
  Velocity(0, -1, 0);
  WriteF32(m + 140, 0.5f);
  WriteU32(kRunFrameCount, 10);
  EXPECT_EQ(Frame(thing), 0);
  // Below ground - bottom (0.5): set on the floor with the lift.
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 0.0f + 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(thing + 16), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(m + 8), 0.625f);
  EXPECT_EQ(Bounces(), 1);
  EXPECT_EQ(log.Count("RandomVectorNetwork"), 1u);
  EXPECT_EQ(log.Count("ActiveObjectRotateStep"), 0u);
  EXPECT_EQ(Sounds(), (std::vector<uint64_t>{45}));
  // The landing damage of that landing is taken in the same frame step.
  EXPECT_EQ(log.Count("DamageObject"), 1u);
  EXPECT_EQ(State() & kObjectLandingDamage, 0u);
}

// A bounce off the top of something sets the object on the contact point's
// height, not on the floor far below.
TEST_F(ObjectMotionTest, ABounceOnTopRestsOnTheContactHeight) {
  Thrown(2, kMoveFlight, 10.0f);
  Velocity(0, -1, 0);
  WriteF32(m + 140, 0.5f);
  collisions = {0};
  contact_y = 4.0f;
  Frame(thing);
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 4.0f + 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(thing + 16), 5.0f);
}

TEST_F(ObjectMotionTest, NoLandingDamageWhileTheObjectIsSpared) {
  Thrown(2, kMoveFlight | kMoveKeepSpin, 0.1f);
  WriteU32(o + 100, State() | kObjectNoLandingDamage);
  Velocity(0, -1, 0);
  Frame(thing);
  EXPECT_EQ(log.Count("DamageObject"), 0u);
  EXPECT_EQ(log.Count("RandomVectorNetwork"), 0u);
  EXPECT_EQ(Bounces(), 1);
  // No restitution: the object settles at once, with the orientation row it had.
  ASSERT_EQ(log.Count("ActiveObjectRotateStep"), 1u);
  EXPECT_EQ(log.Calls("ActiveObjectRotateStep")[0].r[0], o);
}

TEST_F(ObjectMotionTest, AForcedBounceKeepsTheMinimumSpeedOnce) {
  for (uint32_t flags : {kMoveFlight | kMoveForcedBounce, kMoveFlight}) {
    Thrown(2, flags, 0.1f);
    Velocity(0, -0.5f, 0);
    WriteF32(m + 140, 0.1f);
    log.Clear();
    Frame(thing);
    if ((flags & kMoveForcedBounce) != 0) {
      EXPECT_FLOAT_EQ(ReadF32(m + 8), 0.5f);
      EXPECT_EQ(log.Count("ActiveObjectRotateStep"), 0u);
    } else {
      EXPECT_EQ(log.Count("ActiveObjectRotateStep"), 1u);
    }
  }
}

TEST_F(ObjectMotionTest, ImpactSoundWaitsForAGapInTheContact) {
  Thrown();
  // Steps of contact with the stage (collision result 0) and the sounds heard.
  const int32_t steps[] = {10, 11, 12, 15, 16};
  const size_t heard[] = {1, 1, 1, 2, 2};
  for (size_t i = 0; i < std::size(steps); ++i) {
    WriteU32(kRunFrameCount, static_cast<uint32_t>(steps[i]));
    collisions = {0};
    Frame(thing);
    EXPECT_EQ(play_sound->count(), heard[i]) << steps[i];
    EXPECT_EQ(ReadU32(m + 172), static_cast<uint32_t>(steps[i]));
  }
  // Items 2 and 3 sound different.
  Thrown(8);
  WriteU8(o + 128, 3);
  WriteU32(kRunFrameCount, 100);
  collisions = {0};
  Frame(thing);
  EXPECT_EQ(Sounds().back(), 3u);
}

TEST_F(ObjectMotionTest, AThrownItemHurtsRemotePlayersButNotThePlayerDrawn) {
  Players(2, 0);
  for (int target : {0, 1}) {
    Thrown(8, kMoveFlight);
    WriteU8(o + 128, 3);
    WriteU32(o + 100, State() | kObjectMayHurt);
    WriteU32(m + 144, 1);
    hit_thing = Body(target);
    collisions = {2};
    log.Clear();
    Frame(thing);
    EXPECT_EQ(log.Count("CharacterTakeHit"), target == 0 ? 0u : 1u) << target;
    EXPECT_EQ(Bounces(), target == 0 ? 1 : 2);
    EXPECT_EQ(log.Count("PlayRandomSoundAtObject"), target == 0 ? 0u : 1u);
    if (target == 1) {
      ASSERT_EQ(log.Calls("CharacterTakeHit").size(), 1u);
      const auto hit = log.Calls("CharacterTakeHit")[0];
      EXPECT_EQ(hit.r[0], BodyOwner(1));
      EXPECT_EQ(hit.r[2], kThrownHitRecord);
      EXPECT_EQ(hit.r[3], 3u);
    }
    // Still in motion: bodies are never landed on.
    EXPECT_NE(State() & kObjectLoose, 0u);
  }
}

TEST_F(ObjectMotionTest, AThrownItemWhirlsThroughItsFirst120TicksOfFlight) {
  for (int32_t flown : {100, 119, 120}) {
    Thrown(8, kMoveFlight);  // the flight bit is also the whirl's spin bit
    WriteU8(o + 128, 3);
    WriteU32(o + 100, State() | kObjectMayHurt);
    WriteU32(m + 168, static_cast<uint32_t>(flown - 1));
    const size_t before = play_sound->count();
    Frame(thing);
    EXPECT_EQ(play_sound->count() - before, flown < 120 ? 1u : 0u) << flown;
    if (flown < 120) {
      EXPECT_GE(play_sound->last().r[1], 95u);
      EXPECT_LE(play_sound->last().r[1], 97u);
    }
  }
}

TEST_F(ObjectMotionTest, LandingOnAThingAttachesTheObjectToIt) {
  const uint32_t table = Object(5, 2);
  for (uint32_t attached : {1u, 0u}) {
    Thrown();
    WriteU32(thing + 24, 0x1234);
    hit_thing = table;
    reattaches = attached;
    collisions = {2};
    WriteU8(o + 128, 26);
    WriteU8(0x1234 + 3, 9);  // the ground's room
    log.Clear();
    const int32_t result = Frame(thing);
    EXPECT_EQ(result, attached != 0 ? 5 : 0);
    EXPECT_EQ(ReadU32(thing + 24), attached != 0 ? 0u : 0x1234u);
    EXPECT_EQ(ReadU32(o + 108), 0u);
    EXPECT_EQ(State() & kObjectLoose, 0u);
    EXPECT_EQ(log.Count("ReleaseMotionRecord"), 1u);
    EXPECT_EQ(Sounds().back(), 241u);
    ASSERT_EQ(log.Count("ReattachToParent"), 1u);
    EXPECT_EQ(log.Calls("ReattachToParent")[0].r[1], table);
    EXPECT_EQ(log.Count("ObjectLandedStep"), 1u);
    // The landing marks the item's arrival in the ground's room, once.
    ASSERT_EQ(log.Count("MarkArrivalConditions"), 1u);
    EXPECT_EQ(log.Calls("MarkArrivalConditions")[0].r[0], 26u);
    EXPECT_EQ(log.Calls("MarkArrivalConditions")[0].r[1], 9u);
  }
}

// The real landing step rests the object at the collision's contact point,
// on the ground it was given, whatever the step had moved it to.
TEST_F(ObjectMotionTest, ALandedObjectRestsAtTheContactPoint) {
  rex::ClearDouble(slots::ObjectLandedStep);
  const uint32_t table = Object(5, 2);
  Thrown();
  WriteU32(thing + 24, 0x1234);
  hit_thing = table;
  reattaches = 1;
  collisions = {2};
  contact_y = 3.5f;
  Frame(thing);
  EXPECT_FLOAT_EQ(ReadF32(thing + 16), 3.5f);
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 3.5f);
  EXPECT_FLOAT_EQ(ReadF32(o + 88), ReadF32(thing + 12));
  EXPECT_FLOAT_EQ(ReadF32(o + 96), ReadF32(thing + 20));
}

TEST_F(ObjectMotionTest, SlidingStandsStillWithoutTicksAndDecaysWithThem) {
  for (int32_t ticks : {0, 2}) {
    Thrown(2, 0, 1.0f);
    Velocity(1, 0, 0.25f);
    WriteF32(m + 96, 0.5f);
    WriteF32(m + 100, 0.2f);
    WriteF32(m + 192, 1);
    WriteF32(m + 196, 1);
    WriteF32(m + 200, 1);
    WriteF32(m + 104 + 12, 1);  // both quaternions the identity
    WriteF32(m + 120 + 12, 1);
    WriteU32(kFrameStep, static_cast<uint32_t>(ticks));
    WriteF32(kFrameStepFloat, static_cast<float>(ticks));
    Frame(thing);
    EXPECT_FLOAT_EQ(ReadF32(o + 88), static_cast<float>(ticks)) << ticks;
    EXPECT_FLOAT_EQ(ReadF32(o + 96), 0.25f * static_cast<float>(ticks)) << ticks;
    EXPECT_FLOAT_EQ(ReadF32(m + 100), ticks == 0 ? 0.2f : 0.1f) << ticks;
    EXPECT_FLOAT_EQ(ReadF32(m + 96), ticks == 0 ? 0.5f : 0.9f) << ticks;
    EXPECT_NE(State() & kObjectLoose, 0u);
  }
}

// Slow sliding stops only with both speeds inside the open window (-0.01,
// 0.01) of the bench's image floats; without ticks the speeds stand as set.
TEST_F(ObjectMotionTest, SlidingStopsOnlyWithBothSpeedsInsideTheStopWindow) {
  const struct {
    float vx, vz;
    bool stops;
  } cases[] = {{0.005f, 0.005f, true},  {-0.0099f, 0.0099f, true}, {0.005f, -0.01f, false},
               {0.005f, 0.01f, false},  {-0.01f, 0.005f, false},   {0.01f, 0.005f, false}};
  for (const auto& c : cases) {
    Thrown(2, 0, 1.0f);
    Velocity(c.vx, 0, c.vz);
    WriteF32(m + 96, 1);  // the orientation blend complete
    WriteU32(kFrameStep, 0);
    WriteF32(kFrameStepFloat, 0);
    Frame(thing);
    EXPECT_EQ(ReadF32(m + 4), c.stops ? 0.0f : c.vx) << c.vx << ", " << c.vz;
    EXPECT_EQ(ReadF32(m + 12), c.stops ? 0.0f : c.vz) << c.vx << ", " << c.vz;
  }
}

TEST_F(ObjectMotionTest, ARestingItemEndsItsMotionAndMarksItsArrival) {
  // A thing that took its rooms from its owner keeps them from now on.
  for (uint8_t from_owner : {uint8_t{0}, kPositionFlagRoomsFromOwner}) {
    log.Clear();
    Thrown(8, 0, 1.0f);
    WriteU8(thing + 1, ReadU8(thing + 1) | from_owner);
    WriteU8(o + 128, 26);
    const uint32_t ground_ref = kFixture + 0x90200;
    WriteU8(ground_ref + 3, 9);
    Frame(thing);
    EXPECT_EQ(State() & kObjectLoose, 0u);
    EXPECT_EQ(ReadU32(o + 108), 0u);
    ASSERT_EQ(log.Count("MarkArrivalConditions"), 1u);
    EXPECT_EQ(log.Calls("MarkArrivalConditions")[0].r[0], 26u);
    EXPECT_EQ(log.Calls("MarkArrivalConditions")[0].r[1], 9u);
    EXPECT_EQ(log.Count("ObjectMatrixStep"), 0u);
    EXPECT_EQ(ReadU8(thing + 1) & kPositionFlagKeepRooms, from_owner != 0 ? kPositionFlagKeepRooms : 0);
  }
}

TEST_F(ObjectMotionTest, TheThrowCheckRunsOnceWithTheThrowerOutOfTheWay) {
  Thrown(8, kMoveFlight | kMoveThrowCheck);
  WriteU8(o + 128, 86);
  WriteU16(o + 130, 50);
  WriteU32(m + 136, Body(0));
  collisions = {0, 1};
  Frame(thing);
  EXPECT_EQ(ReadU16(o + 130), 0u);
  EXPECT_EQ(ReadU32(m) & kMoveThrowCheck, 0u);
  EXPECT_EQ(log.Count("ActiveObjectCollisionStep"), 2u);
  EXPECT_EQ(log.Calls("ActiveObjectCollisionStep")[0].r[1], m + 212);
  const auto enables = log.Calls("SetPositionEnabled");
  ASSERT_EQ(enables.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(enables[i].r[0], Body(0));
    EXPECT_EQ(enables[i].r[1], i % 2 == 0 ? 0u : 1u);
  }
}

TEST_F(ObjectMotionTest, ItemEightySevenTrailsSpritesInItsThingsRoomsWhileAirborne) {
  for (uint8_t from_owner : {uint8_t{0}, kPositionFlagRoomsFromOwner}) {
    log.Clear();
    Thrown(8);
    WriteU8(thing + 1, ReadU8(thing + 1) | from_owner);
    WriteU8(o + 128, 87);
    Frame(thing);
    const auto sprites = log.Calls("SpawnSpriteEffect");
    ASSERT_EQ(sprites.size(), 1u);
    const auto& s = sprites[0];
    EXPECT_EQ((std::array<uint64_t, 5>{s.r[0], s.r[1], s.r[2], s.r[3], s.r[4]}),
              (std::array<uint64_t, 5>{o + 88, ReadU32(thing + 24), 9, thing + 48, from_owner != 0 ? 1u : 0u}));
  }
}

// Item 86 trails sprites for its first 300 ticks of flight; from the 301st
// its lift is gone and gravity takes it.
TEST_F(ObjectMotionTest, ItemEightySixTrailsSpritesFor300TicksThenFallsFree) {
  WriteU32(kFrameStep, 1);
  for (const int32_t before : {299, 300}) {
    log.Clear();
    Thrown(8, kMoveFlight | kMoveFreeVertical);
    WriteU8(o + 128, 86);
    WriteU32(m + 168, static_cast<uint32_t>(before));
    WriteF32(m + 28, 0.0f);
    Frame(thing);
    EXPECT_EQ(ReadU32(m + 168), static_cast<uint32_t>(before + 1));
    EXPECT_EQ((ReadU32(m) & kMoveFreeVertical) != 0, before < 300) << before;
    const auto sprites = log.Calls("SpawnSpriteEffect");
    ASSERT_EQ(sprites.size(), before < 300 ? 1u : 0u) << before;
    if (before < 300) {
      const auto& s = sprites[0];
      EXPECT_EQ((std::array<uint64_t, 5>{s.r[0], s.r[1], s.r[2], s.r[3], s.r[4]}),
                (std::array<uint64_t, 5>{o + 88, ReadU32(thing + 24), 8, thing + 48, 0}));
    }
  }
}

// A trailing object puffs every eighth step, from its place pushed out on x
// and dropped, pushed in on z on the odd eighths, in its thing's rooms; every
// fortieth step adds a sprite.
TEST_F(ObjectMotionTest, ATrailingObjectPuffsEveryEighthStepInItsThingsRooms) {
  WriteF32(kImagePuffOffset, 0.25f);
  WriteF32(kImagePuffDrop, 0.5f);
  struct Puff {
    uint64_t triangle, size, rooms;
    float x, y, z;
  };
  std::vector<Puff> puffs;
  Double(slots::StartExplosion, [&puffs](PPCContext& c, uint8_t* b) {
    puffs.push_back({c.r5.u64, c.r6.u64, c.r9.u64, LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4),
                     LoadF32(b, c.r4.u32 + 8)});
    c.r3.u64 = 1;
  });
  for (int32_t steps : {12, 16, 24, 40}) {
    puffs.clear();
    log.Clear();
    Thrown(8, kMoveFlight | kMoveTrail);
    WriteU32(kRunFrameCount, static_cast<uint32_t>(steps));
    Frame(thing);
    if (steps % 8 != 0) {
      EXPECT_TRUE(puffs.empty()) << steps;
      continue;
    }
    ASSERT_EQ(puffs.size(), 1u) << steps;
    const Puff& p = puffs[0];
    EXPECT_EQ(p.triangle, ReadU32(thing + 24));
    EXPECT_EQ(p.size, 20u);
    EXPECT_EQ(p.rooms, thing + 48);
    EXPECT_FLOAT_EQ(p.x, ReadF32(o + 88) + 0.25f) << steps;
    EXPECT_FLOAT_EQ(p.y, ReadF32(o + 92) - 0.5f) << steps;
    EXPECT_FLOAT_EQ(p.z, ReadF32(o + 96) + (steps % 16 == 0 ? 0.25f : -0.25f)) << steps;
    const auto sprites = log.Calls("SpawnSpriteEffect");
    ASSERT_EQ(sprites.size(), steps == 40 ? 1u : 0u) << steps;
    if (steps == 40) {
      EXPECT_EQ(sprites[0].r[3], thing + 48);
    }
  }
}

// In free flight the throw check only tests the way (no-move flag set),
// except for item 86, which moves; later moves always move.
TEST_F(ObjectMotionTest, TheFreeFlightThrowCheckTestsTheWayWithoutMoving) {
  for (const uint8_t item : {uint8_t{3}, uint8_t{86}}) {
    log.Clear();
    Thrown(8, kMoveFlight | kMoveThrowCheck | kMoveStepA);
    WriteU32(o + 100, State() | kObjectLoose);
    WriteU8(o + 128, item);
    collisions = {1, 1};
    Frame(thing);
    const auto steps = log.Calls("ActiveObjectStepA");
    ASSERT_EQ(steps.size(), 2u) << int{item};
    EXPECT_EQ(steps[0].r[1], m + 212);
    EXPECT_EQ(steps[0].r[5], item == 86 ? 0u : 1u) << int{item};
    EXPECT_EQ(steps[1].r[5], 0u);
  }
}

// On a player's copy: without its growth and catch-up rates a rise ends in
// one step at its height (it never ended), a slide without damping stops
// after a tick and then rests, a landing sets the object on the floor
// itself, and item 86 knocks and hits with nothing.
TEST_F(ObjectMotionTest, WithoutItsImageWordsAnObjectStillRisesStopsAndLands) {
  {
    UnplacedNotes notes;
    WriteF32(kImageRiseGrowth, 0.0f);
    WriteF32(kImageRiseCatchUp, 0.0f);
    Thrown(2, kMoveFlight | kMoveRise, 10.0f);
    WriteF32(m + 176, 12.0f);  // the rise's height
    Frame(thing);
    EXPECT_EQ(ReadU32(m) & (kMoveRise | kMoveFreeVertical), kMoveFreeVertical);
    EXPECT_FLOAT_EQ(ReadF32(o + 92), 12.0f);
    EXPECT_EQ(notes.About("kImageRiseGrowth"), "kImageRiseGrowth reads 0: a rising object's extra lift is whole at once");
    EXPECT_EQ(notes.About("kImageRiseCatchUp"), "kImageRiseCatchUp reads 0: a rising object reaches its height at once");
  }
  {
    UnplacedNotes notes;
    WriteF32(kImageSlideDamping, 0.0f);
    Thrown(2, 0, 1.0f);
    Velocity(1, 0, 0);
    Frame(thing);
    EXPECT_FLOAT_EQ(ReadF32(o + 88), 1.0f);
    EXPECT_FLOAT_EQ(ReadF32(m + 4), 0.0f);
    Frame(thing);
    EXPECT_EQ(State() & kObjectLoose, 0u);
    EXPECT_TRUE(notes.Named("kImageSlideDamping"));
  }
  {
    UnplacedNotes notes;
    WriteF32(kImageLift, 0.0f);
    Thrown(2, kMoveFlight, 0.1f);
    Velocity(0, -1, 0);
    WriteF32(m + 140, 0.5f);
    Frame(thing);
    EXPECT_FLOAT_EQ(ReadF32(o + 92), 0.5f);  // ground - bottom, no lift
    EXPECT_EQ(notes.About("kImageLift"), "kImageLift reads 0: thrown and sliding objects rest on the floor itself");
  }
  {
    UnplacedNotes notes;
    WriteF32(kImageContact, 0.0f);
    Thrown(8);
    WriteU8(o + 128, 86);
    WriteU32(o + 100, State() | kObjectMayHurt);
    hit_thing = Object(2, 2);
    collisions = {2};
    Frame(thing);
    const auto hits = log.Calls("DamageObject");
    const auto by_item = std::find_if(hits.begin(), hits.end(), [](const auto& c) { return c.r[3] == 86u; });
    ASSERT_NE(by_item, hits.end());
    EXPECT_EQ(by_item->f[0], 0.0);
    EXPECT_EQ(notes.About("kImageContact"), "kImageContact reads 0: item 86 hits an object for no damage");
  }
}

}  // namespace

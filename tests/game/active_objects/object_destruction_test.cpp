// Breaking objects: the gate, the first destruction with its explosion and
// debris, the later stages, a peer's destruction, launched debris, what rests
// on a broken object and the pool of run-time object records.
#include <array>
#include <deque>
#include <vector>

#include "support/unplaced_notes.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/stage_objects.h"
#include "support/scripted_draws.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using V3 = std::array<float, 3>;

constexpr uint32_t kExplosionTypes = kUnplacedBase + 0xE500;
// The five launch words lie next to each other, four bytes apart.
// WithoutItsSpeedsALaunchedObjectDropsWithoutSpin clears them with a loop from A to E, so a word
// moved out of this row would escape that loop.
constexpr uint32_t kLaunchA = kUnplacedBase + 0xE428, kLaunchB = kUnplacedBase + 0xE42C, kLaunchC = kUnplacedBase + 0xE430;
constexpr uint32_t kLaunchD = kUnplacedBase + 0xE434, kLaunchE = kUnplacedBase + 0xE438;

// One recorded call of the explosion routine: the first eight fields are registers r3 to r10 in
// order, the last two come from the stack. The double fills it by position, so the field order
// must match the argument order.
struct Explosion {
  uint32_t owner, point, triangle, type, mode, source, rooms, flag, extra_word, extra_byte;
};

// Runs the real destruction step on one object in guest memory, while the routines it calls out to
// are replaced by doubles. The tests then read the object's bytes and the recorded calls. The
// object has a limit of 10 and stands at x 1, z 2.
class ObjectDestructionTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture + 0x1000, kHit = kFixture + 0x800, kGround = kFixture + 0x900;
  static constexpr uint32_t kWalkedGround = kFixture + 0x940, kRecord = kFixture + 0x3000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(0x820030B4, 0.0f);  // destroyed level = the truncated account
    // Scales a random number to a fraction: a draw of 16 becomes 16 / 64 = 1/4.
    WriteF32(kConst36CC, 1.0f / 64);
    // With these words a launch gives a sideways speed of fraction * 2 - 1, an upward speed of
    // fraction * 4 + 2 and a spin angle of fraction * 8 - 3. The expected values in the launch
    // tests are built on them.
    WriteF32(kLaunchA, 2.0f), WriteF32(kLaunchB, 1.0f), WriteF32(kLaunchC, 4.0f);
    WriteF32(kLaunchD, 8.0f), WriteF32(kLaunchE, 3.0f);
    WriteU8(kExplosionTypes + 12, 0xFB);  // model 12 explodes with type -5
    WriteF32(kHit, 5.0f), WriteF32(kHit + 8, 6.0f);
    position = PutPosition(base(), 3, {kThingObject, 0, 1, 0, 2, {4}, kGround});
    PutObject(base(), kObject, {3, position, 0, 0x101});
    // The model number is the index into the explosion type bytes, so it has to agree with the 12
    // used above.
    WriteU16(kObject + 4, 12);
    WriteF32(kObject + 116, 10.0f);
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws); });
    explosion = &Double(slots::StartExplosion, [this](PPCContext& c, uint8_t* b) {
      explosions.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32,
                            StackArgument(b, c, 9), StackArgument(b, c, 10)});
    });
    // Stands in for the walk over the ground: on success it stores the ground reached through the
    // pointer in r3. On failure it returns 0 and leaves that word untouched, so the caller has to
    // fall back on a ground of its own.
    walk = &Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      if (walk_ok) Store32(b, c.r3.u32, kWalkedGround);
      c.r3.u64 = walk_ok;
    });
    node_step = &Double(slots::ObjectModelNodeStep);
    // Both launch routines are only recorded here, so a step leaves its debris unmoved. Tests that
    // want the real routine clear the double first.
    above = &Double(slots::LaunchObjectsAbove);
    launch = &Double(slots::LaunchObject);
  }
  // The damage account is the float at +112; the step compares it with the limit at +116.
  void Account(float a) { WriteF32(kObject + 112, a); }
  void Destroyed() { WriteU8(kObject + 2, ReadU8(kObject + 2) | 0x80); }
  void Step(uint32_t source = 2) { Call(slots::ObjectDestructionStep, {kObject, kHit, source}); }

  // Each random number takes two entries, a low part and a rest, and counts as low + 2 * rest: {0,
  // 8} gives 16.
  std::deque<uint32_t> draws;
  uint32_t position = 0, walk_ok = 1;
  std::vector<Explosion> explosions;
  CallRecorder *explosion = nullptr, *walk = nullptr, *node_step = nullptr, *above = nullptr, *launch = nullptr;
};

TEST_F(ObjectDestructionTest, AnAccountAtItsLimitHoldsAndOnePastItBreaksTheObject) {
  Account(10.0f);
  // The account equals the limit of 10 here. The comparison is strict, so neither the destroyed
  // bit 0x80 nor an explosion may appear.
  Step();
  EXPECT_EQ(ReadU8(kObject + 2), 0);
  EXPECT_EQ(explosion->count(), 0u);

  Account(10.5f);
  Step();
  EXPECT_EQ(ReadU8(kObject + 2), 0x80);
  // Breaking empties the account, so the later stages count damage from zero and not from the 10.5
  // that broke the object.
  EXPECT_EQ(ReadF32(kObject + 112), 0.0f);
  ASSERT_EQ(explosions.size(), 1u);
  const Explosion& e = explosions[0];
  EXPECT_EQ(e.owner, position);
  EXPECT_EQ(e.point, kHit);
  EXPECT_EQ(e.triangle, kWalkedGround);
  EXPECT_EQ(static_cast<int32_t>(e.type), -5);
  EXPECT_EQ(e.mode, 1u);
  EXPECT_EQ(e.source, 2u);
  // The room list lies 48 bytes into the position record of the root, which is the object's own
  // record as long as it has no parent.
  EXPECT_EQ(e.rooms, position + 48);
  EXPECT_EQ(e.flag, 0u);
  EXPECT_EQ(e.extra_word, 0xFFFFFFFFu);
  EXPECT_EQ(e.extra_byte, 0u);
  ASSERT_EQ(walk->count(), 1u);
  // The walk starts at the root's x 1 and z 2 and heads for the hit point, whose x is 5.
  EXPECT_EQ((V3{float(walk->last().f[0]), float(walk->last().f[1]), float(walk->last().f[2])}), (V3{1, 2, 5}));
  ASSERT_EQ(node_step->count(), 1u);
  EXPECT_EQ(node_step->last().r[1], 1u);
  ASSERT_EQ(above->count(), 1u);
  EXPECT_EQ(above->last().r[0], position);
  EXPECT_EQ(above->last().r[1], 2u);
  ASSERT_EQ(launch->count(), 1u);
  EXPECT_EQ(launch->last().r[0], kObject);
  // Bit 0x10000 of the state word marks that the object itself was launched as debris.
  EXPECT_EQ(ReadU32(kObject + 100) & 0x10000, 0x10000u);
  EXPECT_EQ(View<PositionRecord>(base(), position).respawn_countdown, 0);  // not a network game
}

// On a player's copy the types read 0: a broken object explodes as type 0.
TEST_F(ObjectDestructionTest, WithoutTheExplosionTypesABrokenObjectExplodesAsTypeZero) {
  UnplacedNotes notes;
  WriteU8(kExplosionTypes + 12, 0);
  Account(10.5f);
  Step();
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(explosions[0].type, 0u);
  EXPECT_EQ(notes.About("kExplosionTypes"), "kExplosionTypes reads 0: every destroyed object explodes as explosion type 0");
}

// Each case breaks the same object again under other conditions. An explosion placed on walked
// ground carries flag 0; one that stays on the root's own ground carries flag 1.
TEST_F(ObjectDestructionTest, TheExplosionFollowsTheGroundWalkOrStaysOnTheRootsGround) {
  struct Case {
    uint32_t walk_ok;
    uint8_t root_flags;
    uint32_t flags8, triangle;
    size_t walks;
    uint32_t ground, mode, flag;
  } cases[] = {
      {1, 0, 0x101, kGround, 1, kWalkedGround, 1, 0},
      {1, 0, 0x105, kGround, 1, kWalkedGround, 0, 0},  // a mode bit of the flag word
      {0, 0, 0x101, kGround, 1, kGround, 0, 1},        // the walk stopped short
      {1, 0x08, 0x101, kGround, 0, kGround, 0, 1},     // the root keeps its own ground
  };
  for (const auto& c : cases) {
    explosions.clear(), walk->calls.clear();
    // Clearing the destroyed bit makes the object whole again. Without this the next pass would
    // take the path for later stages. The account needs refilling too, because the previous break
    // set it to zero.
    WriteU8(kObject + 2, 0);
    Account(11);
    walk_ok = c.walk_ok;
    View<PositionRecord>(base(), position).flags = c.root_flags;
    WriteU32(kObject + 8, c.flags8);
    Step();
    EXPECT_EQ(walk->count(), c.walks);
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].triangle, c.ground) << c.walk_ok << int(c.root_flags) << c.flags8;
    EXPECT_EQ(explosions[0].mode, c.mode) << c.walk_ok << int(c.root_flags) << c.flags8;
    EXPECT_EQ(explosions[0].flag, c.flag) << c.walk_ok << int(c.root_flags) << c.flags8;
  }
  // Without ground under the root no explosion starts; the object still breaks.
  explosions.clear();
  WriteU8(kObject + 2, 0);
  Account(11);
  View<PositionRecord>(base(), position).triangle = 0;
  Step();
  EXPECT_TRUE(explosions.empty());
  EXPECT_EQ(ReadU8(kObject + 2), 0x80);
}

TEST_F(ObjectDestructionTest, HangingRestingAndRemovedObjectsBreakWithoutTheirUsualDebris) {
  // Hanging on a parent: broken and shown broken, nothing launched.
  const uint32_t parent = PutPosition(base(), 4, {kThingObject, 0, 0, 0, 0, {4}, kGround});
  View<PositionRecord>(base(), position).parent = parent;
  Account(11);
  Step();
  EXPECT_EQ(explosions.size(), 1u);
  // For a hanging object the root is the parent, so the rooms come from the parent's record and
  // not from the object's own.
  EXPECT_EQ(explosions[0].rooms, parent + 48);
  EXPECT_EQ(node_step->count(), 1u);
  EXPECT_EQ(above->count(), 0u);
  EXPECT_EQ(launch->count(), 0u);
  View<PositionRecord>(base(), position).parent = 0;

  // Resting on another object: launched only when the draw divides by 3.
  struct Case {
    uint32_t low, rest;
    size_t launched;
  } cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 3, 1}, {0, 2, 0}};  // R = 1, 3, 6, 4
  for (const auto& c : cases) {
    launch->calls.clear(), above->calls.clear();
    WriteU8(kObject + 2, 0);
    // Bit 0x8000 of the state word says that the object rests on another one; it is what brings
    // the random choice into play.
    WriteU32(kObject + 100, 0x8000);
    Account(11);
    draws = {c.low, c.rest};
    Step();
    // Things lying on the broken object lose their support whether or not it flies off itself, so
    // this call is expected in all four cases.
    EXPECT_EQ(above->count(), 1u);
    EXPECT_EQ(launch->count(), c.launched) << c.low + 2 * c.rest;
    EXPECT_EQ((ReadU32(kObject + 100) & 0x10000) != 0, c.launched == 1);
  }

  // Removed at destruction: no model stages and no debris.
  launch->calls.clear(), above->calls.clear(), node_step->calls.clear();
  WriteU8(kObject + 2, 0);
  WriteU32(kObject + 100, 0);
  // Bit 0x2000 of the word at +12 marks an object that is removed when destroyed. Its state word
  // then ends up as 0x04 alone, without the launch bit.
  WriteU32(kObject + 12, 0x2000);
  Account(11);
  Step();
  EXPECT_EQ(ReadU32(kObject + 100), 0x04u);
  EXPECT_EQ(node_step->count(), 0u);
  EXPECT_EQ(launch->count() + above->count(), 0u);
}

TEST_F(ObjectDestructionTest, ARespawnableObjectCountsDownWhenBrokenInANetworkGame) {
  // Bit 0x04 of the byte at +2 makes the object respawnable. The countdown here needs that bit as
  // well as the network game.
  WriteU8(kObject + 2, 0x04);
  network_game = multiplayer = 1;
  Account(11);
  Step();
  EXPECT_EQ(View<PositionRecord>(base(), position).respawn_countdown, 1200);
}

// The stage handed to the model step is the level divided by 4, plus 1: level 8 gives stage 3 and
// level 12 gives stage 4. Levels between multiples of four, such as 7 or 13, move nothing and
// start no explosion.
TEST_F(ObjectDestructionTest, LaterHitsMoveTheModelOnAtEveryFourthLevelAndWreckItAtTwelve) {
  struct Case {
    float account;  // already booked by the damage routine
    size_t node_steps;
    uint32_t node_stage;
    size_t explosions;
    bool wreck;
  } cases[] = {
      {5, 0, 0, 0, false}, {7, 0, 0, 0, false}, {8, 1, 3, 1, false}, {12, 1, 4, 1, true}, {13, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    node_step->calls.clear(), explosions.clear();
    // The object starts each case already destroyed but not yet a wreck, so the account is read as
    // a damage level and not compared with the limit.
    WriteU8(kObject + 2, 0x80);
    WriteU32(kObject + 8, 0x101);
    WriteU32(kObject + 100, 0);
    Account(c.account);
    Step();
    ASSERT_EQ(node_step->count(), c.node_steps) << c.account;
    if (c.node_steps) {
      EXPECT_EQ(node_step->last().r[1], c.node_stage);
    }
    ASSERT_EQ(explosions.size(), c.explosions) << c.account;
    if (c.explosions) {
      // Later stages explode as type 16, not as the type looked up for the model, which would be
      // -5.
      EXPECT_EQ(explosions[0].type, 16u);
    }
    EXPECT_EQ((ReadU32(kObject + 100) & 0x1000) != 0, c.wreck) << c.account;
    // Becoming a wreck clears bit 0x100 of the flag word and leaves the rest: 0x101 turns into
    // 0x001.
    EXPECT_EQ(ReadU32(kObject + 8), c.wreck ? 0x001u : 0x101u);
    EXPECT_EQ(launch->count(), 0u);
  }
  // A destroyed object in stage -1 is treated as whole: below its limit nothing
  // happens, past it (a limit below zero) it breaks as on its first destruction.
  node_step->calls.clear(), explosions.clear();
  Account(-2);
  Step();
  EXPECT_EQ(node_step->count(), 0u);
  // The step before left the account at -2, so lowering the limit to -3 is enough to put the
  // account past it.
  WriteF32(kObject + 116, -3.0f);
  Step();
  ASSERT_EQ(node_step->count(), 1u);
  EXPECT_EQ(node_step->last().r[1], 1u);
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(explosions[0].type), -5);
  EXPECT_EQ(ReadF32(kObject + 112), 0.0f);
}

TEST_F(ObjectDestructionTest, ARespawnableWreckKeepsItsWreckMemoryForTheRespawn) {
  WriteU8(kObject + 2, 0x80 | 0x04);
  // The object is already a wreck before the step. At level 13 the step copies this into bit 0x10
  // of the byte at +2, next to the destroyed and respawnable bits.
  WriteU32(kObject + 100, 0x1000);
  Account(13);
  Step();
  EXPECT_EQ(ReadU8(kObject + 2), 0x80 | 0x04 | 0x10);
  EXPECT_EQ(View<PositionRecord>(base(), position).respawn_countdown, 1200);
  // With the wreck bit gone and level 9 below twelve, the next step must take bit 0x10 away again;
  // a stale bit would bring the object back as a wreck.
  WriteU32(kObject + 100, 0);
  Account(9);
  Step();
  EXPECT_EQ(ReadU8(kObject + 2), 0x80 | 0x04);
}

TEST_F(ObjectDestructionTest, APeersDestructionBreaksTheObjectWithoutAnExplosion) {
  WriteU8(kObject + 2, 0x04);
  // An account of 3 is far below the limit of 10, yet the object breaks: a peer's notice does not
  // consult the limit.
  Account(3);
  Call(slots::DestroyObjectRemote, {kObject});
  EXPECT_EQ(ReadU8(kObject + 2), 0x84);
  EXPECT_EQ(ReadF32(kObject + 112), 0.0f);
  EXPECT_EQ(View<PositionRecord>(base(), position).respawn_countdown, 1200);  // in any game
  EXPECT_EQ(explosion->count(), 0u);
  EXPECT_EQ(node_step->count(), 1u);
  ASSERT_EQ(launch->count(), 1u);
  // No local source is known for a peer's destruction, so both launch routines get source 0.
  EXPECT_EQ(launch->last().r[1], 0u);
  EXPECT_EQ(above->last().r[1], 0u);
  // Once destroyed a second notice changes nothing.
  Account(3);
  Call(slots::DestroyObjectRemote, {kObject});
  // The account was refilled before the second notice. That it still holds 3 shows that the
  // routine left early on the destroyed bit instead of resetting it again.
  EXPECT_EQ(ReadF32(kObject + 112), 3.0f);
  EXPECT_EQ(launch->count(), 1u);
}

TEST_F(ObjectDestructionTest, TheDamageRoutineBreaksTheObjectThroughTheDestructionStep) {
  WriteF32(kUnplacedBase + 0xC400, 1.0f);
  Double(slots::ReleaseAttachedObject);
  // The damage of 10.5 goes past the limit of 10 in one blow. The last integer argument is the
  // source, which must reach both the explosion and the launch as 1.
  Call(slots::DamageObject, {kObject, 0, kHit, 12, 1}, {10.5});
  EXPECT_EQ(ReadU8(kObject + 2), 0x80);
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(explosions[0].point, kHit);
  EXPECT_EQ(explosions[0].source, 1u);
  EXPECT_EQ(launch->last().r[1], 1u);
}

// Tests the real launch routine on the same object. The release step and the matrix routine are
// doubles, so the speeds and angles can be checked as plain numbers.
class LaunchObjectTest : public ObjectDestructionTest {
 protected:
  void SetUp() override {
    ObjectDestructionTest::SetUp();
    // This has to follow the base SetUp, which installs the double being cleared.
    rex::ClearDouble(slots::LaunchObject);
    // Imitates a successful release: it sets bit 0x80 in the state word and stores the record's
    // address at +108, where the launch looks for it. With give_record off it changes nothing, as
    // if no record could be had.
    release = &Double(slots::ObjectReleaseStep, [this](PPCContext& c, uint8_t* b) {
      if (!give_record) return;
      Store32(b, kObject + 100, Load32(b, kObject + 100) | 0x80);
      Store32(b, kObject + 108, kRecord);
    });
    // The angles are copied while the call runs, since the memory behind r3 need not keep them
    // once the launch has returned.
    euler = &Double(slots::MatrixFromEulerAngles, [this](PPCContext& c, uint8_t*) { angles = {
        ReadF32(c.r3.u32), ReadF32(c.r3.u32 + 4), ReadF32(c.r3.u32 + 8)}; });
    WriteU32(kObject + 100, 0x8000);
  }
  void Launch(uint32_t source = 3) { Call(slots::LaunchObject, {kObject, source}); }
  bool give_record = true;
  CallRecorder *release = nullptr, *euler = nullptr;
  V3 angles{};
};

TEST_F(LaunchObjectTest, ALaunchedObjectGetsARandomSpeedAndSpin) {
  // Fractions 1/4, 1/2, 3/4, 1/8, 3/8, 5/8.
  draws = {0, 8, 0, 16, 0, 24, 0, 4, 0, 12, 0, 20};
  Launch();
  ASSERT_EQ(release->count(), 1u);
  EXPECT_EQ(release->last().r[0], position);
  const auto& r = View<ReleaseRecord>(base(), kRecord);
  EXPECT_FLOAT_EQ(r.velocity[0], 0.25f * 2 - 1);
  EXPECT_FLOAT_EQ(r.velocity[1], 0.5f * 4 + 2);
  EXPECT_FLOAT_EQ(r.velocity[2], 0.75f * 2 - 1);
  // Fractions 1/8, 3/8 and 5/8 times 8 give 1, 3 and 5, less 3 each.
  EXPECT_EQ(angles, (V3{1 - 3, 3 - 3, 5 - 3}));
  EXPECT_EQ(euler->last().r[1], kRecord + 32);
  EXPECT_EQ(ReadU32(kRecord), 1u);
  EXPECT_EQ(ReadU32(kObject + 8), 0x001u);
  // The resting bit 0x8000 is gone, 0x80 comes from the release double, and the source is kept
  // from bit 17 up.
  EXPECT_EQ(ReadU32(kObject + 100), 0x80u | (3u << 17));
  EXPECT_TRUE(draws.empty());
}

// On a player's copy the launch words read 0: the part drops where it is.
TEST_F(LaunchObjectTest, WithoutItsSpeedsALaunchedObjectDropsWithoutSpin) {
  UnplacedNotes notes;
  for (uint32_t w = kLaunchA; w <= kLaunchE; w += 4) WriteF32(w, 0.0f);
  // The fractions are the same as in the test before, so the zero speed and spin come from the
  // launch words and not from the draws.
  draws = {0, 8, 0, 16, 0, 24, 0, 4, 0, 12, 0, 20};
  Launch();
  const auto& r = View<ReleaseRecord>(base(), kRecord);
  EXPECT_EQ((V3{r.velocity[0], r.velocity[1], r.velocity[2]}), (V3{0, 0, 0}));
  EXPECT_EQ(angles, (V3{0, 0, 0}));
  EXPECT_TRUE(notes.Named("kLaunchSpinE"));
}

TEST_F(LaunchObjectTest, ANetworkLaunchGoesStraightUpAndANoSpinObjectDoesNotTurn) {
  struct Case {
    uint32_t network, flags12;
    bool moves_sideways;
  } cases[] = {{1, 0, false}, {0, 0x200, true}};
  for (const auto& c : cases) {
    // The release in the previous pass set bit 0x80, and an object already loose is not launched
    // again, so the state is cleared for each case.
    WriteU32(kObject + 100, 0);
    WriteU32(kObject + 12, c.flags12);
    network_game = multiplayer = c.network;
    draws = {0, 8, 0, 16, 0, 24, 0, 4, 0, 12, 0, 20};
    Launch();
    const auto& r = View<ReleaseRecord>(base(), kRecord);
    EXPECT_EQ(r.velocity[0] != 0.0f, c.moves_sideways);
    EXPECT_FLOAT_EQ(r.velocity[1], 0.5f * 4 + 2);
    EXPECT_EQ(angles, (V3{0, 0, 0}));
    // Six entries left are three unused numbers: without spin the angles are not drawn at all,
    // while a network launch still draws the sideways speeds it drops.
    EXPECT_EQ(draws.size(), 6u);  // the three speed draws still happen
  }
}

TEST_F(LaunchObjectTest, ObjectsThatMayNotFlyStayPutButKeepTheSource) {
  struct Case {
    uint32_t flags8, flags12, state;
  } cases[] = {{0x100, 0, 0}, {0x101, 0x100, 0}, {0x101, 0, 0x40}, {0x101, 0, 0x80}};
  for (const auto& c : cases) {
    WriteU32(kObject + 8, c.flags8);
    WriteU32(kObject + 12, c.flags12);
    WriteU32(kObject + 100, c.state);
    Launch(1);
    EXPECT_EQ(release->count(), 0u);
    // The source is written before the checks can end the launch, so it appears from bit 17 up
    // even though nothing moved.
    EXPECT_EQ(ReadU32(kObject + 100), c.state | (1u << 17));
  }
  // No release record to be had: unchanged too.
  WriteU32(kObject + 8, 0x101), WriteU32(kObject + 12, 0), WriteU32(kObject + 100, 0x8000);
  give_record = false;
  Launch(1);
  EXPECT_EQ(release->count(), 1u);
  EXPECT_EQ(euler->count(), 0u);
  EXPECT_EQ(ReadU32(kObject + 8), 0x101u);
  EXPECT_EQ(ReadU32(kObject + 100), 0x8000u | (1u << 17));
}

TEST_F(ObjectDestructionTest, WhatRestsOnABrokenObjectInItsRoomAndOutlineIsLaunched) {
  rex::ClearDouble(slots::LaunchObjectsAbove);
  const uint32_t outline = kFixture + 0x5000;
  const float square[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (unsigned i = 0; i < 4; ++i) WriteF32(outline + 8 * i, square[i][0]), WriteF32(outline + 8 * i + 4, square[i][1]);
  uint32_t count = 4;
  // Hands out the outline's address and point count. The count is captured by reference, so the
  // end of the test can empty the outline without a new double.
  Double(slots::PositionCollisionDataFull, [&](PPCContext& c, uint8_t* b) {
    Store32(b, c.r4.u32, outline);
    Store32(b, c.r5.u32, count);
  });
  // The byte at +3 of a triangle is its room: 4 under the broken object, 5 for the other triangle.
  WriteU8(kGround + 3, 4);
  const uint32_t other_room = kFixture + 0x980;
  WriteU8(other_room + 3, 5);
  // The broken object's height. Things at 2 and 5 count as above it, the one at 0.5 as below.
  WriteF32(kObject + 92, 1.0f);
  struct Thing {
    uint8_t type;
    float x, y, z;
    uint32_t state, triangle;
    bool launched;
  } things[] = {
      {kThingObject, 1, 2, 1, 0x8000, kGround, true},
      {kThingModelObject, 3, 5, 3, 0x8000, kGround, true},
      {kThingObject, 1, 0.5f, 1, 0x8000, kGround, false},   // below
      {kThingObject, 1, 2, 1, 0, kGround, false},           // not resting
      {kThingObject, 6, 2, 1, 0x8000, kGround, false},      // outside the outline
      {kThingObject, 1, 2, 1, 0x8000, other_room, false},   // another room
      {kThingObject, 1, 2, 1, 0x8000, 0, false},            // no ground
      {kThingCharacter, 1, 2, 1, 0x8000, kGround, false},
  };
  uint32_t tail = position;
  View<PositionRecord>(base(), position).previous = 0;
  std::vector<uint32_t> expected;
  for (unsigned i = 0; i < std::size(things); ++i) {
    const Thing& t = things[i];
    const uint32_t o = kFixture + 0x10000 + 0x100 * i;
    const uint32_t p = PutPosition(base(), 10 + static_cast<int32_t>(i), {t.type, 0, t.x, t.y, t.z, {}, t.triangle});
    PutObject(base(), o, {3, p, 0, 0, 0, t.state});
    WriteF32(o + 88, t.x), WriteF32(o + 92, t.y), WriteF32(o + 96, t.z);
    View<PositionRecord>(base(), p).previous = tail;
    tail = p;
    // The list is followed from the tail back through the previous links, so later things are
    // launched first. Inserting at the front gives the expected order, second thing before first.
    if (t.launched) expected.insert(expected.begin(), o);
  }
  WriteU32(kActiveTailWord, tail);
  Call(slots::LaunchObjectsAbove, {position, 2});
  std::vector<uint32_t> launched;
  for (const auto& c : launch->calls) {
    launched.push_back(static_cast<uint32_t>(c.r[0]));
    EXPECT_EQ(c.r[1], 2u);
  }
  EXPECT_EQ(launched, expected);
  launch->calls.clear();
  // An outline without points encloses nothing, so the same things now stay where they are.
  count = 0;
  Call(slots::LaunchObjectsAbove, {position, 2});
  EXPECT_EQ(launch->count(), 0u);
}

TEST_F(ObjectDestructionTest, TheRecordPoolGivesAFreeRecordElseRecyclesAnUnseenOne) {
  const auto record = [](uint32_t i) { return kSpawnedObjectRecords + 132 * i; };
  auto& remove = Double(slots::RemoveObject);
  // A record counts as used when its position word at +16 is not zero, so record 1 is the first
  // free one.
  WriteU32(record(0) + 16, 1);
  EXPECT_EQ(Call(slots::TakeSpawnedObjectRecord).u32(), record(1));
  // All in use: records 0..2 are loose, respawnable or attached; 3 is drawn; 4 is unseen.
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t p = PutPosition(base(), 100 + static_cast<int32_t>(i), {kThingObject});
    View<PositionRecord>(base(), p).flags = kPositionFlagDrawn;
    PutObject(base(), record(i), {7, p});
  }
  WriteU32(record(0) + 100, 0x80);
  WriteU8(record(1) + 2, 0x04);
  View<PositionRecord>(base(), ReadU32(record(2) + 16)).parent = position;
  View<PositionRecord>(base(), ReadU32(record(4) + 16)).flags = 0;
  // Record 3 comes earlier and may be recycled too, but it is drawn. Record 4 is not, so taking it
  // makes nothing vanish in view.
  EXPECT_EQ(Call(slots::TakeSpawnedObjectRecord).u32(), record(4));
  ASSERT_EQ(remove.count(), 1u);
  EXPECT_EQ(remove.last().r[0], record(4));
  EXPECT_EQ(remove.last().r[1], 1u);
  EXPECT_EQ(remove.last().r[2], 0u);
  // RemoveObject is a double, so record 4 is still filled in. Once it is drawn as well, no unseen
  // candidate remains and the first one that may be recycled, record 3, is taken.
  View<PositionRecord>(base(), ReadU32(record(4) + 16)).flags = kPositionFlagDrawn;
  EXPECT_EQ(Call(slots::TakeSpawnedObjectRecord).u32(), record(3));
  // Now all twenty records are loose, respawnable or attached. The pool then returns 0 and removes
  // nothing, so callers have to expect a null record.
  for (uint32_t i = 3; i < 20; ++i) WriteU32(record(i) + 100, 0x80);
  remove.calls.clear();
  EXPECT_EQ(Call(slots::TakeSpawnedObjectRecord).u32(), 0u);
  EXPECT_EQ(remove.count(), 0u);
}

}  // namespace
}  // namespace tb::test

// Shot hits applied to objects: the world point and marker, the statistic,
// sound and impact effect by stopping or passing hit, damage factors, the
// window count of doors, the knock rule and the knock itself.
#include <array>
#include <deque>
#include <vector>

#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "player_support/player_support.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/stage_objects.h"
#include "support/scripted_draws.h"
#include "support/world_bench.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using V3 = std::array<float, 3>;

// Damage factors. SetUp gives them the unlike values 3, 5 and 7, so a product shows which of them
// were applied: 1.5 x 3 x 7 means the lens factor together with the one for kind 6.
constexpr uint32_t kLens = kUnplacedBase + 0xE404, kKind13 = kUnplacedBase + 0xE408, kKind6 = kUnplacedBase + 0xE40C;
constexpr uint32_t kSpread = kUnplacedBase + 0xE410, kSpeed = kUnplacedBase + 0xE414, kSpinSpread = kUnplacedBase + 0xE418, kSpinOffset = kUnplacedBase + 0xE41C;
// Values of the header's word +4 by which the hit routine tells a door and a camera from other
// models. The tests use 0x82001000 for a model that is neither.
constexpr uint32_t kDoorType = 0x825C0DF0, kCameraType = 0x825C0DD4;

// Runs ShotHitsObject on one hand-built entry and one object, with the routines it calls replaced
// by recording doubles. A test changes a few words of this layout, calls Hits and reads the
// recorders, so changing a default in SetUp shifts the numbers that the tests expect.
class ShotHitsTest : public WorldBench {
 protected:
  // The entry lies apart from the shot's own hit slots, which works because the routine takes the
  // entry's address as its second argument.
  static constexpr uint32_t kShot = kFixture, kEntry = kFixture + 0x400, kObject = kFixture + 0x1000;
  static constexpr uint32_t kModel = kFixture + 0x2000, kHeader = kFixture + 0x2100, kNodes = kFixture + 0x2200;
  static constexpr uint32_t kViewToWorld = kFixture + 0x3000, kRecord = kFixture + 0x4000;
  static constexpr uint32_t kEffects = kFixture + 0x5000, kGround = kFixture + 0x6000, kIds = kFixture + 0x5100;
  static constexpr uint32_t kWindow = kFixture + 0x7000, kLensNode = kFixture + 0x7100;
  static constexpr int32_t kItem = 5;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kShotPullBack, 2.0f);
    WriteF32(kLens, 3.0f), WriteF32(kKind13, 5.0f), WriteF32(kKind6, 7.0f);
    WriteF32(kSpread, 4.0f), WriteF32(kSpeed, 10.0f), WriteF32(kSpinSpread, 2.0f), WriteF32(kSpinOffset, 1.0f);
    // Scales a pair of draws to a fraction. A power of two keeps the result exact: draws 0 and 8
    // give R = 16, and 16 / 64 = 0.25.
    WriteF32(kConst36CC, 1.0f / 64);
    // Material 0 lists effects 30, 31, 32.
    WriteU32(kImpactEffectTable, kEffects);
    // The record holds a pointer to one-byte effect ids at +4 and their count at +10. The id shown
    // is the one at index R mod count, so a count of 3 makes all three ids reachable.
    WriteU32(kEffects + 4, kIds);
    WriteU16(kEffects + 10, 3);
    for (uint8_t k = 0; k < 3; ++k) WriteU8(kIds + k, 30 + k);
    // View to world: a shift by (100, 0, 0).
    for (unsigned k = 0; k < 16; ++k) WriteF32(kViewToWorld + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    // The shift sits in the fourth row, so points are multiplied as row vectors: x' = x * m[0][0]
    // + ... + m[3][0].
    WriteF32(kViewToWorld + 48, 100.0f);
    Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewToWorld; });

    // Shot along (0.6, 0, -0.8) from the view origin, item 5; the hit 8 deep.
    WriteF32(kShot + 12, 0.6f), WriteF32(kShot + 20, -0.8f);
    WriteU32(kShot + 24, kItem);
    // Two linked positions: the object hangs on the lower one, and only the upper one is given a
    // ground triangle. Room 9 in the marker therefore proves that the routine climbed to the top
    // of the chain.
    top = PutPosition(base(), 1, {kThingObject, 0, 0, 0, 0, {}, kGround});
    position = PutPosition(base(), 2, {kThingObject, 0, 1, 2, 3});
    View<PositionRecord>(base(), position).parent = top;
    WriteU8(kGround + 3, 9);
    PutObject(base(), kObject, {3, position, kModel});
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 4, 0x82001000);
    WriteU32(kHeader + 8, kNodes);
    // Node 3 is the window and node 1 the lens. The entry's word +52 is compared with these
    // pointers, and the model's type decides which of the two counts.
    WriteU32(kNodes + 12, kWindow);
    WriteU32(kNodes + 4, kLensNode);
    WriteF32(kEntry, 8.0f);
    WriteU32(kEntry + 4, position);
    // A negative material checks sign extension: the 16 bits 0xFFFE must reach the sound call as
    // 0xFFFFFFFE and not as 0x0000FFFE.
    WriteU16(kEntry + 42, 0xFFFE);  // material -2
    // Only the low byte of the part goes to the effect, extended as a signed value. 0x1FF
    // therefore arrives as -1, while passing the full word would show 511.
    WriteU32(kEntry + 48, 0x1FF);   // part byte 0xFF
    WriteU32(kEntry + 60, 1);

    // One random value R takes two draws, as (first & 1) + 2 x second, so a script must list its
    // draws in pairs.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws); });
    impact_point = &Double(slots::SetPlayerImpactPoint);
    // The point is copied while the call runs, because the memory behind the pointer may hold
    // something else once the routine returns.
    marker = &Double(slots::RegisterPendingEntry, [this](PPCContext& c, uint8_t* b) { marker_at = Read3(c.r3.u32); });
    statistic = &Double(slots::BumpItemStatistic);
    object_sound = &Double(slots::PlayRandomSoundAtObject);
    point_sound = &Double(slots::PlayObjectSound);
    effect = &Double(slots::SpawnImpactEffect);
    Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    // The point arrives in r5: the damage is a float in f1, and it still uses up the turn of r4.
    // The same gap puts the item at r[3] and the player at r[4] in the recorder.
    damage = &Double(slots::DamageObject, [this](PPCContext& c, uint8_t*) { damage_at = Read3(c.r5.u32); });
    // Reads the object's window count at the moment of the call, which tells a count raised before
    // the call from one raised after it.
    shatter = &Double(slots::tb_door_window_shatter, [this](PPCContext& c, uint8_t* b) {
      counter_seen_by_shatter = Load8(b, c.r3.u32 + 189);
    });
    drop = &Double(slots::DropAttachedTree);
    knock = &Double(slots::ShotKnockObject);
  }
  V3 Read3(uint32_t at) const { return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)}; }
  void Hits() { Call(slots::ShotHitsObject, {kShot, kEntry}); }
  void Stop(uint32_t v) { WriteU32(kEntry + 60, v); }

  std::deque<uint32_t> draws;
  uint32_t top = 0, position = 0;
  V3 marker_at{}, damage_at{};
  uint32_t counter_seen_by_shatter = 0;
  CallRecorder *impact_point = nullptr, *marker = nullptr, *statistic = nullptr, *object_sound = nullptr,
               *point_sound = nullptr, *effect = nullptr, *damage = nullptr, *shatter = nullptr, *drop = nullptr,
               *knock = nullptr;
};

TEST_F(ShotHitsTest, AStoppingHitMarksTheWorldPointCountsSoundsShowsAndDamages) {
  draws = {1, 2};  // R = 1 + 2 x 2 = 5: effect 5 mod 3 = 2
  Hits();
  // t = 8 / 0.8 = 10: view (6, 0, -8) pulled back by 2 along the shot, then into the world.
  const V3 world{104.8f, 0, -6.4f};
  // In numbers: x is 6 - 0.6 x 2 + 100 = 104.8 and z is -8 + 0.8 x 2 = -6.4. The depth is measured
  // along the view axis, not along the shot, hence the division by 0.8.
  ASSERT_EQ(impact_point->count(), 1u);
  ASSERT_EQ(marker->count(), 1u);
  for (unsigned k = 0; k < 3; ++k) EXPECT_NEAR(marker_at[k], world[k], 1e-4) << k;
  EXPECT_EQ(marker->last().r[1], 1u);
  EXPECT_EQ(marker->last().r[2], 9u);  // the top position's room
  // The marker's float is the pull-back distance itself.
  EXPECT_DOUBLE_EQ(marker->last().f[0], 2.0);
  ASSERT_EQ(statistic->count(), 1u);
  EXPECT_EQ(statistic->last().r[0], static_cast<uint64_t>(kItem));
  EXPECT_EQ(statistic->last().r[1], 6u);
  ASSERT_EQ(object_sound->count(), 1u);
  EXPECT_EQ(object_sound->last().r[1], position);
  EXPECT_EQ(static_cast<uint32_t>(object_sound->last().r[2]), 0xFFFFFFFEu);
  EXPECT_EQ(point_sound->count(), 0u);
  ASSERT_EQ(effect->count(), 1u);
  const auto& e = effect->last();
  EXPECT_EQ(e.r[0], kEntry + 16);
  EXPECT_EQ(e.r[1], kEntry + 28);
  // Index 2 of the ids 30, 31, 32. The list is that of material 0 although the entry's own
  // material is -2: a hit that stops in an object does not look up the entry's material for its
  // effect.
  EXPECT_EQ(e.r[2], 32u);
  EXPECT_EQ(e.r[3], 1u);
  EXPECT_EQ(e.r[4], position);
  EXPECT_EQ(static_cast<uint32_t>(e.r[5]), 0xFFFFFFFFu);
  EXPECT_EQ(e.r[6], 0u);
  ASSERT_EQ(damage->count(), 1u);
  EXPECT_EQ(damage->last().r[0], kObject);
  EXPECT_DOUBLE_EQ(damage->last().f[0], 1.5);
  EXPECT_EQ(damage->last().r[3], static_cast<uint64_t>(kItem));
  EXPECT_EQ(damage->last().r[4], 2u);
  // Damage is given the same pulled-back world point as the marker.
  for (unsigned k = 0; k < 3; ++k) EXPECT_NEAR(damage_at[k], world[k], 1e-4) << k;
  ASSERT_EQ(shatter->count(), 1u);
  EXPECT_EQ(shatter->last().r[0], kObject);
  EXPECT_EQ(shatter->last().r[1], kEntry);
  ASSERT_EQ(drop->count(), 1u);
  EXPECT_EQ(drop->last().r[0], position);
  EXPECT_EQ(knock->count(), 0u);  // kind 3 without flag 0x200000
}

TEST_F(ShotHitsTest, PassingHitsOnADoorPlayTheObjectSoundAndCountTheWindow) {
  WriteU32(kHeader + 4, kDoorType);
  Stop(0);
  // A passing hit does not use the materials' ids: the expected effects fit 17 + R mod 3, so R =
  // 2, 1, 4 gives 19, 18, 18.
  draws = {0, 1, 1, 0, 0, 2};  // R = 2, 1, 4
  for (int k = 0; k < 3; ++k) Hits();
  EXPECT_EQ(impact_point->count(), 0u);
  EXPECT_EQ(statistic->count(), 0u);
  EXPECT_EQ(object_sound->count(), 0u);
  ASSERT_EQ(point_sound->count(), 3u);
  // The sound is handed an address inside the position record, so it plays at the object and not
  // at the point that was hit.
  EXPECT_EQ(point_sound->last().r[0], position + 12);
  ASSERT_EQ(effect->count(), 3u);
  EXPECT_EQ((std::vector<uint64_t>{effect->calls[0].r[2], effect->calls[1].r[2], effect->calls[2].r[2]}),
            (std::vector<uint64_t>{19, 18, 18}));
  EXPECT_EQ(effect->last().r[6], 1u);  // on a door
  // The count rises although the entry names no window node here, so the door type and the passing
  // hit are enough.
  EXPECT_EQ(ReadU8(kObject + 189), 3);
  EXPECT_EQ(counter_seen_by_shatter, 3u);  // the window fix sees the count of this hit
  EXPECT_EQ(marker->count(), 3u);
  // A hit that passes through still marks and damages; what it leaves out is the player's impact
  // point and the item statistic.
  EXPECT_EQ(damage->count(), 3u);
}

// The effect's last argument is 1 only when type and node fit together: the window on a door or
// the lens on a camera. The crossed pairs show that matching either node alone is not enough.
TEST_F(ShotHitsTest, AStoppingHitFlagsItsEffectOnAWindowOrALens) {
  struct Case {
    uint32_t type, special, flag;
  } cases[] = {
      {kDoorType, kWindow, 1},   {kDoorType, kLensNode, 0}, {kCameraType, kLensNode, 1},
      {kCameraType, kWindow, 0}, {0x82001000, kWindow, 0},
  };
  for (const auto& c : cases) {
    effect->calls.clear();
    WriteU32(kHeader + 4, c.type);
    WriteU32(kEntry + 52, c.special);
    // Clears the count before the hit, so a value other than 0 afterwards could only come from
    // this case.
    WriteU8(kObject + 189, 0);
    Hits();
    ASSERT_EQ(effect->count(), 1u);
    EXPECT_EQ(effect->last().r[6], c.flag) << c.type << " " << c.special;
    EXPECT_EQ(ReadU8(kObject + 189), 0);  // stopping hits do not count the window
  }
}

// The kind and lens factors multiply. The lens factor needs both the camera type and the lens
// node, so kind 6 gives 1.5 x 3 x 7 = 31.5 on a camera's lens but 1.5 x 7 = 10.5 on its window.
// Flag 0x4000 in word +12 suppresses the damage call, while effect, sound and knock still follow.
TEST_F(ShotHitsTest, DamageTakesTheKindFactorsAndShotProofObjectsStillReact) {
  struct Case {
    uint8_t kind;
    uint32_t type, special, flags12;
    double damage;  // 0: no damage call
  } cases[] = {
      {3, 0x82001000, 0, 0, 1.5},
      {13, 0x82001000, 0, 0, 1.5 * 5},
      {6, kCameraType, kLensNode, 0, 1.5 * 3 * 7},
      {6, kCameraType, kWindow, 0, 1.5 * 7},
      {6, 0x82001000, kLensNode, 0, 1.5 * 7},
      {13, 0x82001000, 0, 0x4000, 0},
  };
  for (const auto& c : cases) {
    damage->calls.clear(), effect->calls.clear(), object_sound->calls.clear(), knock->calls.clear();
    WriteU8(kObject + 3, c.kind);
    WriteU32(kHeader + 4, c.type);
    WriteU32(kEntry + 52, c.special);
    // Without this flag an object of these kinds would not be knocked, and the knock check below
    // would fail.
    WriteU32(kObject + 8, 0x200000);
    WriteU32(kObject + 12, c.flags12);
    Hits();
    ASSERT_EQ(damage->count(), c.damage != 0 ? 1u : 0u) << int(c.kind);
    if (c.damage != 0) {
      // Compared as floats, since the product is worked out in single precision and may differ
      // from the double in its last bits.
      EXPECT_FLOAT_EQ(static_cast<float>(damage->last().f[0]), static_cast<float>(c.damage));
    }
    EXPECT_EQ(effect->count(), 1u);
    EXPECT_EQ(object_sound->count(), 1u);
    EXPECT_EQ(knock->count(), 1u) << int(c.kind);
  }
}

// On a player's copy: the kinds' and the lens's factors are the program's
// (hits count in full), the impact sits on the surface, and without the
// materials' table a stopping hit shows no effect but still sounds and
// damages.
TEST_F(ShotHitsTest, OnTheProgramsValuesHitsCountInFullAndShowNoEffectWithoutTheTable) {
  UnplacedNotes notes;
  // Clears the values of SetUp first, so that what the hit uses can only come from the built-in
  // block or from a word that stays 0.
  for (uint32_t w : {kLens, kKind13, kKind6, kShotPullBack, kImpactEffectTable}) WriteU32(w, 0);
  ApplyBuiltInBlock(base());
  WriteU8(kObject + 3, 6);
  WriteU32(kHeader + 4, kCameraType);
  WriteU32(kEntry + 52, kLensNode);
  draws = {1, 2};
  Hits();
  ASSERT_EQ(damage->count(), 1u);
  // Kind 6, camera and lens would all apply here, so an unchanged 1.5 shows that both factors act
  // as 1. A factor read as 0 would have wiped out the damage.
  EXPECT_DOUBLE_EQ(damage->last().f[0], 1.5);
  EXPECT_EQ(effect->count(), 0u);
  EXPECT_EQ(object_sound->count(), 1u);
  // The bare hit point (6, 0, -8) moved by 100 along x.
  const V3 world{106.0f, 0, -8.0f};  // no pull back
  for (unsigned k = 0; k < 3; ++k) EXPECT_NEAR(marker_at[k], world[k], 1e-4) << k;
  EXPECT_EQ(notes.About("kImpactEffectTable"),
            "kImpactEffectTable reads 0: a shot that stops in an object leaves no impact effect");
  EXPECT_TRUE(notes.Named("kShotPullBack"));
}

TEST_F(ShotHitsTest, ItemTwentyThreeShowsNoImpactEffectButStillSoundsDamagesAndKnocks) {
  WriteU32(kShot + 24, 23);
  WriteU32(kObject + 8, 0x200000);
  Hits();
  EXPECT_EQ(effect->count(), 0u);
  EXPECT_EQ(object_sound->count(), 1u);
  EXPECT_EQ(damage->count(), 1u);
  EXPECT_EQ(knock->count(), 1u);
}

// The statistic needs a kind that shots may hurt and an object that still counts as whole. The
// knock is decided separately: by word +8 for a whole object, by bit 0x2 of word +12 for a wreck.
// That is why the rows can show either one without the other.
TEST_F(ShotHitsTest, TheStatisticAndTheKnockFollowTheDestroyedStageAndTheFlags) {
  struct Case {
    uint8_t kind;
    bool destroyed;
    float account;
    uint32_t flags8, flags12, network;
    size_t statistic, knocked;
  } cases[] = {
      {3, false, 0, 0, 0, 0, 1, 0},
      {3, false, 0, 0x200000, 0, 0, 1, 1},
      {3, false, 0, 0x200000, 0x400, 0, 1, 0},
      {3, false, 0, 0x200000, 0, 1, 1, 0},      // networked: never knocked
      {4, false, 0, 0x10000, 0, 0, 1, 1},       // kind value 1: knocked unless 0x400000
      {4, false, 0, 0x410000, 0, 0, 1, 0},
      {3, true, -1.0f, 0, 0x2, 0, 1, 0},        // stage -1 counts as whole
      {3, true, -5.0f, 0, 0, 0, 0, 0},
      {3, true, -5.0f, 0, 0x2, 0, 0, 1},        // a wreck is knocked with 0x2
      {3, true, 3.0f, 0, 0x402, 0, 0, 0},
      {1, false, 0, 0x200000, 0, 0, 0, 1},      // a kind shots may not hurt: no statistic
  };
  for (const auto& c : cases) {
    statistic->calls.clear(), knock->calls.clear();
    WriteU8(kObject + 3, c.kind);
    // Bit 0x80 marks the object as destroyed. The float at +112 then decides the stage, so the bit
    // alone does not make a wreck: with -1 the object is still treated as whole.
    WriteU8(kObject + 2, c.destroyed ? 0x80 : 0);
    WriteF32(kObject + 112, c.account);
    WriteU32(kObject + 8, c.flags8);
    WriteU32(kObject + 12, c.flags12);
    // Both switches are set together, and the value from the last networked row must be cleared
    // again for the rows after it.
    network_game = multiplayer = c.network;
    Hits();
    EXPECT_EQ(statistic->count(), c.statistic) << int(c.kind) << " " << c.account << " " << c.flags8;
    ASSERT_EQ(knock->count(), c.knocked) << int(c.kind) << " " << c.account << " " << c.flags8 << " " << c.flags12;
    if (c.knocked) {
      EXPECT_EQ(knock->last().r[0], kObject);
      // The knock gets the direction still in view space; turning it into the world is left to the
      // knock routine.
      EXPECT_EQ(knock->last().r[1], kShot + 12);
    }
  }
}

TEST_F(ShotHitsTest, TheHitDamagesThroughTheDamageRoutine) {
  // The real damage routine books 1.5 x K on a whole object.
  WriteF32(kUnplacedBase + 0xC400, 2.0f);
  WriteF32(kObject + 116, 100.0f);
  Double(slots::ReleaseAttachedObject);
  V3 destruction_point{};
  auto& destruction = Double(slots::ObjectDestructionStep, [this, &destruction_point](PPCContext& c, uint8_t*) {
    destruction_point = Read3(c.r4.u32);
  });
  // Removes the double that SetUp installed, so the real routine runs. The damage recorder must
  // not be used from here on.
  rex::ClearDouble(slots::DamageObject);
  Hits();
  // The account starts at 0 and takes 1.5 x 2 = 3.
  EXPECT_FLOAT_EQ(ReadF32(kObject + 112), 3.0f);
  ASSERT_EQ(destruction.count(), 1u);
  EXPECT_EQ(destruction.last().r[2], 2u);  // the current player
  EXPECT_NEAR(destruction_point[0], 104.8f, 1e-4);
  // Bits 17 and 18 of the state word hold a two-bit field; the shift is applied before the mask.
  EXPECT_EQ(ReadU32(kObject + 100) >> 17 & 3, 2u);
}

// Calls the real knock routine on the same object. Its outside steps stay doubled: the release
// step sets chosen state bits, and the Euler routine hands back the angles it was given.
class ShotKnockTest : public ShotHitsTest {
 protected:
  void SetUp() override {
    ShotHitsTest::SetUp();
    rex::ClearDouble(slots::ShotKnockObject);
    release = &Double(slots::ObjectReleaseStep, [this](PPCContext& c, uint8_t* b) {
      // The knock reads the state word after the release step, so the bits added here choose the
      // branch it takes: 0x80 means the object is loose.
      Store32(b, kObject + 100, Load32(b, kObject + 100) | state_after_release);
    });
    euler = &Double(slots::MatrixFromEulerAngles, [this](PPCContext& c, uint8_t*) { angles = Read3(c.r3.u32); });
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x9000; });
    // Turning left by 90 degrees about y: view (0.6, 0, -0.8) is world (-0.8, 0, -0.6).
    for (unsigned k = 0; k < 16; ++k) WriteF32(kViewToWorld + 4 * k, 0.0f);
    // The rows become (0, 0, -1), (0, 1, 0) and (1, 0, 0), so x' is the old z, -0.8, and z' is
    // minus the old x, -0.6. An untransformed direction would show up in the velocities.
    WriteF32(kViewToWorld + 0, 0), WriteF32(kViewToWorld + 8, -1.0f);
    WriteF32(kViewToWorld + 20, 1.0f);
    WriteF32(kViewToWorld + 32, 1.0f);
    WriteF32(kViewToWorld + 60, 1.0f);
  }
  uint32_t state_after_release = 0;
  CallRecorder* release = nullptr;
  CallRecorder* euler = nullptr;
  V3 angles{};
};

// On a player's copy the knock's words read 0: the object falls where it is.
TEST_F(ShotKnockTest, WithoutItsSpeedsAKnockedObjectFallsWithoutSpin) {
  UnplacedNotes notes;
  for (uint32_t w : {kSpread, kSpeed, kSpinSpread, kSpinOffset}) WriteU32(w, 0);
  state_after_release = 0x80;
  WriteU32(kObject + 108, kRecord);
  draws = {0, 8, 0, 16, 0, 24, 0, 4, 0, 12, 0, 20};
  Call(slots::ShotKnockObject, {kObject, kShot + 12});
  const auto& r = View<ReleaseRecord>(base(), kRecord);
  // Even the part along the shot vanishes, because the direction is scaled by the speed, which is
  // 0.
  EXPECT_EQ((V3{r.velocity[0], r.velocity[1], r.velocity[2]}), (V3{0, 0, 0}));
  EXPECT_EQ(angles, (V3{0, 0, 0}));
  EXPECT_TRUE(notes.Named("kKnockSpinOffset"));
}

TEST_F(ShotKnockTest, ALooseObjectFliesWithRandomSpeedAndSpinAlongTheShot) {
  state_after_release = 0x80;
  WriteU32(kObject + 108, kRecord);
  // A bit already set in the record must survive: the knock adds bit 1 and leaves 0x11.
  WriteU32(kRecord, 0x10);
  // Six fractions: R/64 with R = 16, 32, 48, 8, 24, 40.
  draws = {0, 8, 0, 16, 0, 24, 0, 4, 0, 12, 0, 20};
  Call(slots::ShotKnockObject, {kObject, kShot + 12});
  ASSERT_EQ(release->count(), 1u);
  EXPECT_EQ(release->last().r[0], position);
  const auto& r = View<ReleaseRecord>(base(), kRecord);
  // The first three fractions, 0.25, 0.5 and 0.75, go to x, y and z, giving -17, 15 and -13. The
  // upward speed takes nothing from the shot's direction.
  EXPECT_FLOAT_EQ(r.velocity[0], 0.25f * 4 - 10 + -0.8f * 10);
  EXPECT_FLOAT_EQ(r.velocity[1], (0.5f + 1) * 10);
  EXPECT_FLOAT_EQ(r.velocity[2], 0.75f * 4 - 10 + -0.6f * 10);
  // The last three fractions make the angles: -0.75, -0.25 and 0.25. Drawing them before the
  // velocity would swap the two sets.
  EXPECT_EQ(angles, (V3{0.125f * 2 - 1, 0.375f * 2 - 1, 0.625f * 2 - 1}));
  EXPECT_EQ(euler->last().r[1], kRecord + 32);
  EXPECT_EQ(ReadU32(kRecord), 0x11u);
  EXPECT_EQ(ReadU32(kRecord + 136), kFixture + 0x9000);
  EXPECT_EQ(ReadU32(kRecord + 144), 1u);
  // Exactly twelve draws are used, two for each of the six fractions.
  EXPECT_TRUE(draws.empty());
}

TEST_F(ShotKnockTest, ACarriedObjectUsesItsCarriersRecordAndOneWithoutARecordStays) {
  const uint32_t carrier = kFixture + 0x8000;
  // With state 0x40 the word +108 points to the carrier, and the release record is found through
  // the carrier's word +68. A loose object has its record directly in +108.
  WriteU32(kObject + 100, 0x40);
  WriteU32(kObject + 108, carrier);
  WriteU32(carrier + 68, kRecord);
  Call(slots::ShotKnockObject, {kObject, kShot + 12});
  EXPECT_EQ(ReadU32(kRecord), 1u);
  EXPECT_EQ(euler->count(), 1u);

  // A carrier without a record: the routine has to stop before it writes through the null pointer.
  WriteU32(carrier + 68, 0);
  WriteU32(kRecord, 0);
  Call(slots::ShotKnockObject, {kObject, kShot + 12});
  // Neither 0x40 nor 0x80 is set, so +108 must not be followed although it still holds the
  // carrier's address.
  WriteU32(kObject + 100, 0);
  Call(slots::ShotKnockObject, {kObject, kShot + 12});
  EXPECT_EQ(release->count(), 3u);  // the release step runs every time
  EXPECT_EQ(euler->count(), 1u);
  EXPECT_EQ(ReadU32(kRecord), 0u);
}

}  // namespace
}  // namespace tb::test

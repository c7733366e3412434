/*
 * Follows one bullet from the spread step to its effects. TraceShot walks from the player's body
 * to the muzzle and on into the world, which sets how deep the bullet may reach; then it tests the
 * gathered things, collects their hits in the real hit list and applies them slot by slot. If the
 * bullet is not used up by its targets, the world impact follows with effect, sound, explosion and
 * marker. Scripted doubles stand at both ends, and the last tests bring in the real object
 * routines and the firing step.
 */
#include <deque>
#include <map>
#include <vector>

#include "support/unplaced_notes.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "effects/impact_marks.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "active_objects/shot_spread.h"
#include "active_objects/shot_hit_list.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "characters/shot_impact.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// The player record, body and matrices sit at fixed guest addresses, apart from the things'
// records at 0x40520000 and up.
constexpr uint32_t kTracePlayer = 0x40500000;
constexpr uint32_t kTraceBody = 0x40510000;
constexpr uint32_t kToWorld = 0x40510100, kToView = 0x40510140;
constexpr uint32_t kTraceTriangle = 0x40510200;  // room byte +3
constexpr uint32_t kSurfaceModel = 0x40510300;
constexpr uint32_t kImpactRecord = 0x40510400, kImpactIds = 0x40510420;
constexpr uint32_t kSurfaceMaterial = 3;

// The view sits at world (100, 0, 200) looking down -z; the bullet goes
// straight ahead, so view depth d is world z = 200 - d.
class TraceShotTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kTracePlayer).Slot(0).Current();
    RecordWords w{base(), kTracePlayer};
    // Words +4492 and +4484 of the player record point to the view-to-world matrix and its
    // inverse, so the two shifts set below must stay opposite.
    w.u(428, kTraceBody), w.u(4492, kToWorld), w.u(4484, kToView);
    for (unsigned i = 0; i < 4; ++i) {
      WriteF32(kToWorld + 20 * i, 1.0f);
      WriteF32(kToView + 20 * i, 1.0f);
    }
    WriteF32(kToWorld + 48, 100), WriteF32(kToWorld + 56, 200);
    WriteF32(kToView + 48, -100), WriteF32(kToView + 56, -200);
    auto& body = View<PositionRecord>(base(), kTraceBody);
    // The body stands one unit behind the view, on a triangle of its own, so a walk's start can be
    // told from the triangle where it ends.
    body.x = 100, body.z = 201, body.triangle = 0x40510280;
    WriteU8(kTraceTriangle + 3, 12);
    const float constants[] = {0.0f, 100.0f, 500.0f, 40.0f, 0.5f};  // origin, range, far depth, cap, pull-back
    for (unsigned i = 0; i < 5; ++i) WriteF32(kShotOrigin + 4 * i, constants[i]);
    WriteF32(kConstF40, 0.5f);
    WriteF32(kConstAD8, 1.0f);
    // The table holds one record pointer for each material, indexed by the material number.
    WriteU32(kImpactEffectTable + 4 * kSurfaceMaterial, kImpactRecord);
    WriteU32(kImpactRecord + 4, kImpactIds);
    WriteU16(kImpactRecord + 10, 3);
    for (uint8_t i = 0; i < 3; ++i) WriteU8(kImpactIds + i, 0x60 + i);

    // Replaces the random spread by an origin of 0 and the direction (0, 0, -1), so no trace in
    // these tests depends on chance.
    spread_ = &Double(slots::ShotEffectTransform, [](PPCContext& c, uint8_t* b) {
      for (uint32_t o = 0; o < 12; o += 4) StoreF32(b, c.r3.u32 + o, 0), StoreF32(b, c.r4.u32 + o, 0);
      StoreF32(b, c.r4.u32 + 8, -1);
    });
    Double(slots::PlayerHandWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(item_); });
    // Odd calls are the walk from body to muzzle, even calls the walk into the world. A blocked
    // muzzle makes just one call and shifts this count, so it has to be the last trace of its
    // test.
    walks_ = &Double(slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      walk_starts_.push_back(Load32(b, c.r3.u32));
      const bool first = walks_->count() % 2 == 1;
      if (!first) Store32(b, c.r3.u32, kTraceTriangle);
      // A result other than 0 means the way is open, so a wall is reported as 0.
      c.r3.u64 = first ? muzzle_open_ : !wall_;
    });
    Double(slots::ClearCollisionResult);
    Double(slots::StageModelForMode, [this](PPCContext& c, uint8_t*) { c.r3.u64 = surface_ ? kSurfaceModel : 0; });
    Double(slots::CurrentStageRatio, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    ray_ = &Double(slots::RayTestModelLocal, [this](PPCContext& c, uint8_t* b) {
      ray_end_z_ = LoadF32(b, c.r5.u32 + 8);
      // A depth of 0 means that the surface is missed.
      if (surface_depth_ == 0) return void(c.r3.u64 = 0);
      StoreF32(b, c.r6.u32, 100), StoreF32(b, c.r6.u32 + 4, 1), StoreF32(b, c.r6.u32 + 8, 200 - surface_depth_);
      StoreF32(b, c.r7.u32, 0), StoreF32(b, c.r7.u32 + 4, 0), StoreF32(b, c.r7.u32 + 8, 1);
      // The material is the low half of the word. The 5 in the high half would spoil the number if
      // the whole word were used.
      Store32(b, c.r10.u32, 0x00050000 | kSurfaceMaterial);
      c.r3.u64 = 1;
    });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    // A thing missing from the map yields index 0, which is another player than the current one,
    // 2.
    Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_[c.r3.u32]; });
    // The target tests enter each thing's scripted hit through the real list.
    auto tester = [this](PPCContext& c, uint8_t* b) {
      const uint32_t thing = c.r3.u32, shot = c.r4.u32;
      tested_.push_back(thing);
      const Hit& h = hits_[thing];
      // Keeps only hits nearer than the shot's present limit at +52. A stopping hit can lower that
      // limit for the things tested after it.
      if (!(h.depth < LoadF32(b, shot + 52))) return;
      // The last arguments of AddShotHit go on the stack, so room for them is reserved before the
      // call.
      GuestFrame frame(c, 16, kShotHitPointPosition);
      slots::AddShotHit.Call(c, b, shot, thing, 0u, 1, 0, frame.locals(), 0u, 0u, h.depth, 0u,
                             static_cast<int32_t>(h.stop), 0u, frame.locals());
    };
    Double(slots::CharacterShotTest, tester);
    Double(slots::ShotVersusObject, tester);
    // Word +4 of a hit entry is the thing's position, which records both the choice and the order
    // of the hits applied.
    auto applier = [this](PPCContext& c, uint8_t* b) { applied_.push_back(Load32(b, c.r4.u32 + 4)); };
    char_impact_ = &Double(slots::CharacterShotImpact, applier);
    object_hit_ = &Double(slots::ShotHitsObject, applier);
    // Sets a bit above the low byte, so the limit comes out right only if the caller cuts the
    // result down to a byte.
    Double(slots::ItemPropertyFlagByte, [this](PPCContext& c, uint8_t*) { c.r3.u64 = 0x100 | stop_limit_; });
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws_); });
    spawn_ = &Double(slots::SpawnImpactEffect, [this](PPCContext& c, uint8_t* b) { spawn_at_ = Point(b, c.r3.u32); });
    sound_ = &Double(slots::PlayRandomSoundAtPoint, [this](PPCContext& c, uint8_t* b) { sound_at_ = Point(b, c.r4.u32); });
    explosion_ = &Double(slots::StartExplosion, [this](PPCContext& c, uint8_t* b) {
      explosion_at_ = Point(b, c.r4.u32);
      // r9 points to a list of room bytes, ended by 255 in the expectation below.
      explosion_rooms_ = {Load8(b, c.r9.u32), Load8(b, c.r9.u32 + 1)};
      explosion_stack_ = {StackArgument(b, c, 9), StackArgument(b, c, 10)};
    });
    impact_point_ = &Double(slots::SetPlayerImpactPoint, [this](PPCContext& c, uint8_t* b) { impact_at_ = Point(b, c.r3.u32); });
    marker_ = &Double(slots::RegisterPendingEntry, [this](PPCContext& c, uint8_t* b) { marker_at_ = Point(b, c.r3.u32); });
  }
  static std::vector<float> Point(const uint8_t* b, uint32_t a) { return {LoadF32(b, a), LoadF32(b, a + 4), LoadF32(b, a + 8)}; }
  // Builds position record n and scripts its hit at this depth. The owner is not 0, because a
  // player body without one is skipped; stop 1 makes the hit count against the item's limit.
  uint32_t Thing(unsigned n, uint8_t type, float depth, uint32_t stop = 1) {
    const uint32_t p = PositionAddress(static_cast<int32_t>(n));
    auto& r = View<PositionRecord>(base(), p);
    r.type = type;
    r.owner = 0x40520000 + 0x100 * n;
    hits_[p] = {depth, stop};
    return p;
  }
  // Writes the list as the tracer expects it, with a 0 after the last entry and the end address in
  // its own word.
  void List(std::initializer_list<uint32_t> things) {
    uint32_t at = kGatheredPositions;
    for (uint32_t t : things) WriteU32(at, t), at += 4;
    WriteU32(at, 0);
    WriteU32(kGatheredEnd, at);
  }
  // The depth limit the target tests saw last.
  void Trace() { ASSERT_FALSE(Call(slots::TraceShot, {1}).stopped); }
  // Leaves out the player's impact point, which can be set without these four calls.
  size_t ImpactCalls() { return spawn_->count() + sound_->count() + explosion_->count() + marker_->count(); }

  struct Hit {
    float depth;
    uint32_t stop;
  };
  int32_t item_ = 5;
  uint32_t muzzle_open_ = 1, stop_limit_ = 1;
  bool wall_ = false, surface_ = false;
  float surface_depth_ = 0, ray_end_z_ = 0;
  std::map<uint32_t, Hit> hits_;
  std::map<uint32_t, uint32_t> players_;
  std::deque<uint32_t> draws_;
  std::vector<uint32_t> tested_, applied_, walk_starts_;
  std::vector<float> spawn_at_, sound_at_, explosion_at_, impact_at_, marker_at_;
  std::vector<uint8_t> explosion_rooms_;
  std::vector<uint32_t> explosion_stack_;
  CallRecorder *spread_, *walks_, *ray_, *char_impact_, *object_hit_, *spawn_, *sound_, *explosion_, *impact_point_, *marker_;
};

TEST_F(TraceShotTest, TargetsNearestFirstAndHitsAppliedInSlotOrder) {
  // Room for five stopping hits; the three entered here stay below the point where the depth limit
  // would drop and cut off far_obj.
  stop_limit_ = 5;
  const uint32_t far_obj = Thing(0, kThingObject, 300, 0), chr = Thing(1, kThingCharacter, 50);
  const uint32_t own = Thing(2, kThingPlayerBody, 10), other = Thing(3, kThingPlayerBody, 60);
  const uint32_t door = Thing(4, kThingDoor, 20), effect = Thing(5, kThingEffect, 5);
  const uint32_t owner_less = Thing(6, kThingPlayerBody, 5), model_obj = Thing(7, kThingModelObject, 501);
  View<PositionRecord>(base(), owner_less).owner = 0;
  players_[own] = 2, players_[other] = 0;
  // The list is walked from its end to its start, which is why model_obj is tested first. The 0 in
  // the middle, the current player's own body, the effect and the body without an owner are passed
  // over.
  List({far_obj, chr, 0, own, other, door, effect, owner_less, model_obj});
  Trace();
  EXPECT_EQ(tested_, (std::vector<uint32_t>{model_obj, door, other, chr, far_obj}));
  // model_obj lay past the far depth; the rest went to slots in the order tested.
  EXPECT_EQ(applied_, (std::vector<uint32_t>{door, other, chr, far_obj}));
  // Door and far_obj go to the object routine, the other player and the character to the character
  // routine.
  EXPECT_EQ(object_hit_->count(), 2u);
  EXPECT_EQ(char_impact_->last().r[1], ShotHitAddress(char_impact_->last().r[0], 2));
  // No wall and no surface: no world impact at all.
  EXPECT_EQ(ImpactCalls(), 0u);
  EXPECT_EQ(impact_point_->count(), 0u);
  EXPECT_EQ(walk_starts_, (std::vector<uint32_t>{0x40510280, 0x40510280}));
}

TEST_F(TraceShotTest, WallAloneEndsTheBulletAtTheSegmentsFarEnd) {
  wall_ = true;
  // Both hits let the bullet through, so only the wall can hold back the second one: 120 is beyond
  // the range of 100.
  const uint32_t near_one = Thing(0, kThingObject, 80, 0), beyond = Thing(1, kThingObject, 120, 0);
  List({beyond, near_one});
  Trace();
  EXPECT_EQ(applied_, (std::vector<uint32_t>{near_one}));  // the limit is the end's depth, 100
  // The world end is z = 200 - 100. Sound and explosion use this bare point, while the impact
  // point and marker are drawn back by 0.5.
  EXPECT_EQ(sound_at_, (std::vector<float>{100, 0, 100}));
  EXPECT_EQ(sound_->last().r[0], 5u);
  EXPECT_EQ(sound_->last().r[2], 0u);
  EXPECT_EQ(explosion_at_, (std::vector<float>{100, 0, 100}));
  const auto& e = explosion_->last();
  EXPECT_EQ(e.r[0], 0u);
  EXPECT_EQ(e.r[2], kTraceTriangle);
  EXPECT_EQ(e.r[3], 1u);
  EXPECT_EQ(e.r[5], 2u);
  EXPECT_EQ(e.r[7], 0u);
  EXPECT_EQ(explosion_rooms_, (std::vector<uint8_t>{12, 255}));
  EXPECT_EQ(explosion_stack_, (std::vector<uint32_t>{0xFFFFFFFFu, 0}));
  EXPECT_EQ(impact_at_, (std::vector<float>{100, 0, 100.5f}));  // drawn back toward the shooter
  EXPECT_EQ(marker_at_, impact_at_);
  EXPECT_EQ(marker_->last().r[1], 1u);
  EXPECT_EQ(marker_->last().r[2], 12u);
  EXPECT_EQ(marker_->last().f[0], 0.5);
  // A plain wall brings no material effect, and without a surface model the ray test is not even
  // tried.
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(ray_->count(), 0u);
}

TEST_F(TraceShotTest, SurfaceHitSpawnsItsMaterialsEffect) {
  surface_ = true;
  surface_depth_ = 30;
  draws_ = {7, 4};  // (7 & 1) + 2 * 4 = 9; 9 mod 3 = 0
  const uint32_t behind = Thing(0, kThingObject, 35, 0), before = Thing(1, kThingObject, 25, 0);
  List({behind, before});
  Trace();
  EXPECT_EQ(ray_end_z_, 100.0f);  // the world end scaled by 1 / (0.5 * 2)
  EXPECT_EQ(applied_, (std::vector<uint32_t>{before}));
  ASSERT_EQ(spawn_->count(), 1u);
  // Depth 30 is z = 200 - 30 = 170; x and y come from the ray test's point.
  EXPECT_EQ(spawn_at_, (std::vector<float>{100, 1, 170}));
  EXPECT_EQ(spawn_->last().r[2], 0x60u);
  EXPECT_EQ(spawn_->last().r[3], 12u);
  EXPECT_EQ(spawn_->last().r[5], 0xFFFFFFFFu);
  const uint32_t normal = static_cast<uint32_t>(spawn_->last().r[1]);
  EXPECT_EQ(ReadF32(normal + 8), 1.0f);
  EXPECT_EQ(ReadU16(normal + 14), kSurfaceMaterial);  // the material word follows the normal
  EXPECT_EQ(sound_->last().r[2], kSurfaceMaterial);
  EXPECT_EQ(impact_at_, (std::vector<float>{100, 1, 170.5f}));

  // A material with no ids spawns nothing; the rest of the impact still happens.
  WriteU16(kImpactRecord + 10, 0);
  Trace();
  EXPECT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(sound_->count(), 2u);
  EXPECT_EQ(marker_->count(), 2u);
}

// On a player's copy: without the materials' table a surface hit spawns no
// effect but still sounds and marks, on the surface itself; item 23's cap
// reads 0, so its shots reach nothing.
TEST_F(TraceShotTest, WithoutItsWordsAShotMarksTheSurfaceAndItemTwentyThreeReachesNothing) {
  UnplacedNotes notes;
  WriteU32(kImpactEffectTable + 4 * kSurfaceMaterial, 0);
  WriteF32(kShotPullBack, 0.0f);
  WriteF32(kShotItem23Cap, 0.0f);
  surface_ = true;
  surface_depth_ = 30;
  draws_ = {7, 4};
  Trace();
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(sound_->count(), 1u);
  // A pull-back of 0 leaves the mark at z = 170 instead of 170.5.
  EXPECT_EQ(impact_at_, (std::vector<float>{100, 1, 170}));
  EXPECT_EQ(notes.About("kImpactEffectTable"),
            "kImpactEffectTable reads 0: a shot that stops on a wall leaves no impact effect");
  EXPECT_EQ(notes.About("kShotPullBack"), "kShotPullBack reads 0: a shot's mark on a wall sits on its surface");
  item_ = 23;
  const uint32_t near_one = Thing(0, kThingObject, 5, 0);
  List({near_one});
  applied_.clear();
  Trace();
  // A depth of 5 is not below a cap of 0, so the thing is refused; the surface at 30 lies past the
  // cap too and adds no second sound.
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_TRUE(notes.Named("kShotItem23Cap"));
}

TEST_F(TraceShotTest, BulletStoppedInItsTargetsMakesNoWorldImpact) {
  wall_ = true;
  stop_limit_ = 1;
  // The single stopping hit uses up the limit of 1, so the wall behind gets neither effects nor an
  // impact point.
  List({Thing(0, kThingCharacter, 50)});
  Trace();
  EXPECT_EQ(char_impact_->count(), 1u);
  EXPECT_EQ(ImpactCalls(), 0u);
  EXPECT_EQ(impact_point_->count(), 0u);

  // A blocked way from the body to the muzzle: no world test, targets still hit.
  stop_limit_ = 2;
  muzzle_open_ = 0;
  // Depth 450 is past the range of 100 but below the far depth of 500. With no world hit it is the
  // far depth that limits the targets.
  List({Thing(1, kThingObject, 450, 0)});
  Trace();
  // Two walks from the first trace and one from the second, which ends its world test at the
  // blocked muzzle.
  EXPECT_EQ(walks_->count(), 3u);
  EXPECT_EQ(object_hit_->count(), 1u);
  EXPECT_EQ(ImpactCalls(), 0u);
}

TEST_F(TraceShotTest, ItemTwentyThreeIsCappedAndNeverSpawnsAnEffect) {
  item_ = 23;
  const uint32_t a = Thing(0, kThingObject, 39, 0), b = Thing(1, kThingObject, 41, 0);
  List({b, a});
  Trace();  // no world hit: the cap still limits the targets
  // The cap is 40: the hit at 39 is kept and the one at 41 is not.
  EXPECT_EQ(applied_, (std::vector<uint32_t>{a}));

  surface_ = true;
  surface_depth_ = 30;
  draws_ = {1, 1};
  Trace();
  // The surface at 30 is within the cap, so sound, explosion and marker follow; the material's
  // effect is what item 23 leaves out.
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(explosion_->count(), 1u);
  EXPECT_EQ(marker_->count(), 1u);

  surface_depth_ = 45;  // deeper than the cap: no effects, only the impact point
  Trace();
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(marker_->count(), 1u);
  // Two calls in three traces, since the first one met no surface. The second call marks z = 200 -
  // 45 + 0.5 = 155.5.
  EXPECT_EQ(impact_point_->count(), 2u);
  EXPECT_EQ(impact_at_, (std::vector<float>{100, 1, 155.5f}));
}

// The object side for real: the object test enters its hit through the hit
// list, and the hit routine reads that entry back from the same shot.
TEST_F(TraceShotTest, ObjectHitRunsThroughTheRealObjectTestAndHitRoutines) {
  // The doubles of SetUp are removed, so the depth passed to Thing is not used; the hit now comes
  // from the ray test below.
  rex::ClearDouble(slots::ShotVersusObject);
  rex::ClearDouble(slots::ShotHitsObject);
  constexpr uint32_t kObject = 0x40530000, kModel = 0x40530100, kHeader = 0x40530140, kPartIds = 0x40530200;
  const uint32_t p = Thing(0, kThingObject, 0);
  auto& pr = View<PositionRecord>(base(), p);
  pr.flags = kPositionFlagDrawn;
  pr.triangle = kTraceTriangle;
  PutObject(base(), kObject, {1, p, kModel});
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 4, 0x82001000);  // neither door nor camera
  WriteU32(kHeader + 44, 0x40530180);
  WriteU32(kHeader + 48, 1);
  WriteU32(kHeader + 56, kPartIds);
  WriteF32(kConst3F1C, 100.0f);
  // Stopping object hits take material 0's effects.
  WriteU32(kImpactEffectTable, kImpactRecord);
  draws_ = {1, 2};  // 1 + 2 x 2 = 5; 5 mod 3 = 2

  Double(slots::ModelInstanceQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });  // no box: straight to the part test
  Double(slots::UpdateModelMatrices, [this](PPCContext&, uint8_t*) {
    // An identity matrix for the part, so points in the part's space and in view space are the
    // same.
    for (unsigned k = 0; k < 16; ++k) WriteF32(kHitPartMatrices + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  });
  Double(slots::ModelDataWord28, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::IsSpecialModelData, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::RayTestModelParts, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r8.u32, 0.5f), StoreF32(b, c.r8.u32 + 4, 0.25f), StoreF32(b, c.r8.u32 + 8, -30);
    // A normal of length 2, so the 1 expected in the entry shows that it was normalised on the
    // way.
    StoreF32(b, c.r9.u32, 0), StoreF32(b, c.r9.u32 + 4, 0), StoreF32(b, c.r9.u32 + 8, 2);
    StoreF32(b, c.r10.u32, 7), StoreF32(b, c.r10.u32 + 4, 8), StoreF32(b, c.r10.u32 + 8, 9);
    Store32(b, StackArgument(b, c, 9), 0);
    c.r3.u64 = 1;
  });
  Double(slots::tb_obj_hit_part, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::ObjectHitAllowed, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::ObjectKindValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& statistic = Double(slots::BumpItemStatistic);
  auto& object_sound = Double(slots::PlayRandomSoundAtObject);
  Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  auto& damage = Double(slots::DamageObject);
  Double(slots::tb_door_window_shatter);
  Double(slots::DropAttachedTree);
  auto& knock = Double(slots::ShotKnockObject);

  List({p});
  Trace();
  // The spread step was given the shot's origin, which is the record's first field, so its first
  // argument is also the shot's address.
  const uint32_t shot = static_cast<uint32_t>(spread_->last().r[0]);
  const auto& hit = View<ShotRecord>(base(), shot).hits[0];
  EXPECT_EQ(hit.position.get(), p);
  EXPECT_EQ(hit.kind.get(), 1);
  EXPECT_EQ(hit.depth.get(), 30.0f);
  EXPECT_EQ(hit.detail.get(), kModel);
  EXPECT_EQ(hit.stop.get(), 1);
  EXPECT_EQ(hit.part.get(), 0u);
  EXPECT_EQ(hit.special.get(), 0u);
  EXPECT_EQ(hit.surface.point[2].get(), -30.0f);
  EXPECT_EQ(hit.surface.normal[2].get(), 1.0f);
  EXPECT_EQ(hit.point[0].get(), 7.0f);
  // The next slot is still free, so one object gave one entry.
  EXPECT_EQ(View<ShotRecord>(base(), shot).hits[1].position.get(), 0u);

  // The hit routine got that entry: view depth 30 pulled back by 0.5, then
  // into the world; the marker in the object's room.
  EXPECT_EQ(impact_at_, (std::vector<float>{100, 0, 170.5f}));
  EXPECT_EQ(marker_at_, impact_at_);
  EXPECT_EQ(marker_->last().r[2], 12u);
  EXPECT_EQ(marker_->last().f[0], 0.5);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->last().r[0], ShotHitAddress(shot, 0) + 16);
  // Index 2 of the ids 0x60, 0x61, 0x62.
  EXPECT_EQ(spawn_->last().r[2], 0x62u);
  EXPECT_EQ(spawn_->last().r[4], p);
  EXPECT_EQ(statistic.last().r[0], 5u);
  EXPECT_EQ(object_sound.last().r[1], p);
  ASSERT_EQ(damage.count(), 1u);
  EXPECT_EQ(damage.last().r[0], kObject);
  EXPECT_EQ(damage.last().r[3], 5u);  // the weapon, after the point (the damage float leaves r4)
  EXPECT_EQ(knock.count(), 0u);
  // The one stopping hit used up the item's limit: no world impact of its own.
  EXPECT_EQ(sound_->count() + explosion_->count(), 0u);
}

// The firing hand's pellets each trace a bullet of their own for that hand.
TEST_F(TraceShotTest, PelletItemFiresFiveTracedBulletsOfItsHand) {
  Double(slots::BumpItemStatistic);
  // Puts item 15 into the block of hand 1; item_ must agree with it, because the tracer asks for
  // the item through the doubled PlayerHandWord.
  WriteU32(kTracePlayer + 2336 + 936 + 8, 15);
  WriteU8(kTracePlayer + 2336 + 936 + 20, 1);
  item_ = 15;
  List({Thing(0, kThingObject, 50, 0)});
  ASSERT_FALSE(Call(slots::HandFireStep, {1}).stopped);
  ASSERT_EQ(spread_->count(), 5u);
  for (const auto& c : spread_->calls) EXPECT_EQ(c.r[2], 1u);
  // One hit for each bullet. Hits left over from an earlier bullet would be applied again and
  // raise this number.
  EXPECT_EQ(applied_.size(), 5u);
}

}  // namespace
}  // namespace tb::test

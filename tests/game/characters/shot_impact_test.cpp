/*
 * Checks what a shot does to the character it strikes, by running the guest routines on
 * hand-written records in guest memory. The fixture lays out one shot and one hit, replaces the
 * routines called on the way with recording doubles, and gives each test a helper that runs one
 * impact and returns the names of the calls in order. Tests compare that order with a shared
 * opening sequence plus what the hit kind adds, then look at arguments and memory. The last three
 * tests skip the fixture and run the effect, colour and body part routines themselves, with only
 * their own callees doubled.
 */
#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "game/characters/character_bench.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_objects/object_records.h"
#include "render_draw/render_draw.h"
#include "support/call_log.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "characters/shot_impact.h"

namespace {

using namespace tb;
using namespace tb::test;

using Vec = std::vector<float>;
constexpr uint32_t kShot = 0x30010000, kHit = 0x30010100, kHeld = 0x30010200, kHeldOwner = 0x30010300;
constexpr uint32_t kStruckModel = 0x30010400, kKinds = 0x30010500, kAttached = 0x30010600;

// A shot from the origin along (0, 0, -1) whose hit lies 5 deep: P = (0, 0, -5).
// Impact offset 1: Q = (0, 0, -4). The camera matrix leaves points alone.
class ShotImpactTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    WriteF32(kConst3C74, 1.0f);
    WriteVec(kShot, 0, 0, 0);
    WriteVec(kShot + 12, 0, 0, -1);
    WriteU32(kShot + 24, 7);  // weapon item code
    WriteF32(kHit, 5);
    WriteU32(kHit + 4, kPos);
    // Only the low byte counts and it is signed: 0xFE must reach SpawnImpactEffect as 0xFFFFFFFE,
    // not as 254.
    WriteU32(kHit + 48, 0x000000FE);  // parameter -2
    WriteU32(kHit + 56, kStruckModel);
    // The list keeps a pointer to its kind bytes at +4 and a 16-bit count at +10. With three
    // kinds, a random number of 4 leaves remainder 1 and picks 0x41, the kind the effect cases
    // expect.
    WriteU32(kImpactEffectList + 4, kKinds);
    WriteU16(kImpactEffectList + 10, 3);
    for (uint32_t k = 0; k < 3; ++k) WriteU8(kKinds + k, 0x40 + k);
    WriteU32(kChr + 472, kAttached);
    log_.Watch(*this, {&slots::CurrentPlayerWord4496, &slots::MatrixTransformPoint, &slots::SetPlayerImpactPoint,
                       &slots::PlayRandomSoundAtObject, &slots::SpawnHitKindEffects, &slots::CharacterTakeHit,
                       &slots::ReleaseAttachedObject, &slots::ItemPropertyFloat, &slots::GetCurrentPlayerIndex,
                       &slots::DamageObject, &slots::SpawnImpactEffect, &slots::PickHitMarkColour, &slots::RandomInt},
               {{"CharacterTakeHit", [this](PPCContext& c, uint8_t*) { c.r3.u64 = take_hit_; }},
                {"SetPlayerImpactPoint", [this](PPCContext& c, uint8_t* b) {
                   // The point is copied while the call runs, because the log keeps register
                   // values and so only the address of the point.
                   for (unsigned k = 0; k < 3; ++k) impact_.push_back(LoadF32(b, c.r3.u32 + 4 * k));
                 }},
                {"SpawnHitKindEffects", [this](PPCContext& c, uint8_t* b) {
                   for (unsigned k = 0; k < 3; ++k) view_.push_back(LoadF32(b, c.r5.u32 + 4 * k));
                 }},
                {"RandomInt", [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }},  // R32 = 4: kind index 1
                {"ItemPropertyFloat", [](PPCContext& c, uint8_t*) { c.f1.f64 = 12.5; }},
                {"GetCurrentPlayerIndex", [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }},
                {"PickHitMarkColour", [this](PPCContext& c, uint8_t* b) {
                   // Four consecutive values make each component recognisable: the fourth is
                   // colour_ + 3, which the ring test looks for at the end of a stored colour.
                   for (unsigned k = 0; k < 4; ++k) StoreF32(b, c.r3.u32 + 4 * k, colour_ + k);
                 }}});
  }
  // Runs one impact of the given kind. The log and the captured points are emptied first, so they
  // describe this impact alone, while guest memory carries over from call to call; the mark ring
  // test depends on that.
  std::vector<std::string> Impact(int32_t kind) {
    WriteU32(kHit + 8, static_cast<uint32_t>(kind));
    log_.Clear();
    impact_.clear(), view_.clear();
    Call(slots::CharacterShotImpact, {kShot, kHit});
    return log_.names();
  }
  CallLog log_;
  uint32_t take_hit_ = 1;
  float colour_ = 0;
  Vec impact_, view_;
};

// The calls shared by the hit kinds tested here, in order. CharacterTakeHit comes last because its
// result decides whether anything follows: with 0 the sequence ends here.
const std::vector<std::string> kCommon = {"CurrentPlayerWord4496", "MatrixTransformPoint", "SetPlayerImpactPoint",
                                          "PlayRandomSoundAtObject",   "SpawnHitKindEffects", "CharacterTakeHit"};
std::vector<std::string> Then(const std::vector<std::string>& more) {
  auto v = kCommon;
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// Points take 12 bytes each from +480 and colours 16 bytes each from +564, directly after the
// seventh point. The counter at +476 climbs to 13 and then falls back to 7 rather than 0, so a
// value of 7 or more still tells that all seven marks are filled. Hit 13 leaves 7, and hit 14 then
// goes to slot 0.
TEST_F(ShotImpactTest, BodyHitsFillTheSevenMarkRing) {
  for (int32_t hit = 0; hit < 16; ++hit) {
    WriteVec(kHit + 64, static_cast<float>(hit), 0, 0);
    WriteF32(kHit + 76, 99.0f);  // the word after the point: never a mark's
    colour_ = static_cast<float>(10 * hit);
    EXPECT_EQ(Impact(3), Then({"PickHitMarkColour"})) << hit;
    // Marks go to 0..6, then 0..6 again from the eighth on.
    const uint32_t slot = static_cast<uint32_t>(hit < 7 ? hit : (hit - 7) % 7);
    EXPECT_EQ(ReadF32(kChr + 480 + 12 * slot), static_cast<float>(hit)) << hit;
    // A copy of four words instead of three would leave 99 in the next point, or for slot 6 in the
    // first colour.
    EXPECT_NE(ReadF32(kChr + 480 + 12 * slot + 12), 99.0f) << hit;
    EXPECT_EQ(ReadF32(kChr + 564 + 16 * slot + 12), 10.0f * hit + 3) << hit;
    const int32_t counter = hit + 1 < 14 ? hit + 1 : 7 + (hit + 1 - 14);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 476)), counter) << hit;
  }
  EXPECT_EQ(view_, (Vec{0, 0, -5}));
  EXPECT_EQ(impact_, (Vec{0, 0, -4}));
  // The log holds the sixteenth impact only. The 3 is the hit kind and the 7 the item code from
  // the shot record.
  const RecordedCall take = log_.Calls("CharacterTakeHit")[0];
  EXPECT_EQ((std::vector<uint64_t>{take.r[0], take.r[1], take.r[2], take.r[3], take.r[4]}),
            (std::vector<uint64_t>{kChr, 3, kShot + 40, 7, 1}));
  // The third argument is -1; the mask drops the upper half of the 64-bit register, which sign
  // extension may fill.
  const RecordedCall sound = log_.Calls("PlayRandomSoundAtObject")[0];
  EXPECT_EQ((std::vector<uint64_t>{sound.r[0], sound.r[1], sound.r[2] & 0xFFFFFFFF}),
            (std::vector<uint64_t>{7, kPos, 0xFFFFFFFF}));
}

// A shot from (4, 0, -2) whose hit lies 1 deep: P = (4, 0, -3), 5 from the
// eye, so the impact 1 nearer is 0.8 P; both points on every axis.
TEST_F(ShotImpactTest, TheHitPointAndTheImpactPointOnEveryAxis) {
  WriteVec(kShot, 4, 0, -2);
  WriteF32(kHit, 1);
  Impact(3);
  EXPECT_EQ(view_, (Vec{4, 0, -3}));
  ASSERT_EQ(impact_.size(), 3u);
  // The offset runs toward the eye, not back along the shot: (4, 0, -3) times 4/5 gives (3.2, 0,
  // -2.4), while a step back along the shot would give (4, 0, -2). In the default set-up the two
  // directions coincide, so only this shot tells them apart.
  EXPECT_FLOAT_EQ(impact_[0], 3.2f);
  EXPECT_FLOAT_EQ(impact_[1], 0.0f);
  EXPECT_FLOAT_EQ(impact_[2], -2.4f);
}

// The held object goes through the object code's own damage routine: it
// takes the shooting player as its source and the weapon's hit.
TEST_F(ShotImpactTest, AHeldObjectTakesTheShotsWeaponAndSource) {
  // The struck object is found through a chain: character +356 to the held object, its +8 to the
  // owner record, and that record's +20, which must equal the model at +56 of the hit.
  WriteU32(kChr + 356, kHeld);
  WriteU32(kHeld + 8, kHeldOwner);
  WriteU32(kHeldOwner + 20, kStruckModel);
  WriteU8(kHeldOwner + 128, 28);
  View<ObjectRecord>(base(), kHeldOwner).kind = 8;
  WriteU16(kHeldOwner + 130, 0x1234);
  // SetUp has put a double on this routine, so it has to be removed here for the real damage code
  // to run.
  rex::ClearDouble(slots::DamageObject);
  DoubleReturning(slots::IsNetworkGame, 0);
  Impact(100);
  EXPECT_EQ(ReadU16(kHeldOwner + 130), 0u);  // a weapon's hit on a dropped item
  // The shift binds tighter than the mask, so this reads bits 17 to 19, where the 2 from the
  // GetCurrentPlayerIndex double must arrive.
  EXPECT_EQ(View<ObjectRecord>(base(), kHeldOwner).state >> 17 & 7, 2u);  // player 2 and nothing more
}

TEST_F(ShotImpactTest, HeldAndAttachedObjects) {
  WriteU32(kChr + 356, kHeld);  // hand 1; hand 0 empty
  WriteU32(kHeld + 8, kHeldOwner);
  WriteU32(kHeldOwner + 20, kStruckModel);
  struct Case {
    const char* what;
    int32_t kind;
    int8_t code;
    uint32_t take_hit;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"item 28 drops and is damaged", 100, 28, 1, {"ReleaseAttachedObject", "ItemPropertyFloat", "GetCurrentPlayerIndex", "DamageObject"}},
      {"item 5 gets an effect", 100, 5, 1, {"RandomInt", "RandomInt", "SpawnImpactEffect"}},
      {"attached object gets an effect", 110, 5, 1, {"RandomInt", "RandomInt", "SpawnImpactEffect"}},
      {"no further consequence", 100, 28, 0, {}},
  };
  for (const Case& c : cases) {
    WriteU8(kHeldOwner + 128, static_cast<uint8_t>(c.code));
    // The drop case sets 0x0100 in this field, and guest memory persists between cases, so it is
    // cleared before each one.
    WriteU16(kChr + 18, 0);
    take_hit_ = c.take_hit;
    EXPECT_EQ(Impact(c.kind), Then(c.after)) << c.what;
    EXPECT_EQ(ReadU16(kChr + 18), c.after.size() == 4 ? 0x0100u : 0u) << c.what;
    // Four further calls occur only in the case where the object drops, so the length of the list
    // identifies it.
    if (c.after.size() == 4) {
      const RecordedCall d = log_.Calls("DamageObject")[0];
      // The third argument must be the very address that SpawnHitKindEffects got for the
      // view-space hit point.
      EXPECT_EQ((std::vector<uint64_t>{d.r[0], d.r[2], d.r[3], d.r[4]}),
                (std::vector<uint64_t>{kHeldOwner, log_.Calls("SpawnHitKindEffects")[0].r[2], 7, 2}));
      EXPECT_EQ(d.f[0], 12.5);
      EXPECT_EQ(log_.Calls("ReleaseAttachedObject")[0].r[1], 1u);
    } else if (!c.after.empty()) {
      const RecordedCall e = log_.Calls("SpawnImpactEffect")[0];
      EXPECT_EQ((std::vector<uint64_t>{e.r[0], e.r[1], e.r[2], e.r[3], e.r[4], e.r[5] & 0xFFFFFFFF, e.r[6]}),
                (std::vector<uint64_t>{kHit + 16, kHit + 28, 0x41, 1, c.kind == 100 ? kHeld : kAttached,
                                       0xFFFFFFFE, 0}))
          << c.what;
    }
  }
  // A held object of another model is passed over.
  WriteU32(kHeldOwner + 20, kStruckModel + 4);
  // The last case left this at 0, which also ends the sequence after the common calls. Without the
  // reset the check below would pass even if the model were never compared.
  take_hit_ = 1;
  EXPECT_EQ(Impact(100), kCommon);
}

TEST_F(ShotImpactTest, EmptyEffectListSpawnsNothing) {
  WriteU16(kImpactEffectList + 10, 0);
  LogCapture logs;
  // Both random draws are still made with a count of 0; only the spawn is left out, and a message
  // is logged.
  EXPECT_EQ(Impact(110), Then({"RandomInt", "RandomInt"}));
  EXPECT_TRUE(logs.Contains("impact effect list is empty"));
}

// Table entries are 44 bytes: the kind, then effect A with its id at +4 and a float at +12, then
// effect B with its id at +16 and a float at +24. An id of 0 means no effect, and a kind of -1
// ends the table.
TEST_F(CharacterBench, HitKindEffectsFromTheTable) {
  constexpr uint32_t kView = 0x30011000, kWorld = 0x30011010;
  WriteF32(kConst3C74, 1.0f);
  WriteU8(kTriangle + 3, 12);
  // Entry 0: A 0x51 (0.5), B 0x52 (0.25); entry 1: kind 9, A only; then the end.
  const uint32_t t = kHitKindEffectTable;
  WriteU32(t, 0), WriteU32(t + 4, 0x51), WriteF32(t + 12, 0.5f), WriteU32(t + 16, 0x52), WriteF32(t + 24, 0.25f);
  WriteU32(t + 44, 9), WriteU32(t + 48, 0x61), WriteF32(t + 56, 2.0f), WriteU32(t + 60, 0);
  WriteU32(t + 88, 0xFFFFFFFF);
  WriteVec(kView, 0, 0, -5);
  WriteVec(kWorld, 1, 2, 3);
  Double(slots::CurrentPlayerWord4496);
  Double(slots::MatrixTransformPoint);
  struct Case {
    const char* what;
    int32_t kind;
    uint32_t second_draw;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {"unknown kind uses entry 0, B drawn in", 77, 0, {0x52, 0x51}},
      {"bit 2 set skips B", 77, 2, {0x51}},
      {"kind 9 has only A", 9, 0, {0x61}},
  };
  for (const Case& c : cases) {
    uint32_t draw = 0;
    // One random number takes two draws, so even calls return 0 and odd calls the value chosen by
    // the case.
    Double(slots::RandomInt, [&](PPCContext& x, uint8_t*) { x.r3.u64 = draw++ % 2 == 0 ? 0 : c.second_draw; });
    std::vector<uint32_t> ids;
    std::vector<Vec> points;
    auto& reg = Double(slots::RegisterPendingEntry, [&](PPCContext& x, uint8_t* b) {
      ids.push_back(x.r4.u32);
      points.push_back({LoadF32(b, x.r3.u32), LoadF32(b, x.r3.u32 + 4), LoadF32(b, x.r3.u32 + 8)});
      EXPECT_EQ(x.r5.u32, 12u);
    });
    Call(slots::SpawnHitKindEffects, {kPos, static_cast<uint32_t>(c.kind), kView, kWorld});
    EXPECT_EQ(ids, c.ids) << c.what;
    // A is registered after B, so it is the last point whether or not B was drawn.
    EXPECT_EQ(points.back(), (Vec{1, 2, 3})) << c.what;  // A at the world point
    if (ids.size() == 2) {
      // B is pushed away from the eye by the constant set to 1 above, from -5 to -6 on z.
      EXPECT_EQ(points[0], (Vec{0, 0, -6}));  // B beyond the hit
      EXPECT_EQ(reg.calls[0].f[0], 0.25);
      EXPECT_EQ(reg.calls[1].f[0], 0.5);
    }
  }
}

TEST_F(CharacterBench, HitMarkColours) {
  WriteF32(kConst3C78, 0.75f), WriteF32(kConst3C7C, 0.5f);
  bool modifier = false;
  auto& mod = Double(slots::IsModifierActiveForCurrentPlayer, [&](PPCContext& c, uint8_t*) { c.r3.u64 = modifier; });
  Call(slots::PickHitMarkColour, {kOut});
  EXPECT_EQ(mod.last().r[0], 15u);
  EXPECT_EQ((Vec{ReadF32(kOut), ReadF32(kOut + 4), ReadF32(kOut + 8), ReadF32(kOut + 12)}), (Vec{0.75f, 0, 0, 0.5f}));
  modifier = true;
  // With the modifier on, each of the first three components takes two draws and comes out as 0 or
  // 1, and the fourth is 1.
  const uint32_t draws[] = {0, 1, 1, 0, 0, 1};  // second draws: 1, 0, 1
  size_t i = 0;
  auto& random = Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = draws[i++]; });
  Call(slots::PickHitMarkColour, {kOut});
  EXPECT_EQ(random.count(), 6u);
  EXPECT_EQ((Vec{ReadF32(kOut), ReadF32(kOut + 4), ReadF32(kOut + 8), ReadF32(kOut + 12)}), (Vec{1, 0, 1, 1}));
}

// The lookup goes from node id to its index in the model's id table, from there to the node's
// name, and then to the position of that name in the body part list, which is the hit kind. Id 4
// in mode 1 has index 0, name "head", list position 2. A failure at any step gives 0.
TEST_F(CharacterBench, BodyPartHitKindByNodeName) {
  constexpr uint32_t kHeader = 0x30012000, kDefault = 0x30012100, kAlternate = 0x30012200, kNames = 0x30012300;
  constexpr uint32_t kStrings = 0x30012400;
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 48, 3);
  WriteU32(kHeader + 52, kDefault), WriteU32(kHeader + 56, kAlternate);
  // The routine reads the name table pointer at +12 of the record this points to, so the address
  // is set back by 12 to make that field fall on kNames.
  WriteU32(kHeader + 4, kNames - 12);
  WriteU32(kNames, kNames + 0x40);
  // Id 6 is in both tables at different places: index 2, without a name, in the default one and
  // index 0, "head", in the alternate one. Its result therefore shows which table was used.
  const uint32_t ids_default[] = {4, 5, 6}, ids_alternate[] = {6, 8, 9};
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kDefault + 4 * k, ids_default[k]), WriteU32(kAlternate + 4 * k, ids_alternate[k]);
  const char* part_names[] = {"head", "arm", nullptr};
  for (uint32_t k = 0; k < 3; ++k) {
    WriteU32(kNames + 0x40 + 4 * k, part_names[k] ? kStrings + 0x20 * k : 0);
    if (part_names[k]) WriteString(kStrings + 0x20 * k, part_names[k]);
  }
  const char* list[] = {"none", "torso", "head", "headless"};
  // The list has its own copies of the strings, so "head" can match only by its text, not by its
  // address.
  for (uint32_t k = 0; k < 4; ++k) WriteU32(kBodyPartNameList + 4 * k, kStrings + 0x100 + 0x20 * k), WriteString(kStrings + 0x100 + 0x20 * k, list[k]);
  // The null entry ends the list; the search for "arm" runs up to it and gives 0.
  WriteU32(kBodyPartNameList + 16, 0);
  struct Case {
    uint8_t mode;
    int32_t id;
    uint32_t kind;
  };
  // Default ids while the switch is set: 4 head (2), 5 arm (not listed: 0), 6 no name (0).
  for (const Case& c : {Case{1, 4, 2}, Case{1, 5, 0}, Case{1, 6, 0}, Case{1, 9, 0}, Case{0, 6, 2}, Case{0, 4, 0}}) {
    WriteU8(tb::kGraphicsMode, c.mode);
    EXPECT_EQ(Call(slots::BodyPartHitKind, {kChr, static_cast<uint32_t>(c.id)}).u32(), c.kind)
        << int(c.mode) << " " << c.id;
  }
}

}  // namespace

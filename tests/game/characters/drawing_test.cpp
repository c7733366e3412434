// Drawing a character and the shot test against it.
#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "active_objects/shot_hit_list.h"
#include "game_items/items.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "characters/hit_zones.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Builds the chain the drawing code follows: position to character record at +8, to model at +28,
// to header at +8. The two hand objects and the worn object each get a chain of their own, with an
// object record in place of the character.
class DrawBench : public GuestBench {
 protected:
  static constexpr uint32_t kPos = 0x31000000;
  static constexpr uint32_t kChr = 0x31001000;
  static constexpr uint32_t kModel = 0x31002000;
  static constexpr uint32_t kHeader = 0x31003000;
  static constexpr uint32_t kState = 0x31010000;
  // Objects: position at +0, object record +0x100, model record +0x200, header +0x300.
  static constexpr uint32_t kHand0 = 0x31004000, kHand1 = 0x31005000, kWorn = 0x31006000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteU32(kPos + 8, kChr);
    WriteU32(kChr + 28, kModel);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 36, 0x31007000);
    WriteU32(kHeader + 44, 0x31007100);
    // Each object uses the same fixed offsets, so an address in the log can be traced back to its
    // owner: base + 0x200 is the model record, and base + 0x400 and + 0x500 are the two instances
    // its header names.
    for (uint32_t o : {kHand0, kHand1, kWorn}) {
      WriteU32(o + 8, o + 0x100);
      WriteU32(o + 0x100 + 20, o + 0x200);
      WriteU32(o + 0x200 + 8, o + 0x300);
      WriteU32(o + 0x300 + 36, o + 0x400);
      WriteU32(o + 0x300 + 44, o + 0x500);
      // Bit 0x02 at +1 of a position means on screen. All three objects start visible, and a test
      // clears the byte to hide one.
      WriteU8(o + 1, 0x02);
    }
    WriteU32(kChr + 352, kHand0);
    WriteU32(kChr + 356, kHand1);
    WriteU32(kChr + 472, kWorn);
    WriteU32(kRenderDeviceWord, kState);
    WriteF32(0x820019C0, 0.5f);
    WriteU8(0x8242023B, 1);
    WriteU8(kPos + 76, 255);
    // Four different bytes make the order of the colour parts visible. With the factor 0.5 above,
    // 0x02 becomes 1.0 in the first tint value and 0x08 becomes 4.0 in the fourth.
    WriteU32(kChr + 244, 0x02040608);
    DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
    DoubleReturning(slots::ModelHasData, 1);
    log_.Watch(*this, {&slots::DrawModelInstancePasses, &slots::DrawModelIndirect, &slots::ModelWalkNodes,
                       &slots::DrawImpactMarks, &slots::DrawModelDefault, &slots::ComputeModelNodeMatrices,
                       &slots::BindModelSceneNodes, &slots::UpdateModelMatrices, &slots::BindModelScene,
                       &slots::CurrentPlayerWord4496});
  }

  CallLog log_;
};

TEST_F(DrawBench, OwnPathTintsAndDrawsWhatIsOnScreen) {
  // With hand 1 hidden, the log must hold one ModelWalkNodes call, for hand 0, while the body and
  // the worn object are still drawn.
  WriteU8(kHand1 + 1, 0);  // off screen
  Call(slots::DrawCharacterModel, {kPos, 1});
  EXPECT_EQ(ReadU32(0x82C8681C), 80u);
  EXPECT_EQ(ReadF32(kState + 0x17F0), 1.0f);
  EXPECT_EQ(ReadF32(kState + 0x17FC), 4.0f);
  EXPECT_EQ(ReadU32(kState + 8), 0x40000000u);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"DrawModelInstancePasses", "DrawModelIndirect",
                                                   "ModelWalkNodes", "DrawImpactMarks", "DrawModelDefault",
                                                   "DrawImpactMarks"}));
  // The pass number from the caller is handed on unchanged to the body's draw. The node walk sees
  // the same choice as the value 2 in its context at +8.
  EXPECT_EQ(log_.Calls("DrawModelInstancePasses")[0].r[1], 1u);
  EXPECT_EQ(log_.Calls("ModelWalkNodes")[0].r[1], kHand0 + 0x200);
  EXPECT_EQ(ReadU32(static_cast<uint32_t>(log_.Calls("ModelWalkNodes")[0].r[0]) + 8), 2u);  // second pass
  EXPECT_EQ(log_.Calls("DrawModelDefault")[0].r[0], kWorn + 0x200);

  // No overlay flag; modifier 77 hides the worn object; +76 not 255 draws nothing.
  log_.Clear();
  WriteU32(kChr + 20, 0x2000);
  // The double answers 1 for whichever modifier is asked about, so the worn object disappears from
  // the log, although its position is still marked as on screen.
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 1);
  Call(slots::DrawCharacterModel, {kPos, 0});
  EXPECT_EQ(ReadU32(0x82C8681C), 0u);
  EXPECT_EQ(log_.Count("DrawModelDefault"), 0u);
  log_.Clear();
  WriteU8(kPos + 76, 3);
  Call(slots::DrawCharacterModel, {kPos, 0});
  EXPECT_TRUE(log_.names().empty());
}

// The byte set first selects the scene layer path. Pass 1 then draws nothing at all, and pass 0
// binds the body by its nodes and the worn object by its model matrices.
TEST_F(DrawBench, SceneLayerPathDrawsBodyAndWornObjectInTheFirstPassOnly) {
  WriteU8(0x82F0CB9B, 1);
  // The header's +48 is a count that is handed on with the body's nodes, which is why 6 comes back
  // as the third argument below.
  WriteU32(kHeader + 48, 6);
  Call(slots::DrawCharacterModel, {kPos, 1});
  EXPECT_TRUE(log_.names().empty());
  // With this byte at 1 the instances at +36 of the headers are bound: 0x31007000 for the body and
  // kWorn + 0x400 for the worn object.
  WriteU8(0x82F0DF11, 1);
  Call(slots::DrawCharacterModel, {kPos, 0});
  EXPECT_EQ(log_.Only({"ComputeModelNodeMatrices", "BindModelSceneNodes", "UpdateModelMatrices", "BindModelScene"}),
            (std::vector<std::string>{"ComputeModelNodeMatrices", "BindModelSceneNodes", "UpdateModelMatrices",
                                      "BindModelScene"}));
  const auto nodes = log_.Calls("BindModelSceneNodes")[0];
  EXPECT_EQ(nodes.r[0], 0x31007000u);
  EXPECT_EQ(nodes.r[1], 0x83061B40u);
  EXPECT_EQ(nodes.r[2], 6u);
  EXPECT_EQ(log_.Calls("BindModelScene")[0].r[0], kWorn + 0x400);
  // The two paths exclude each other: nothing from the character's own drawing may appear once the
  // scene layer path has run.
  EXPECT_EQ(log_.Count("DrawModelIndirect"), 0u);
}

// Adds a shot to the drawing bench and replaces the ray tests by depths that a test chooses. The
// flags real_zone_ and real_hit_list_ are read during SetUp, so a derived bench has to set them in
// its constructor.
class ShotBench : public DrawBench {
 protected:
  static constexpr uint32_t kShot = 0x31008000;

  void SetUp() override {
    DrawBench::SetUp();
    WriteF32(0x82003F1C, 100.0f);
    WriteF32(0x82006F34, 1e6f);
    WriteU8(kPos + 1, 0x02);
    // The character lies at depth 10 along the ray. With a scale of 1 the code allows a radius of
    // 1 around it, so shots limited to 9 or less do not reach it.
    WriteF32(kPos + 28, 10.0f);
    WriteF32(kShot + 20, -1.0f);  // along -z from the origin
    WriteF32(kShot + 52, 50.0f);
    Double(slots::ModelEffectiveScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::ModelRootMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x31009000; });
    // The double captures the bench and reads near_ at each call, so a test can change the answer
    // after SetUp.
    Double(slots::RayHitsSphere, [this](PPCContext& c, uint8_t*) { c.r3.u64 = near_; });
    if (!real_zone_) Double(slots::CharacterHitPart, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
    Double(slots::Matrix4Inverse);
    Double(slots::Matrix4TransformNormal);
    Double(slots::Vec3Normalise);
    // Hits at the depth each candidate's header names (+60), or none.
    auto hit = [](PPCContext& c, uint8_t* b, uint32_t header, uint32_t point_out, uint32_t part_out) {
      // The wanted depth is read from guest memory at call time. Exactly 0 stands for a miss, and
      // in that case neither output is written.
      const float depth = LoadF32(b, header + 60);
      if (depth == 0.0f) {
        c.r3.u64 = 0;
        return;
      }
      // The ray runs along -z, so a hit at depth 11 is a point with z = -11. The caller has to
      // work the depth out again from that point.
      StoreF32(b, point_out + 8, -depth);
      Store32(b, part_out, Load32(b, header + 64));
      c.r3.u64 = 1;
    };
    Double(slots::RayTestModelParts, [=](PPCContext& c, uint8_t* b) {
      // The first eight integer arguments arrive in r3 to r10 and later ones on the stack. The
      // body's point output is still in a register, but its part output has to be fetched from the
      // stack.
      hit(c, b, kHeader, c.r8.u32, StackArgument(b, c, 9));
    });
    Double(slots::RayTestModel, [=](PPCContext& c, uint8_t* b) {
      // The instance's header is the one whose +44 names it.
      hit(c, b, c.r3.u32 - 0x200, c.r7.u32, c.r10.u32);
    });
    // In this case hits_ stays null, so a bench with the real hit list must not call Zone().
    if (real_hit_list_) return;
    hits_ = &Double(slots::AddShotHit, [this](PPCContext& c, uint8_t* b) {
      // The detail is passed on the stack, so it is read while the call is running and kept beside
      // the recorded registers.
      details_.push_back(StackArgument(b, c, kShotHitDetailPosition));
    });
  }

  void Depths(float body, float worn, float hand0, float hand1) {
    WriteF32(kHeader + 60, body);
    WriteF32(kWorn + 0x300 + 60, worn);
    WriteF32(kHand0 + 0x300 + 60, hand0);
    WriteF32(kHand1 + 0x300 + 60, hand1);
  }
  // The zone is the fourth argument of the hit report. At least one hit must have been recorded
  // before this is called.
  uint32_t Zone() const { return static_cast<uint32_t>(hits_->last().r[3]); }

  uint32_t near_ = 0;
  CallRecorder* hits_ = nullptr;
  std::vector<uint32_t> details_;
  bool real_hit_list_ = false;
  bool real_zone_ = false;
};

// The candidates are tested in the order body, worn object, hand 0, hand 1, and a later one has to
// be strictly nearer to win. In the third case all three lie at 11 and the body keeps the hit; in
// the fourth the worn object keeps it against hand 0.
TEST_F(ShotBench, NearestCandidateWinsAndEarlierOnTies) {
  DoubleReturning(slots::ModelHasData, 0);  // the +44 instances
  struct Case {
    float body, worn, hand0, hand1;
    uint32_t zone;
    uint32_t model;
  };
  // A nonzero part sends a body hit through the part lookup, whose double answers 7. Worn and held
  // objects report the fixed zones 110 and 100 instead.
  WriteU32(kHeader + 64, 3);  // the body's reported part
  for (const Case& c : {Case{12, 11, 0, 0, 110, kWorn + 0x200}, Case{12, 0, 14, 11.5f, 100, kHand1 + 0x200},
                        Case{11, 11, 11, 0, 7, kModel}, Case{0, 11, 11, 0, 110, kWorn + 0x200}}) {
    Depths(c.body, c.worn, c.hand0, c.hand1);
    Call(slots::CharacterShotTest, {kPos, kShot});
    EXPECT_EQ(Zone(), c.zone) << c.body << " " << c.worn << " " << c.hand0;
    EXPECT_EQ(details_.back(), c.model);
  }
  // Part 0 skips the lookup, and the body hit is reported with zone 15.
  WriteU32(kHeader + 64, 0);
  Depths(11, 0, 0, 0);
  Call(slots::CharacterShotTest, {kPos, kShot});
  EXPECT_EQ(Zone(), 15u);
}

TEST_F(ShotBench, PassedOverWhenDyingOffScreenOrBeyondTheLimit) {
  Depths(11, 0, 0, 0);
  // The sphere test is made to succeed, so the byte at +10 would show if a rejected character had
  // got as far as the near-miss check.
  near_ = 1;
  WriteU8(kChr + 7, 5);
  Call(slots::CharacterShotTest, {kPos, kShot});
  // Each step puts the previous condition back before breaking the next one, so every rejection
  // has a single cause.
  WriteU8(kChr + 7, 1);
  WriteU8(kPos + 1, 0);
  Call(slots::CharacterShotTest, {kPos, kShot});
  WriteU8(kPos + 1, 2);
  WriteF32(kShot + 52, 9.0f);  // 10 - radius 1
  Call(slots::CharacterShotTest, {kPos, kShot});
  EXPECT_EQ(hits_->count(), 0u);
  EXPECT_EQ(ReadU8(kChr + 10), 0u);

  // A hit beyond the limit is not reported, but the near miss still counts.
  WriteF32(kShot + 52, 10.5f);
  // The limit 10.5 lies past 9, so the character is tested. Its hit at 11 is too far to report,
  // yet +10 is set and bit 4 is raised in the flags.
  Call(slots::CharacterShotTest, {kPos, kShot});
  EXPECT_EQ(hits_->count(), 0u);
  EXPECT_EQ(ReadU8(kChr + 10), 1u);
  EXPECT_EQ(ReadU32(kChr + 20) & 4, 4u);
}

// The character test and the hit list agree on the arguments: the entry
// holds the character's hit as the shot's later steps read it.
// The body's zone from the real part lookup: the struck part's name among
// the zone names, by text.
class CharacterZoneBench : public ShotBench {
 protected:
  // The flag is set here because the base SetUp reads it when deciding whether to double
  // CharacterHitPart. Setting it in this class's own SetUp after the base call would be too late.
  CharacterZoneBench() { real_zone_ = true; }
  static constexpr uint32_t kNames = 0x31011000, kList = 0x31011100, kFirstSet = 0x31011200,
                            kSecondSet = 0x31011300, kText = 0x31011400;
  void SetUp() override {
    ShotBench::SetUp();
    DoubleReturning(slots::ModelHasData, 1);
    WriteU32(kHeader + 4, kNames);
    WriteU32(kNames + 12, kList);
    // The count 3 limits the name list and both word sets alike, and a word's index in its set is
    // also the index of the part's name.
    WriteU32(kHeader + 48, 3);
    WriteU32(kHeader + 52, kFirstSet);
    WriteU32(kHeader + 56, kSecondSet);
    const char* parts[] = {"head", "arm", "leg"};
    for (uint32_t i = 0; i < 3; ++i) {
      WriteString(kText + 16 * i, parts[i]);
      WriteU32(kList + 4 * i, kText + 16 * i);
      WriteU32(kFirstSet + 4 * i, 0x100 + i);
      WriteU32(kSecondSet + 4 * i, 0x200 + i);
    }
    // Past the three parts, words that would name "leg".
    WriteU32(kList + 12, kText + 0x110);
    WriteU32(kSecondSet + 12, 0x203);
    // Zones: 0 "torso", 1 the model's own "head", 2..6 others, 7 a copy of "leg", then the end.
    WriteString(kText + 0x100, "torso");
    WriteString(kText + 0x110, "leg");
    WriteString(kText + 0x120, "hand");
    // All eight zones first get a name that no part has, so a match can come only from the entries
    // replaced below.
    for (uint32_t z = 0; z < 8; ++z) WriteU32(0x82C86CF0 + 4 * z, kText + 0x120);
    WriteU32(0x82C86CF0, kText + 0x100);
    WriteU32(0x82C86CF0 + 4, kText);
    // This text has a different address from the part's own "leg" at kText + 32, so comparing
    // addresses would miss it and the match has to be made by text.
    WriteU32(0x82C86CF0 + 28, kText + 0x110);
    // The null entry ends the zone table, which has no separate count.
    WriteU32(0x82C86CF0 + 32, 0);
    Depths(11, 0, 0, 0);
  }
};

// For the first case, word 0x202 is at index 2 of the second set, index 2 of the name list is
// "leg", and that text is found at zone 7. A word or name without a match gives zone 0.
TEST_F(CharacterZoneBench, TheStruckPartsNameGivesTheZone) {
  struct Case {
    uint8_t first_set;
    uint32_t part;
    uint32_t zone;
  } cases[] = {
      {0, 0x202, 7},  // "leg", a copy of the text
      {0, 0x200, 1},  // "head", the same text
      {0, 0x201, 0},  // "arm" is no zone
      {0, 0x102, 0},  // a first-set word while the second set is in use
      {0, 0x203, 0},  // the word past the three parts
      {1, 0x102, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // The byte chooses which set is searched: 0x102 is found at index 2 when it is 1, and is
    // unknown when it is 0.
    WriteU8(0x82F0DF11, c.first_set);
    WriteU32(kHeader + 64, c.part);
    ASSERT_FALSE(Call(slots::CharacterShotTest, {kPos, kShot}).stopped);
    EXPECT_EQ(Zone(), c.zone);
  }
}

// Runs the character test against the real hit list, so the arguments of one have to fit what the
// other stores. The flag is set in the constructor because the base SetUp reads it.
class CharacterHitListBench : public ShotBench {
 protected:
  CharacterHitListBench() { real_hit_list_ = true; }
};

TEST_F(CharacterHitListBench, HitIsEnteredInTheShotsList) {
  DoubleReturning(slots::ModelHasData, 0);
  DoubleReturning(slots::ItemPropertyFlagByte, 1);
  WriteU32(kHeader + 64, 3);
  Depths(11, 0, 0, 0);
  ASSERT_FALSE(Call(slots::CharacterShotTest, {kPos, kShot}).stopped);
  const ShotHitEntry& e = View<ShotHitEntry>(base(), ShotHitAddress(kShot, 0));
  EXPECT_EQ(e.position.get(), kPos);
  EXPECT_EQ(e.kind.get(), 7);
  EXPECT_EQ(e.depth.get(), 11.0f);
  EXPECT_EQ(e.detail.get(), kModel);
  EXPECT_EQ(e.stop.get(), 1);
  EXPECT_EQ(e.part.get(), 0u);
  EXPECT_EQ(e.surface.point[2].get(), -11.0f);
  EXPECT_EQ(e.surface.material.get(), 0);
  EXPECT_EQ(e.point[2].get(), -11.0f);
  EXPECT_EQ(ReadF32(kShot + 52), 11.0f);  // the item's only stopping hit
  // The second entry is still empty, so the hit was entered once.
  EXPECT_EQ(ReadU32(ShotHitAddress(kShot, 1) + 4), 0u);
}

}  // namespace

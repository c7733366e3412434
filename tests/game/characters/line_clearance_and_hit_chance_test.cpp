// The walking line tests against recorded collision lines, and the hit
// chance of a character's shots against the current player.
#include <cmath>
#include <deque>

#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/character_slots.h"
#include "core_matrix/matrix.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "player_control/player_control.h"
#include "player_control/hit_effects.h"
#include "players/record_accessors.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// The three points are 16 bytes apart, room for three floats each.
constexpr uint32_t kChr = 0x30000000, kPos = 0x30001000, kA = 0x30002000, kB = 0x30002010, kV = 0x30002020;
constexpr uint32_t kBody = 0x30003000, kConeWord = 0x30004000, kHitWord = 0x30004004;

// One recorded collision line. The triangle is the word as it was on entry, before the double
// replaced it with the end triangle.
struct Line {
  float sx, sz, ex, ez, top, bottom;
  uint32_t triangle, mask;
};

// Records every collision line and answers it from two scripts, clear_ for the result and ends_
// for the triangle it ends on. Both are indexed by the line's place in lines_, so clearing lines_
// also starts the scripts again from their first entry.
class LineClearanceTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 24, kPos);
    WriteF32(kConstAD8, 1.0f);
    Double(slots::CharacterExtentForPosition, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r5.u32, 7.0f);
      StoreF32(b, c.r6.u32, 1.5f);
    });
    // The recorder is kept by pointer because the tests count its calls and empty the list between
    // runs.
    collidable_ = &Double(slots::CharacterSetCollidable);
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      lines_.push_back({float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), float(c.f4.f64), float(c.f5.f64),
                        float(c.f6.f64), Load32(b, c.r3.u32), StackArgument(b, c, 10)});
      const size_t n = lines_.size() - 1;
      Store32(b, c.r3.u32, n < ends_.size() ? ends_[n] : 0x500);
      c.r3.u64 = n < clear_.size() ? clear_[n] : 1;
    });
    Point(kA, 0, 0);
    Point(kB, 10, 0);
    Point(kV, 5, 5);
  }
  void Point(uint32_t at, float x, float z) {
    WriteF32(at, x);
    // The y of each point is far from the 7.0 and 1.5 that the extent double gives, so a height
    // band taken from the points would show.
    WriteF32(at + 4, 99.0f);
    WriteF32(at + 8, z);
  }
  // Taken out of the world once and put back once, in that order.
  void ExpectCollidableBracket() {
    // A failed assertion leaves this helper at once, so the two entries are not read when they do
    // not exist.
    ASSERT_EQ(collidable_->count(), 2u);
    EXPECT_EQ(collidable_->calls[0].r[1], 0u);
    EXPECT_EQ(collidable_->calls[1].r[1], 1u);
    EXPECT_EQ(collidable_->calls[0].r[0], kChr);
  }
  std::vector<Line> lines_;
  std::vector<uint32_t> clear_, ends_;
  CallRecorder* collidable_ = nullptr;
};

TEST_F(LineClearanceTest, OneLineWithTheBandMaskAndEndTriangle) {
  const struct {
    uint32_t clear, end, expected, result;
  } cases[] = {{1, 0x500, 0, 1}, {1, 0x500, 0x500, 1}, {1, 0x600, 0x500, 0}, {0, 0x500, 0, 0}};
  // An expected triangle of 0 accepts any end. A nonzero one must match, so the third case fails
  // although its line is clear, and the fourth fails because the line is blocked.
  for (const auto& c : cases) {
    lines_.clear();
    collidable_->calls.clear();
    clear_ = {c.clear};
    ends_ = {c.end};
    EXPECT_EQ(Call(slots::CharacterLineClear, {kChr, kA, 0x400, kB, c.expected, 0x1F}).u32(), c.result);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].triangle, 0x400u);
    EXPECT_EQ(lines_[0].mask, 0x1Fu);
    EXPECT_EQ((std::vector<float>{lines_[0].sx, lines_[0].sz, lines_[0].ex, lines_[0].ez, lines_[0].top,
                                  lines_[0].bottom}),
              (std::vector<float>{0, 0, 10, 0, 7.0f, 1.5f}));
    ExpectCollidableBracket();
  }
}

TEST_F(LineClearanceTest, CorridorTestsTheSideStepsBeforeEachParallelLine) {
  // The width goes in as a floating-point argument, 2.0, and is the distance of each parallel line
  // from the middle one. The middle line itself is not tested.
  EXPECT_EQ(Call(slots::CharacterCorridorClear, {kChr, kA, 0x400, kB, 0, 3}, {2.0}).u32(), 1u);
  ASSERT_EQ(lines_.size(), 4u);
  // Along +x the side offset is (0, -w).
  const float expected[4][4] = {{0, 0, 0, -2}, {0, -2, 10, -2}, {0, 0, 0, 2}, {0, 2, 10, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((std::vector<float>{lines_[i].sx, lines_[i].sz, lines_[i].ex, lines_[i].ez}),
              (std::vector<float>(expected[i], expected[i] + 4)))
        << i;
  }
  EXPECT_EQ(lines_[1].triangle, 0x500u);  // the side step's end
  EXPECT_EQ(lines_[2].triangle, 0x400u);  // from the start's triangle again
  ExpectCollidableBracket();
  // Blocked beside the start: no long line is tried.
  lines_.clear();
  collidable_->calls.clear();
  // This script stays in force for the call after it too. If the same-point case ran a line it
  // would come out blocked, so its result of 1 shows that none was needed.
  clear_ = {0};
  EXPECT_EQ(Call(slots::CharacterCorridorClear, {kChr, kA, 0x400, kB, 0, 3}, {2.0}).u32(), 0u);
  EXPECT_EQ(lines_.size(), 1u);
  ExpectCollidableBracket();
  // The same point: clear without any test.
  lines_.clear();
  collidable_->calls.clear();
  EXPECT_EQ(Call(slots::CharacterCorridorClear, {kChr, kA, 0x400, kA, 0, 3}, {2.0}).u32(), 1u);
  EXPECT_TRUE(lines_.empty());
  // With no line to run, the character is not taken out of collision at all.
  EXPECT_EQ(collidable_->count(), 0u);
}

TEST_F(LineClearanceTest, TwoLegsCarryTheTriangleAndCheckTheEnd) {
  // The first leg ends on 0x510, which must become the start triangle of the second. The second
  // ends on 0x520, and only that one is compared with the expected triangle.
  ends_ = {0x510, 0x520};
  EXPECT_EQ(Call(slots::CharacterTwoLegClear, {kChr, kA, 0x400, kV, kB, 0x520, 9}).u32(), 1u);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[1].triangle, 0x510u);
  EXPECT_EQ((std::vector<float>{lines_[1].sx, lines_[1].sz, lines_[1].ex, lines_[1].ez}),
            (std::vector<float>{5, 5, 10, 0}));
  EXPECT_EQ(lines_[1].mask, 9u);
  lines_.clear();
  // Clearing lines_ replays the same ends, so both legs are clear again and only the expected
  // triangle, 0x530 against 0x520, makes the answer 0.
  EXPECT_EQ(Call(slots::CharacterTwoLegClear, {kChr, kA, 0x400, kV, kB, 0x530, 9}).u32(), 0u);
  lines_.clear();
  collidable_->calls.clear();
  clear_ = {0};
  EXPECT_EQ(Call(slots::CharacterTwoLegClear, {kChr, kA, 0x400, kV, kB, 0, 9}).u32(), 0u);
  // A blocked first leg ends the test before the second is tried, and the character is still put
  // back.
  EXPECT_EQ(lines_.size(), 1u);
  ExpectCollidableBracket();
}

// Four squared-distance thresholds pick one of five half-angles; a distance
// equal to a threshold falls to the band below.
TEST_F(LineClearanceTest, TheAimConeNarrowsInFourSteps) {
  // The thresholds 1, 4, 9 and 16 are compared with the squared distance as it is passed in, so no
  // root is taken.
  WriteF32(kConst4564, 1.0f);
  WriteF32(kConst456C, 4.0f);
  WriteF32(0x82006F7C, 9.0f);
  WriteF32(0x82006F84, 16.0f);
  // The half-angles are not one unbroken run: a threshold lies between the fourth and the fifth,
  // so the addresses are listed one by one.
  const uint32_t halves[] = {0x82006F6C, 0x82006F70, 0x82006F74, 0x82006F78, 0x82006F80};
  // The half-angles become 0.5, 0.4, 0.3, 0.2 and 0.1. A squared distance of 5 lies above 4 and
  // not above 9, so it takes band 2 and gives 0.3.
  for (uint32_t k = 0; k < 5; ++k) WriteF32(halves[k], 0.5f - 0.1f * float(k));
  const struct {
    double d;
    uint32_t band;
  } cases[] = {{0.5, 0}, {1.0, 0}, {1.5, 1}, {4.0, 1}, {5.0, 2}, {9.0, 2}, {10.0, 3}, {16.0, 3}, {17.0, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(Call(slots::AimConeHalfAngle, {}, {c.d}).f32(), 0.5f - 0.1f * float(c.band)) << c.d;
}

// Hits are not drawn at random here: each shot adds its chance to the accumulator at +316 of the
// character, and a hit comes when the sum reaches 1. The doubles fix each factor, so every
// expected sum can be worked out by hand.
class ShotHitChanceTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 24, kPos);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x820019BC, 6.2831855f);
    WriteF32(0x82002EF4, 100.0f);   // full-chance range
    WriteF32(0x820045F4, 0.125f);   // base chance scale
    WriteF32(0x8200368C, 0.5f);     // per accuracy point
    WriteF32(0x82000F40, 0.01f);
    WriteF32(0x82000BF4, 0.5f);     // weapon penalty
    WriteF32(0x820045D0, 2.0f);     // damage scale
    WriteF32(0x82000F44, 3.0f);
    WriteF32(tb::kFrameStepFloat, 1.0f);
    // Both factors are 1 so that they drop out of the products below.
    WriteF32(kAiFactors, 1.0f);
    WriteF32(kAiFactors + 4, 1.0f);
    WriteF32(kBody + 12, 30.0f);  // 30 ahead along x
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    // Keeps the vector from character to player and returns a scripted angle instead of the real
    // one. Distance and angle can therefore be set independently: moving the body along x does not
    // turn it out of the cone.
    Double(slots::AngleOfVector2, [this](PPCContext& c, uint8_t*) {
      vector_ = {float(c.f1.f64), float(c.f2.f64)};
      c.f1.f64 = angle_;
    });
    Double(slots::CharacterFacingYaw, [this](PPCContext& c, uint8_t*) { c.f1.f64 = facing_; });
    cone_ = &Double(slots::AimConeHalfAngle, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
    Double(slots::CurrentPlayerGaugeNonNegative, [this](PPCContext& c, uint8_t*) {
      // With nothing queued the answer is 0, which lets the shot count. A test that needs another
      // answer must queue one for each query in order.
      c.r3.u64 = gauge_.empty() ? 0 : gauge_.front();
      if (!gauge_.empty()) gauge_.pop_front();
    });
    Double(slots::ItemScaleWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
    Double(slots::ItemPropertyByteScaled, [this](PPCContext& c, uint8_t*) { c.r3.u64 = property_; });
    Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 5.0; });
    Double(slots::ShotHitRateFactorForDifficulty, [this](PPCContext& c, uint8_t*) { c.f1.f64 = accuracy_factor_; });
    Double(slots::ShotDamageFactorForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    hits_ = &Double(slots::PlayerTakeHitChecked);
  }
  // Chance per shot with the defaults: 4 x 1 x 0.125 = 0.5.
  void Shoot(int32_t item = 3) {
    // Both result words start at 7, so a 0 or 1 afterwards proves that the call wrote them, also
    // when the shot misses.
    WriteU32(kConeWord, 7);
    WriteU32(kHitWord, 7);
    Call(slots::CharacterShotHitsPlayer, {kChr, kConeWord, kHitWord, static_cast<uint32_t>(item)});
  }
  float Accumulator() const { return ReadF32(kChr + 316); }

  std::vector<float> vector_;
  std::deque<uint32_t> gauge_;
  float angle_ = 0.25f, facing_ = 0.0f;
  double accuracy_factor_ = 1.0;
  uint32_t property_ = 1;
  CallRecorder *cone_ = nullptr, *hits_ = nullptr;
};

TEST_F(ShotHitChanceTest, TwoHalfChancesHitOnceAndStartTheAccumulatorAgain) {
  Shoot();
  EXPECT_EQ(vector_, (std::vector<float>{30.0f, 0.0f}));
  // The cone lookup is given the squared distance, 30 x 30 = 900.
  EXPECT_FLOAT_EQ(float(cone_->last().f[0]), 900.0f);
  EXPECT_EQ(ReadU32(kConeWord), 1u);
  EXPECT_EQ(ReadU32(kHitWord), 0u);
  EXPECT_FLOAT_EQ(Accumulator(), 0.5f);
  EXPECT_EQ(hits_->count(), 0u);
  facing_ = 0.125f;
  // The first answer belongs to the query before the shot and lets it go on; the second belongs to
  // the query after the hit.
  gauge_ = {0, 1};  // the hit leaves the gauge at or above zero
  Shoot();
  ASSERT_EQ(hits_->count(), 1u);
  EXPECT_FLOAT_EQ(float(hits_->last().f[0]), 10.0f);  // 5 x 1 x 1 x 2
  EXPECT_FLOAT_EQ(float(hits_->last().f[1]), 0.125f);
  EXPECT_EQ(static_cast<int32_t>(hits_->last().r[2]), -1);
  EXPECT_EQ(hits_->last().r[3], 1u);
  // The second shot brings the sum to 0.5 + 0.5 = 1. Reaching 1 exactly is enough for a hit, and
  // the accumulator starts again at 0.
  EXPECT_EQ(Accumulator(), 0.0f);
  EXPECT_EQ(ReadU32(kHitWord), 1u);
}

TEST_F(ShotHitChanceTest, TheConeEdgesAndAPlayerPastTheGauge) {
  const struct {
    float angle, facing;
    uint32_t in;
  } cases[] = {{0.5f, 0.0f, 0}, {0.49f, 0.0f, 1}, {0.0f, 0.5f, 0}, {0.0f, 0.49f, 1}, {3.0f, 0.0f, 0}};
  // The half-angle is 0.5 on either side of the facing, and a difference of exactly 0.5 is already
  // outside. A shot outside the cone adds nothing to the accumulator.
  for (const auto& c : cases) {
    angle_ = c.angle;
    facing_ = c.facing;
    WriteF32(kChr + 316, 0.0f);
    Shoot();
    EXPECT_EQ(ReadU32(kConeWord), c.in) << c.angle << " " << c.facing;
    EXPECT_EQ(ReadU32(kHitWord), 0u);
    EXPECT_EQ(Accumulator(), c.in ? 0.5f : 0.0f);
  }
  angle_ = 0.0f;
  facing_ = 0.0f;
  // A first answer of 1 stops the shot after the cone test: the player is still reported inside
  // the cone, but the accumulator stays at 0.25 and does not rise to 0.75.
  gauge_ = {1};
  WriteF32(kChr + 316, 0.25f);
  Shoot();
  EXPECT_EQ(ReadU32(kConeWord), 1u);
  EXPECT_EQ(Accumulator(), 0.25f);
}

TEST_F(ShotHitChanceTest, ChanceByDistanceAccuracyDifficultyAndWeapon) {
  const struct {
    float distance;
    int8_t accuracy;
    double factor;
    uint32_t property;
    int32_t item;
    float chance;
  } cases[] = {
      {30, 0, 1.0, 1, 3, 0.5f},
      {200, 0, 1.0, 1, 3, 0.25f},                     // beyond the range: x range / distance
      {30, 2, 1.0, 1, 3, 1.0f},                       // (2 x 0.5 + 1) x c: a hit, accumulator reset
      {30, -100, 1.0, 1, 3, 0.0f},
      {30, -128, 1.0, 1, 3, 0.0f},
      {30, -99, 1.0, 1, 3, 0.005f},                   // 1 x c x 0.01
      {30, 0, 0.5, 1, 3, 0.25f},                      // factor up to 1 scales
      {30, 0, 0.0, 1, 3, 0.0f},
      {30, 0, 1.0, 0, 3, 0.25f},                      // property byte 0: the penalty
      {30, 0, 1.0, 0x80, 3, 0.25f},                   // read as a signed byte
      {30, 0, 1.0, 0, 15, 0.125f},                    // heavy item: the penalty twice
      {30, 0, 1.0, 1, 16, 0.25f},
  };
  // Each row changes one or two inputs from the first, whose chance is 0.5. At distance 200 it is
  // 0.5 x 100 / 200 = 0.25. Item 15 with property 0 takes the penalty for both reasons, 0.5 x 0.5
  // x 0.5 = 0.125, while item 16 with property 1 takes it once.
  for (const auto& c : cases) {
    WriteF32(kBody + 12, c.distance);
    // The accuracy is a signed byte at +2. At -100 or below the chance is 0; from there up to 0 it
    // grows by a hundredth per point, so -99 gives 0.5 x 0.01 = 0.005.
    WriteU8(kChr + 2, static_cast<uint8_t>(c.accuracy));
    accuracy_factor_ = c.factor;
    property_ = c.property;
    // The sum is set back for each row, so after a miss the accumulator holds exactly this one
    // shot's chance.
    WriteF32(kChr + 316, 0.0f);
    hits_->calls.clear();
    angle_ = 0.0f;
    Shoot(c.item);
    // A chance of 1 fills the accumulator in one shot, so the row shows up as a hit and a sum of 0
    // instead of as the chance itself.
    if (c.chance >= 1.0f) {
      EXPECT_EQ(hits_->count(), 1u);
      EXPECT_EQ(Accumulator(), 0.0f);
    } else {
      EXPECT_EQ(hits_->count(), 0u);
      EXPECT_FLOAT_EQ(Accumulator(), c.chance) << c.distance << " " << int(c.accuracy) << " " << c.item;
    }
  }
  // A strong setting: 0x82003ea0 x (c / (0x82006f88 - s)).
  WriteF32(0x82006F88, 3.0f);
  WriteF32(0x82003EA0, 0.75f);
  WriteU8(kChr + 2, 0);
  property_ = 1;
  // Above 1 the factor no longer scales the chance directly. With c = 0.5 and s = 2 this gives
  // 0.75 x (0.5 / (3 - 2)) = 0.375.
  accuracy_factor_ = 2.0;
  WriteF32(kChr + 316, 0.0f);
  Shoot();
  EXPECT_FLOAT_EQ(Accumulator(), 0.375f);
  // Heavy items hit harder.
  WriteF32(kChr + 316, 0.9f);
  accuracy_factor_ = 1.0;
  // Item 16 has a chance of 0.25, which takes the sum from 0.9 past 1, so this one shot hits. Its
  // damage is the usual 10 times the 3.0 at 0x82000F44.
  Shoot(16);
  ASSERT_EQ(hits_->count(), 1u);
  EXPECT_FLOAT_EQ(float(hits_->last().f[0]), 30.0f);
}

}  // namespace

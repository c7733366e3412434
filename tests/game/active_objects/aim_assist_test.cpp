#include <cmath>
#include <map>
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "active_objects/aim_assist.h"
#include "active_objects/aim_targets.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kAimPlayer = 0x40300000;
constexpr uint32_t kAimChars = 0x40310000;  // character record n at + 0x400 n
constexpr uint32_t kAimShape = 0x40320000;  // P, Q, R of a rating call
constexpr uint32_t kAimOut = 0x40320040;
constexpr uint32_t kAimBody = 0x40320100;   // the current player's body position

class AimAssistBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kAimPlayer).Slot(0).Current();
    RecordWords w{base(), kAimPlayer};
    w.f(4424, 100), w.f(4428, 100), w.f(4432, 0), w.f(4436, 0);
    w.u(428, kAimBody);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageHalf, 0.5f);
    Double(slots::ObjectPlayerTestB, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option_b_; });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
  }
  RecordWords words() { return {base(), kAimPlayer}; }
  uint32_t option_b_ = 1, players_ = 2;
};

// The aim options come from the player alone, else from the match's statistics byte.
TEST_F(AimAssistBench, TheAimOptionsOfOnePlayerAreItsOwnOfMoreTheMatchs) {
  constexpr uint32_t kStats = 0x40700000;
  WriteU32(kMissionStats, kStats);
  WriteU8(kStats + 106, 1);
  words().u(564, 0);
  words().u(580, 2);
  players_ = 1;
  EXPECT_EQ(Call(slots::AimAssistOptionA).u32(), 0u);
  players_ = 3;
  EXPECT_EQ(Call(slots::AimAssistOptionA).u32(), 1u);
}

class AimAssistStepTest : public AimAssistBench {
 protected:
  void SetUp() override {
    AimAssistBench::SetUp();
    WriteF32(kUnplacedBase + 0xE044, -5.0f);  // the rating floor
    Double(slots::AimAssistOptionA, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option_a_; });
    vertical_ = &Double(slots::AimTargetVertical);
    horizontal_ = &Double(slots::AimTargetHorizontal);
    Double(slots::CharacterAimPoint, [this](PPCContext& c, uint8_t*) { c.r3.u64 = unaimable_.count(c.r3.u32) ? 0 : 1; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = body_player_[c.r3.u32]; });
    rating_ = &Double(slots::AimTargetRating, [this](PPCContext& c, uint8_t* b) {
      const Rating& r = ratings_[c.r3.u32];
      StoreF32(b, c.r7.u32, r.x);
      StoreF32(b, c.r7.u32 + 4, r.y);
      c.f1.f64 = r.rating;
    });
  }
  // Pool record n, a thing of that type owned by character record n, armed or not.
  uint32_t Thing(unsigned n, uint8_t type, bool armed, float rating = -1.0f, float x = 0, float y = 0) {
    const uint32_t p = PositionAddress(static_cast<int32_t>(n)), chr = kAimChars + 0x400 * n;
    auto& r = View<PositionRecord>(base(), p);
    r.type = type;
    r.owner = chr;
    WriteU32(chr + 356, armed ? 0x1234 : 0);
    ratings_[p] = {rating, x, y};
    return p;
  }
  void List(std::initializer_list<uint32_t> things) {
    uint32_t at = kGatheredPositions;
    for (uint32_t t : things) WriteU32(at, t), at += 4;
    WriteU32(at, 0);
    WriteU32(kGatheredEnd, at);
  }
  std::vector<uint32_t> RatedThings() {
    std::vector<uint32_t> out;
    for (const auto& c : rating_->calls) out.push_back(static_cast<uint32_t>(c.r[0]));
    return out;
  }
  struct Rating {
    float rating, x, y;
  };
  uint32_t option_a_ = 1;
  std::map<uint32_t, Rating> ratings_;
  std::map<uint32_t, uint32_t> body_player_;
  std::map<uint32_t, int> unaimable_;
  CallRecorder *vertical_, *horizontal_, *rating_;
};

TEST_F(AimAssistStepTest, NoTargetWithTheOptionOffOrNothingDrawn) {
  const uint32_t a = Thing(0, kThingCharacter, true, 0.5f);
  List({a});
  option_a_ = 0;
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  List({});
  option_a_ = 1;
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(rating_->count(), 0u);
  ASSERT_EQ(vertical_->count(), 2u);
  ASSERT_EQ(horizontal_->count(), 2u);
  for (const CallRecorder* r : {vertical_, horizontal_}) {
    for (const auto& c : r->calls) {
      EXPECT_EQ(c.r[0], 0u);
      EXPECT_EQ(c.f[0], 0.0);
    }
  }
}

TEST_F(AimAssistStepTest, BestArmedOtherTargetChosenAndItsPointHandedOn) {
  const uint32_t far_one = Thing(0, kThingCharacter, true, 0.25f, 10, 20);
  const uint32_t own = Thing(1, kThingPlayerBody, true, 0.9f);
  const uint32_t unarmed = Thing(2, kThingCharacter, false, 0.9f);
  const uint32_t other = Thing(3, kThingPlayerBody, true, 0.75f, 80, 60);
  const uint32_t object = Thing(4, kThingObject, true, 0.9f);
  const uint32_t hidden = Thing(5, kThingCharacter, true, 0.9f);
  const uint32_t owner_less = Thing(6, kThingPlayerBody, true, 0.9f);
  View<PositionRecord>(base(), owner_less).owner = 0;
  body_player_[own] = 1;
  body_player_[other] = 2;
  unaimable_[hidden] = 1;
  List({far_one, other, 0, own, unarmed, object, hidden, owner_less});
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(RatedThings(), (std::vector<uint32_t>{other, far_one}));  // from the list's end
  ASSERT_EQ(vertical_->count(), 1u);
  EXPECT_EQ(vertical_->last().r[0], other);
  EXPECT_FLOAT_EQ(vertical_->last().f[0], 60.0 / 50.0 - 1.0);
  ASSERT_EQ(horizontal_->count(), 1u);
  EXPECT_EQ(horizontal_->last().r[0], other);
  EXPECT_FLOAT_EQ(horizontal_->last().f[0], 80.0 / 50.0 - 1.0);

  // Without the second option only the vertical value goes.
  option_b_ = 0;
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(vertical_->count(), 2u);
  EXPECT_EQ(horizontal_->count(), 1u);
}

TEST_F(AimAssistStepTest, FullRatingEndsTheSearchAndFloorRatingsAreNoTarget) {
  const uint32_t a = Thing(0, kThingCharacter, true, 0.5f), b = Thing(1, kThingCharacter, true, 1.0f, 50, 50);
  const uint32_t c = Thing(2, kThingCharacter, true, 0.9f);
  List({a, b, c});
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(RatedThings(), (std::vector<uint32_t>{c, b}));
  EXPECT_EQ(vertical_->last().r[0], b);

  // Ratings at the floor choose nothing.
  ratings_[a].rating = ratings_[b].rating = ratings_[c].rating = -5.0f;
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(vertical_->last().r[0], 0u);
  EXPECT_EQ(horizontal_->last().r[0], 0u);
}

// The targets the step offers land in the player's record through the real
// routines; a new one waits until the kept one's hold ran out.
TEST_F(AimAssistStepTest, OfferedTargetsLandInThePlayersRecordAfterTheHold) {
  for (auto* slot : std::initializer_list<rex::GuestFunctionSlot*>{&slots::AimTargetVertical, &slots::AimTargetHorizontal})
    Double(*slot, [slot](PPCContext& c, uint8_t* b) { slot->CallOriginal(c, b); });
  WriteU32(kFrameStep, 1);
  RecordWords w = words();
  w.u(576, 0xFFFFFFFFu), w.u(592, 0xFFFFFFFFu);  // nothing held
  const uint32_t a = Thing(0, kThingCharacter, true, 0.5f, 80, 60);
  List({a});
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  auto& p = View<PlayerRecord>(base(), kAimPlayer);
  EXPECT_EQ(p.vertical_aim_present.get(), a);
  EXPECT_FLOAT_EQ(p.vertical_aim_target.get(), 60.0f / 50.0f - 1.0f);
  EXPECT_EQ(p.vertical_aim_hold.get(), 30);
  EXPECT_EQ(p.horizontal_aim_present.get(), a);
  EXPECT_FLOAT_EQ(p.horizontal_aim_target.get(), 80.0f / 50.0f - 1.0f);
  EXPECT_EQ(p.horizontal_aim_hold.get(), 30);

  // Nothing drawn offers no target: it waits out the hold, the value kept.
  List({});
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  EXPECT_EQ(p.vertical_aim_present.get(), a);
  EXPECT_EQ(p.vertical_aim_hold.get(), 29);
  EXPECT_FLOAT_EQ(p.vertical_aim_target.get(), 60.0f / 50.0f - 1.0f);
}

// Each row: hold before, stored target, offered target -> target, hold and
// value after (value 1 kept, 2 the offered one).
TEST_F(AimAssistBench, AHeldTargetGivesWayOnlyOnceItsHoldIsNegative) {
  struct Row {
    int32_t hold;
    uint32_t kept, offered, kept_after;
    int32_t hold_after;
    float value_after;
  };
  constexpr uint32_t kA = 0x1000, kB = 0x2000;
  const Row rows[] = {
      {3, kA, kB, kA, 1, 1.0f},     // still held: not taken
      {2, kA, kB, kA, 0, 1.0f},     // down to 0: still held
      {1, kA, kB, kB, 30, 2.0f},    // down below 0: taken, held again
      {-4, kA, kB, kB, 30, 2.0f},   // not counted further, taken
      {-4, kA, kA, kA, -4, 2.0f},   // the same target: its value only
      {5, kA, kA, kA, 3, 2.0f},     // the same target while held
  };
  WriteU32(kFrameStep, 2);
  auto& p = View<PlayerRecord>(base(), kAimPlayer);
  for (const Row& r : rows) {
    for (bool vertical : {true, false}) {
      auto& hold = vertical ? p.vertical_aim_hold : p.horizontal_aim_hold;
      auto& kept = vertical ? p.vertical_aim_present : p.horizontal_aim_present;
      auto& value = vertical ? p.vertical_aim_target : p.horizontal_aim_target;
      auto& other_hold = vertical ? p.horizontal_aim_hold : p.vertical_aim_hold;
      hold = r.hold, kept = r.kept, value = 1.0f, other_hold = 7;
      Call(vertical ? slots::AimTargetVertical : slots::AimTargetHorizontal, {r.offered}, {2.0});
      EXPECT_EQ(kept.get(), r.kept_after) << r.hold << " " << vertical;
      EXPECT_EQ(hold.get(), r.hold_after) << r.hold << " " << vertical;
      EXPECT_EQ(value.get(), r.value_after) << r.hold << " " << vertical;
      EXPECT_EQ(other_hold.get(), 7) << "the other triple is left alone";
    }
  }
}

class AimRatingTest : public AimAssistBench {
 protected:
  void SetUp() override {
    AimAssistBench::SetUp();
    const float window[] = {0.2f, 0.8f, 0.3f, 0.7f, 0.5f};  // top, bottom, left, right, tolerance
    for (unsigned i = 0; i < 5; ++i) WriteF32(kUnplacedBase + 0xE030 + 4 * i, window[i]);
    WriteF32(kUnplacedBase + 0xE048, -9.0f);  // rejected
    WriteF32(kWorldFactor, 2.0f);
    // The screen is the view plane itself.
    Double(slots::ViewPointToScreen, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, LoadF32(b, c.r3.u32));
      StoreF32(b, c.r4.u32 + 4, LoadF32(b, c.r3.u32 + 4));
    });
    collidable_ = &Double(slots::SetPlayerPositionEnabled);
    line_ = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      line_args_ = {c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64, c.f7.f64, c.f8.f64};
      line_mask_ = StackArgument(b, c, 10);
      line_start_triangle_ = Load32(b, c.r3.u32);
      Store32(b, c.r3.u32, line_end_triangle_);
      c.r3.u64 = line_clear_;
    });
    auto& body = View<PositionRecord>(base(), kAimBody);
    body.x = 1, body.z = 2, body.triangle = 0x7700;
    auto& target = View<PositionRecord>(base(), kTarget);
    target.x = 5, target.z = 6, target.triangle = 0x7711;
    words().f(8252, 3), words().f(420, 4), words().f(396, 5);  // eye level 12
    words().f(4256, 46);
  }
  float Rate(float px, float py, float q0, float q1, float r0 = 30, float r1 = 70) {
    const float shape[] = {px, py, -10, q0, q1, r0, r1};
    for (unsigned i = 0; i < 7; ++i) WriteF32(kAimShape + 4 * i, shape[i]);
    WriteF32(kAimOut, -1), WriteF32(kAimOut + 4, -1);
    CallResult r = Call(slots::AimTargetRating, {kTarget, kAimShape, kAimShape + 12, kAimShape + 20, kAimOut});
    EXPECT_FALSE(r.stopped);
    return r.f32();
  }
  static constexpr uint32_t kTarget = 0x40320200;
  uint32_t line_clear_ = 1, line_end_triangle_ = 0x7711, line_mask_ = 0, line_start_triangle_ = 0;
  std::vector<double> line_args_;
  CallRecorder *collidable_, *line_;
};

TEST_F(AimRatingTest, WindowCentreLineAndToleranceDecideTheRating) {
  struct Case {
    float px, py, q0, q1, r0, r1;
    uint32_t players;
    float rating;
  };
  const Case cases[] = {
      {50, 50, 45, 55, 30, 70, 2, 1.0f},              // the extent holds the centre line
      {55, 50, 52.5f, 57.5f, 30, 70, 2, -9.0f},       // centre outside mid +- 3
      {55, 50, 52.5f, 57.5f, 30, 70, 1, 1.0f - 2.0f / 6.0f},  // one player: twice the tolerance
      {50, 50, 45, 55, 10, 70, 2, -9.0f},             // bottom above the window top
      {50, 50, 45, 55, 30, 90, 2, -9.0f},             // top below the window bottom
      {72, 50, 71, 80, 30, 70, 2, -9.0f},             // extent right of the window
      {75, 50, 20, 80, 30, 70, 2, -9.0f},             // centre point outside the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q0);
    players_ = c.players;
    EXPECT_FLOAT_EQ(Rate(c.px, c.py, c.q0, c.q1, c.r0, c.r1), c.rating);
  }
}

// On a player's copy the window reads 0: every thing is rated as rejected,
// at the rating floor, so the auto-aim never takes one.
TEST_F(AimRatingTest, WithoutItsWindowTheAutoAimRatesEveryThingRejected) {
  UnplacedNotes notes;
  for (unsigned i = 0; i < 7; ++i) WriteF32(kUnplacedBase + 0xE030 + 4 * i, 0.0f);
  EXPECT_FLOAT_EQ(Rate(50, 50, 45, 55), 0.0f);
  EXPECT_TRUE(line_->calls.empty());
  EXPECT_NE(notes.About("kAimWindowTop").find("read 0: the auto-aim takes no target"), std::string::npos);
}

TEST_F(AimRatingTest, LineOfSightFromTheBodyAtEyeLevel) {
  EXPECT_EQ(Rate(50, 90, 45, 55), 1.0f);
  EXPECT_EQ(ReadF32(kAimOut), 50.0f);
  EXPECT_EQ(ReadF32(kAimOut + 4), 80.0f);  // held to the window's bottom
  EXPECT_EQ(line_args_, (std::vector<double>{1, 2, 5, 6, 12, 12, 0, 1}));
  EXPECT_EQ(line_mask_, 19u);
  EXPECT_EQ(line_start_triangle_, 0x7700u);
  ASSERT_EQ(collidable_->count(), 2u);
  EXPECT_EQ(collidable_->calls[0].r[0], kAimBody);
  EXPECT_EQ(collidable_->calls[0].r[1], 0u);
  EXPECT_EQ(collidable_->calls[1].r[1], 1u);

  line_end_triangle_ = 0x7712;  // the line ends on another triangle
  EXPECT_EQ(Rate(50, 50, 45, 55), -9.0f);
  EXPECT_EQ(ReadF32(kAimOut + 4), -1.0f);
  line_end_triangle_ = 0x7711;
  line_clear_ = 0;
  EXPECT_EQ(Rate(50, 50, 45, 55), -9.0f);
  EXPECT_EQ(collidable_->count(), 6u);  // put back every time
  EXPECT_EQ(collidable_->last().r[1], 1u);
}

TEST_F(AimRatingTest, WithoutTheSecondOptionOnlyTheAimPointsColumnCounts) {
  option_b_ = 0;
  EXPECT_EQ(Rate(50, 50, 45, 55), 1.0f);  // aim x 46 lies in [45, 55]
  EXPECT_EQ(ReadF32(kAimOut), -1.0f);     // x is not handed on
  EXPECT_EQ(ReadF32(kAimOut + 4), 50.0f);
  words().f(4256, 60);
  EXPECT_EQ(Rate(50, 50, 45, 55), -9.0f);
  EXPECT_EQ(line_->count(), 1u);
}

// The step hands the rating its shape buffers and takes its answer and point.
TEST_F(AimRatingTest, StepAndRatingAgreeOnTheCandidatesShapeAndPoint) {
  DoubleReturning(slots::AimAssistOptionA, 1);
  auto& vertical = Double(slots::AimTargetVertical);
  auto& horizontal = Double(slots::AimTargetHorizontal);
  Double(slots::CharacterAimPoint, [](PPCContext& c, uint8_t* b) {
    const float p[] = {60, 90, -10}, q[] = {45, 55}, r[] = {30, 70};
    for (unsigned i = 0; i < 3; ++i) StoreF32(b, c.r4.u32 + 4 * i, p[i]);
    for (unsigned i = 0; i < 2; ++i) StoreF32(b, c.r5.u32 + 4 * i, q[i]), StoreF32(b, c.r6.u32 + 4 * i, r[i]);
    c.r3.u64 = 1;
  });
  auto& target = View<PositionRecord>(base(), kTarget);
  target.type = kThingCharacter;
  target.owner = 0x40330000;
  WriteU32(0x40330000 + 352, 0x1234);  // armed in hand 0
  WriteU32(kGatheredPositions, kTarget);
  WriteU32(kGatheredEnd, kGatheredPositions + 4);
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  ASSERT_EQ(vertical.count(), 1u);
  EXPECT_EQ(vertical.last().r[0], kTarget);
  EXPECT_FLOAT_EQ(vertical.last().f[0], 80.0 / 50.0 - 1.0);  // the point held to the window's bottom
  EXPECT_FLOAT_EQ(horizontal.last().f[0], 60.0 / 50.0 - 1.0);
}

// The same with the character's own aim point: its two parts give the centre,
// the model's two passes the x values and heights.
TEST_F(AimRatingTest, TheStepRatesTheAimPointOfTheTargetsModel) {
  constexpr uint32_t kChr = 0x40330000, kModel = 0x40334000, kMatrices = 0x40335000;
  DoubleReturning(slots::AimAssistOptionA, 1);
  auto& vertical = Double(slots::AimTargetVertical);
  auto& horizontal = Double(slots::AimTargetHorizontal);
  Double(slots::TwoPassObjectStep, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 55), StoreF32(b, c.r5.u32, 45), StoreF32(b, c.r6.u32, 70), StoreF32(b, c.r7.u32, 30);
  });
  WriteF32(kAimHeightFactor, 0.25f);
  const float part[] = {60, 90, -10};  // both parts: the centre whatever the factor
  for (unsigned k = 0; k < 3; ++k) WriteF32(kMatrices + 48 + 4 * k, part[k]), WriteF32(kMatrices + 112 + 4 * k, part[k]);
  WriteU32(kModel + 12, kMatrices);
  auto& target = View<PositionRecord>(base(), kTarget);
  target.type = kThingCharacter;
  target.owner = kChr;
  WriteU8(kTarget + 1, 0x02);
  WriteU8(kChr + 7, 1);
  WriteU32(kChr + 28, kModel);
  WriteU32(kChr + 352, 0x1234);  // armed in hand 0
  WriteU32(kGatheredPositions, kTarget);
  WriteU32(kGatheredEnd, kGatheredPositions + 4);
  ASSERT_FALSE(Call(slots::AimAssistStep).stopped);
  ASSERT_EQ(vertical.count(), 1u);
  EXPECT_EQ(vertical.last().r[0], kTarget);
  EXPECT_FLOAT_EQ(vertical.last().f[0], 80.0 / 50.0 - 1.0);
  EXPECT_FLOAT_EQ(horizontal.last().f[0], 60.0 / 50.0 - 1.0);
}

}  // namespace
}  // namespace tb::test

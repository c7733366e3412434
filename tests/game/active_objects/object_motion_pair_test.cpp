// The frame step with the real ground move of the stage code over the
// collision stage: what the slide hands the move and what it takes back.
#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "core_matrix/matrix.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/random_placement.h"
#include "support/call_log.h"
#include "support/collision_stage.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

// The bench steps one object with the slide and stage move left in place, while questions about
// players, visibility and scale get fixed answers. With one tick per frame, a speed is also the
// distance asked for in that frame, and image values such as the 0.5 damping and 0.25 lift are
// round enough to check by hand.
class ObjectMotionPairTest : public CollisionBench {
 protected:
  void SetUp() override {
    CollisionBench::SetUp();
    WriteF32(kConstB88, 0.5f);
    WriteF32(kConstB84, 2.0f);
    WriteF32(kSlideFraction, 0.5f);
    WriteF32(kImageLift, 0.25f);
    WriteF32(kImageSlideDamping, 0.5f);
    WriteF32(kImageStopLow, -0.01f);
    WriteF32(kImageStopHigh, 0.01f);
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    Double(slots::LastHitWallCrossing);
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PlayerOrdinal, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PositionVisibleTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // A scale of 1 keeps the box depth at 0.5, which the resting heights in the tests depend on.
    Double(slots::ModelEffectiveScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    // This address has to match the one UprightWithBox writes to, or the step would read a box
    // that no test filled in.
    Double(slots::ModelInstanceQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x800; });
    // The log keeps the watched calls in order, so a test can check both which of the four ran and
    // their sequence.
    log.Watch(*this, {&slots::ObjectMatrixStep, &slots::PlaceObject, &slots::ObjectLightColourStep,
                      &slots::ObjectFloatStep});
  }
  // The model's box reaches 0.5 below the origin; the object stands upright,
  // so the real box bound gives that depth.
  void UprightWithBox(uint32_t object) {
    // After the leading zero come low and high pairs for three axes. The -0.5 opening the second
    // pair is the depth below the origin, so an object on floor 0 rests at 0 + 0.5 + 0.25 = 0.75.
    const float box[7] = {0.0f, -1.0f, 1.0f, -0.5f, 0.5f, -1.0f, 1.0f};
    for (uint32_t k = 0; k < 7; ++k) WriteF32(kFixture + 0x800 + 4 * k, box[k]);
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t col = 0; col < 4; ++col) WriteF32(object + 24 + 16 * row + 4 * col, row == col ? 1.0f : 0.0f);
  }
  // A first result of 3 means the update was deferred, and only a second call carries the step
  // out. Any other result is final, and calling again would step the object twice.
  int32_t Frame(uint32_t thing) {
    const int32_t first = Call(slots::UpdateActiveObject, {thing}).s32();
    return first == 3 ? Call(slots::UpdateActiveObject, {thing}).s32() : first;
  }

  CallLog log;
};

TEST_F(ObjectMotionPairTest, ASlideIntoTheWallStopsWhereTheMoveLeavesItAndRestsOnTheFloor) {
  const uint32_t o = PutMovingObject(1, 3, -8, 0, 0);
  UprightWithBox(o);
  const uint32_t thing = PositionOf(o), m = MotionOf(o);
  WriteU32(o + 20, kFixture + 0x900);
  WriteU32(kFixture + 0x900 + 8, kFixture + 0x980);
  WriteF32(m + 4, -4.0f);
  WriteF32(m + 96, 1.0f);  // settled orientation: the slide alone
  EXPECT_EQ(Frame(thing), 0);
  // The move took the object from -8 toward -12 and stopped it short of the wall.
  EXPECT_FLOAT_EQ(ReadF32(o + 88), -8.75f);
  // The position record holds its own copy of the place, so it must follow the object on x here
  // and on height below.
  EXPECT_FLOAT_EQ(ReadF32(thing + 12), -8.75f);
  // Put on the floor cell under it: floor 0, lowest point 0.5 below, lifted.
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 0.75f);
  EXPECT_FLOAT_EQ(ReadF32(thing + 16), 0.75f);
  // One tick of damping takes -4 to -4 * 0.5 = -2. The wall shortens the distance but does not
  // clear the speed.
  EXPECT_FLOAT_EQ(ReadF32(m + 4), -2.0f);
  // A speed of -2 is far outside the stop window of -0.01 to 0.01, so the object stays in motion.
  EXPECT_NE(ReadU32(o + 100) & kObjectLoose, 0u);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"ObjectMatrixStep", "PlaceObject", "ObjectLightColourStep",
                                                   "ObjectFloatStep"}));
}

// After the slide the object takes the floor's light colour, halved once more.
TEST_F(ObjectMotionPairTest, ASlidingObjectTakesTheLightOfTheFloorItReaches) {
  const uint32_t o = PutMovingObject(1, 3, -8, 0, 0);
  UprightWithBox(o);
  const uint32_t thing = PositionOf(o), m = MotionOf(o);
  WriteU32(o + 20, kFixture + 0x900);
  WriteU32(kFixture + 0x900 + 8, kFixture + 0x980);
  WriteF32(m + 4, -4.0f);
  WriteF32(m + 96, 1.0f);
  // SetUp put a watch on the colour step. Clearing it lets the real step run, with only the colour
  // lookup beneath it replaced.
  rex::ClearDouble(slots::ObjectLightColourStep);
  auto& light = Double(slots::PositionLightColour, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, 0x80604020); });
  EXPECT_EQ(Frame(thing), 0);
  ASSERT_EQ(light.count(), 1u);
  EXPECT_EQ(light.last().r[0], thing);
  // The first three bytes are halved, 0x80 to 0x40, 0x60 to 0x30 and 0x40 to 0x20, while the
  // fourth keeps its 0x20.
  EXPECT_EQ((std::vector<uint8_t>{ReadU8(o + 124), ReadU8(o + 125), ReadU8(o + 126), ReadU8(o + 127)}),
            (std::vector<uint8_t>{0x40, 0x30, 0x20, 0x20}));
}

TEST_F(ObjectMotionPairTest, AnObjectAtRestHandsItsRecordBackToThePool) {
  const uint32_t o = PutMovingObject(2, 3, 0, 0, 0);
  UprightWithBox(o);
  const uint32_t thing = PositionOf(o), m = MotionOf(o);
  WriteU32(o + 20, kFixture + 0x900);
  WriteU32(kFixture + 0x900 + 8, kFixture + 0x980);
  // No speed is set and the blend is already complete at 1, so nothing is left to keep the object
  // moving.
  WriteF32(m + 96, 1.0f);
  EXPECT_EQ(Frame(thing), 0);
  EXPECT_EQ(ReadU32(o + 108), 0u);
  EXPECT_EQ(ReadU32(o + 100) & kObjectLoose, 0u);
  EXPECT_NE(ReadU32(m) & kReleaseFree, 0u);
  // None of the four watched steps may run in the frame that ends the motion.
  EXPECT_TRUE(log.names().empty());
}

TEST_F(ObjectMotionPairTest, ALandingWithoutBounceHandsTheSettlingTurnTheOrientationItHad) {
  WriteF32(kImageGravity, 0.25f);
  WriteF32(kImageAveraging, 0.5f);
  WriteF32(kImageMinusOne, -1.0f);
  WriteF32(kTurnRateA, 2.0f);
  WriteF32(kConst3724, 1.0f);
  WriteF32(kConst3838, 0.01f);
  WriteF32(kConst383C, 2.0f);
  WriteF32(kFrameStepFloat, 1.0f);
  Double(slots::MatrixMultiplyRepeat);
  Double(slots::RandomVectorNetwork);
  const CallRecorder& damage = Double(slots::DamageObject);
  std::vector<std::array<float, 3>> rows;
  // The first three floats are copied at the moment of the call, because the matrix may change
  // before the test looks at it.
  Double(slots::MatrixFacingDirection, [&rows](PPCContext& c, uint8_t* b) {
    rows.push_back({LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)});
    for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r4.u32 + 4 * k, 0.0f);
  });
  Double(slots::AngleFromCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::acos(static_cast<float>(c.f1.f64)); });
  // One tick at -1 takes the height from 0.2 to -0.8 even before gravity, well under the 0.5 at
  // which the box touches the floor.
  const uint32_t o = PutMovingObject(3, 3, 0, 0.2f, 0, kMoveFlight);
  UprightWithBox(o);
  const uint32_t thing = PositionOf(o), m = MotionOf(o);
  const uint32_t model = kFixture + 0x900;
  WriteU32(o + 20, model);
  WriteU32(model + 8, kFixture + 0x980);
  WriteF32(model + 20, 1.0f);
  // UprightWithBox fills only three rows, so the entry this adds is the fourth diagonal one, at 24
  // + 20 * 3 = 84.
  for (uint32_t k = 0; k < 4; ++k) WriteF32(o + 24 + 20 * k, 1.0f);
  WriteF32(m + 8, -1.0f);
  EXPECT_EQ(Frame(thing), 0);
  // Below the floor: set on it, then settled by the stage code's turn.
  EXPECT_FLOAT_EQ(ReadF32(o + 92), 0.75f);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(ReadU32(m) & kMoveFlight, 0u);  // now the sliding blend
  EXPECT_EQ(ReadF32(m + 96), 0.0f);
  // The exact turn rate is left open. It only has to stay within 0.01 and 2, the values written to
  // kConst3838 and kConst383C above.
  const float rate = ReadF32(m + 100);
  EXPECT_GE(rate, 0.01f);
  EXPECT_LE(rate, 2.0f);
  EXPECT_NE(ReadU32(o + 100) & kObjectLoose, 0u);
  EXPECT_EQ(damage.count(), 1u);  // the landing's damage, in the same frame step
}

}  // namespace

/*
 * Runs single interpreter commands through the bench and checks whether each one jumps, which is
 * how they report that their condition held. One group compares objectives, difficulty, stage, a
 * hit counter and two floats with an operand; the other picks a pad for the character and stores
 * it in own_pad. Game functions are replaced by doubles, several of which read a test variable at
 * call time, so assigning that variable changes the next answer. The pad tests depend on a small
 * waypoint graph that their fixture writes to guest memory first, and own_pad carries over from
 * one check to the next.
 */
#include <cmath>

#include "active_objects/active_objects.h"
#include "characters/route_network.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "command_bench.h"
#include "core_matrix/matrix.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "ai_commands/ai_commands.h"

namespace tb::test {
namespace {

class ObjectiveCommandsTest : public AiCommandBench {};

TEST_F(ObjectiveCommandsTest, ObjectivesAndGameValues) {
  Double(slots::ObjectiveCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
  CallRecorder& status = Double(slots::ObjectiveStatus, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1; });
  // The last operand, 9, is the label to jump to. Objective numbers count from 0, so with a count
  // of 3 the number 3 is the first one out of range.
  EXPECT_TRUE(Jumps(0x6D, {B(1), B(9)}));
  EXPECT_FALSE(Jumps(0x6D, {B(2), B(9)}));
  EXPECT_FALSE(Jumps(0x6D, {B(3), B(9)}));
  EXPECT_EQ(status.count(), 2u);  // numbers past the count are not asked

  struct IntCase {
    uint8_t byte;
    rex::GuestFunctionSlot* value;
    int32_t result;
    uint8_t operand;
    bool jumps;
  };
  // 0x70 and 0x76 jump when the value is below the operand, 0x71 and 0x77 when it is above; equal
  // values do not jump. The rows with -1 need a signed comparison: read as unsigned, -1 would not
  // be below 0 and would be above 255.
  const IntCase ints[] = {
      {0x70, &slots::CurrentDifficulty, 1, 2, true},  {0x70, &slots::CurrentDifficulty, 0, 0, false},
      {0x70, &slots::CurrentDifficulty, 2, 2, false}, {0x71, &slots::CurrentDifficulty, 3, 2, true},
      {0x71, &slots::CurrentDifficulty, 2, 2, false}, {0x76, &slots::CurrentStage, -1, 0, true},
      {0x76, &slots::CurrentStage, 5, 5, false},      {0x77, &slots::CurrentStage, 200, 199, true},
      {0x77, &slots::CurrentStage, -1, 255, false},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(testing::Message() << int(c.byte) << " " << c.result << " " << int(c.operand));
    // Widened through int64_t so that a negative result fills the whole 64-bit register with its
    // sign, as a sign-extended guest value would.
    const uint64_t r3 = static_cast<uint64_t>(static_cast<int64_t>(c.result));
    Double(*c.value, Answer(r3));
    EXPECT_EQ(Jumps(c.byte, {B(c.operand), B(9)}), c.jumps);
  }
  Chr().hit_counter = -1;
  EXPECT_TRUE(Jumps(0x78, {B(0), B(9)}));
  Chr().hit_counter = 5;
  EXPECT_FALSE(Jumps(0x78, {B(5), B(9)}));
  EXPECT_TRUE(Jumps(0x78, {B(6), B(9)}));

  // Game floats: A against the plain operand, B against it scaled.
  WriteF32(kGameFloatBScale, 0.5f);
  // With the scale of 0.5, operand 21 stands for 10.5 and 19 for 9.5 when compared with B, while
  // 20 gives exactly 10 and must not jump. A is compared with the operand as it is.
  WriteF32(kAiGameFloatA, 10);
  WriteF32(kAiGameFloatB, 10);
  EXPECT_TRUE(Jumps(0x72, {W(11), B(9)}));
  EXPECT_FALSE(Jumps(0x72, {W(10), B(9)}));
  EXPECT_TRUE(Jumps(0x73, {W(9), B(9)}));
  EXPECT_FALSE(Jumps(0x73, {W(10), B(9)}));
  EXPECT_TRUE(Jumps(0x74, {W(21), B(9)}));
  EXPECT_FALSE(Jumps(0x74, {W(20), B(9)}));
  EXPECT_TRUE(Jumps(0x75, {W(19), B(9)}));
  // NaN is neither below nor above a number. The extreme operands would expose a test written as
  // the negation of the opposite comparison.
  WriteF32(kAiGameFloatA, std::nanf(""));
  EXPECT_FALSE(Jumps(0x72, {W(0xFFFF), B(9)}));
  EXPECT_FALSE(Jumps(0x73, {W(0), B(9)}));
}

class PadChoiceTest : public AiCommandBench {
 protected:
  static constexpr uint32_t kWaypoints = 0x325C0000;
  static constexpr uint32_t kNeighbours = 0x325D0000;
  // A waypoint record takes 16 bytes: the pad number at +0 and the address of its neighbour list
  // at +4.
  static uint32_t Waypoint(uint32_t i) { return kWaypoints + 16 * i; }

  void SetUp() override {
    AiCommandBench::SetUp();
    WriteF32(kConstA80, 0);
    WriteU32(kSetupSections, kWaypoints);
    // Waypoint i names pad 20 + i; waypoint 0's neighbours are 1 and 2.
    for (uint32_t i = 0; i < 4; ++i) WriteU32(Waypoint(i), 20 + i);
    WriteU32(Waypoint(0) + 4, kNeighbours);
    WriteU32(kNeighbours, 1);
    WriteU32(kNeighbours + 4, 2);
    // Ends the neighbour list. Waypoint 3 is left out of it, so pad 23 cannot be chosen by
    // direction from waypoint 0.
    WriteU32(kNeighbours + 8, 0xFFFFFFFF);
    // Seen from the origin, the pads lie at 270 degrees (20), 90 (21), about 5.7 (22) and 180 (23)
    // in the measure of the angle double below.
    Pad(20, 0, 0, -10, 1);  // behind the character at the origin (facing +x)
    Pad(21, 0, 0, 10, 1);   // to the side
    Pad(22, 10, 0, 1, 1);   // nearly straight ahead
    Pad(23, -10, 0, 0, 1);
    // Degrees of (x, z) from +x; mode angles 90 (1), 45 (2, also the half width), 270 (4).
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      double a = std::atan2(c.f2.f64, c.f1.f64) * 180.0 / 3.14159265358979;
      c.f1.f64 = a < 0 ? a + 360 : a;
    });
    WriteF32(kModeAngles, 90);
    WriteF32(kModeAngles + 4, 45);
    WriteF32(kModeAngles + 8, 270);
    WriteF32(kFarSide, 315);
    Double(slots::ModelRootStateValue, [this](PPCContext& c, uint8_t*) { c.f1.f64 = facing_; });
    nearest_ = &Double(slots::FindWaypointNearPoint, Answer(start_));
    // 99 is no waypoint's pad, so finding it later proves that nothing was stored.
    Chr().own_pad = 99;
  }
  double facing_ = 0;
  uint64_t start_ = Waypoint(0);
  CallRecorder* nearest_ = nullptr;
};

TEST_F(PadChoiceTest, DirectionsFromTheCharactersFacing) {
  EXPECT_TRUE(Jumps(0x6E, {B(8), B(9)}));  // no mode angle: straight ahead
  EXPECT_EQ(Chr().own_pad.get(), 22);
  // The lookup gets the address of the position's coordinates and, as its second argument, the
  // word stored at +24 rather than its address.
  EXPECT_EQ(nearest_->last().r[0], Position(0) + 12);
  EXPECT_EQ(nearest_->last().r[1], ReadU32(Position(0) + 24));
  EXPECT_TRUE(Jumps(0x6E, {B(1), B(9)}));  // turned by 90: toward +z
  EXPECT_EQ(Chr().own_pad.get(), 21);
  facing_ = 180;
  EXPECT_TRUE(Jumps(0x6E, {B(4), B(9)}));  // 180 + 270 wraps to 90
  EXPECT_EQ(Chr().own_pad.get(), 21);
  facing_ = 270;
  EXPECT_TRUE(Jumps(0x6E, {B(8), B(9)}));  // the start waypoint itself
  EXPECT_EQ(Chr().own_pad.get(), 20);
  facing_ = 180;
  Chr().own_pad = 99;
  // Pads 20 and 21 are each 90 degrees off and pad 22 about 174, all outside the half width of 45.
  // A failed choice must leave own_pad alone.
  EXPECT_FALSE(Jumps(0x6E, {B(8), B(9)}));  // nothing toward -x among 0, 1, 2
  EXPECT_EQ(Chr().own_pad.get(), 99);
  start_ = 0;
  EXPECT_FALSE(Jumps(0x6E, {B(1), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 99);
}

TEST_F(PadChoiceTest, RoutesTowardThePlayerAndChoicesNearThePlayer) {
  int32_t count = 3;
  // Stands in for the path search: writes count waypoint addresses to the caller's buffer in r5
  // and returns how many there are. The capture by reference lets the test shorten the path later.
  CallRecorder& path = Double(slots::WaypointPathStep, [&count](PPCContext& c, uint8_t* b) {
    for (int32_t i = 0; i < count; ++i) Store32(b, c.r5.u32 + 4 * i, kWaypoints + 16 * i);
    c.r3.u64 = static_cast<uint32_t>(count);
  });
  EXPECT_TRUE(Jumps(0x6E, {B(16), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 21);  // the middle of three
  EXPECT_EQ(path.last().r[3], 3u);
  EXPECT_EQ(nearest_->last().r[0], kBody + 12);
  // A path of two has no waypoint between its ends, so there is no jump and the pad stays.
  count = 2;
  Chr().own_pad = 99;
  EXPECT_FALSE(Jumps(0x6E, {B(16), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 99);
  uint64_t next = Waypoint(3);
  Double(slots::NextWaypointAwayFrom, Answer(next));
  // Waypoint 3 is not a neighbour of waypoint 0, yet its pad is taken: this mode trusts the
  // routine's answer and does no direction test.
  EXPECT_TRUE(Jumps(0x6E, {B(32), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 23);
  next = 0;
  EXPECT_FALSE(Jumps(0x6E, {B(32), B(9)}));
  // 0x6F: routes as 0x6E; other modes around the player by its heading.
  next = Waypoint(2);
  EXPECT_TRUE(Jumps(0x6F, {B(32), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 22);
  // In degrees despite the slot's name, to match the angle double and the mode angles; the command
  // just needs them all in one unit.
  double heading = 90;
  Double(slots::CurrentPlayerHeadingRadians, AnswerFloat(heading));
  PlaceBody(0, 0, 0, 2);
  EXPECT_TRUE(Jumps(0x6F, {B(8), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 21);
  EXPECT_EQ(nearest_->last().r[0], kBody + 12);
  heading = 180;
  EXPECT_FALSE(Jumps(0x6F, {B(8), B(9)}));
  EXPECT_EQ(Chr().own_pad.get(), 21);
}

}  // namespace
}  // namespace tb::test

// Lines of sight to and from the player's body, the last known position
// and the side-step directions, against recorded collision lines.
#include <cmath>
#include <string>
#include <vector>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "core_matrix/matrix.h"
#include "game_frame/game_frame.h"
#include "players/record_accessors.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x30000000, kPos = 0x30001000, kModel = 0x30002000, kBody = 0x30003000;
constexpr uint32_t kPoint = 0x30004000, kOut = 0x30004100;

// Places the character at (1, 0, 1) in room 0x100 and the player's body at (4, 3, 5) in room
// 0x200. The doubles log their calls in one shared list, so the tests can check that collision is
// switched off before the line and restored after it.
class SightTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Character and position record point at each other, because some routines under test start
    // from the character and others from the position.
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU32(kPos + 8, kChr);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000B84, 0.5f);
    WriteF32(0x820019BC, 6.2831855f);
    WriteF32(kChr + 40, 2.0f);
    Place(kPos, 1, 0, 1, 0x100);
    Place(kBody, 4, 3, 5, 0x200);
    WriteU32(kGameTime, 777);
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    Double(slots::GetSharedGameWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = shared_; });
    Double(slots::CharacterSetCollidable, [this](PPCContext& c, uint8_t*) {
      order_.push_back("chr" + std::to_string(c.r4.u32));
    });
    Double(slots::SetPlayerPositionEnabled, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kBody);
      order_.push_back("body" + std::to_string(c.r4.u32));
    });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      order_.push_back("line");
      // The room word is both input and output: the start room must be saved before the double
      // overwrites it with the room where the line ends.
      from_room_ = Load32(b, c.r3.u32);
      // The floats arrive as start x, start z, end x, end z and then the two heights. The mask is
      // read from the stack, not from a register.
      line_ = {float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), float(c.f4.f64), float(c.f5.f64),
               float(c.f6.f64)};
      mask_ = StackArgument(b, c, 10);
      Store32(b, c.r3.u32, end_room_);
      c.r3.u64 = clear_;
    });
  }
  void Place(uint32_t pos, float x, float y, float z, uint32_t room) {
    WriteF32(pos + 12, x);
    WriteF32(pos + 16, y);
    WriteF32(pos + 20, z);
    WriteU32(pos + 24, room);
  }
  uint32_t shared_ = 1, clear_ = 1, end_room_ = 0x200, from_room_ = 0, mask_ = 0;
  std::vector<float> line_;
  std::vector<std::string> order_;
};

// A clear line is not enough: it must also end in the body's room, so ending in 0x300 counts as
// unseen, and so does a blocked line whose end room matches. Both collision switches come back on
// in the failing cases too.
TEST_F(SightTest, SeeingThePlayerNeedsAClearLineIntoTheBodysRoom) {
  const struct {
    uint32_t shared, clear, end_room, seen;
  } cases[] = {{1, 1, 0x200, 1}, {1, 1, 0x300, 0}, {1, 0, 0x200, 0}};
  for (const auto& c : cases) {
    shared_ = c.shared, clear_ = c.clear, end_room_ = c.end_room;
    WriteU32(kChr + 232, 5);
    order_.clear();
    EXPECT_EQ(Call(slots::CharacterCanSeePlayer, {kChr}).u32(), c.seen);
    // The time of sight at +232 is stamped on success alone; the preset 5 must survive a failed
    // look.
    EXPECT_EQ(ReadU32(kChr + 232), c.seen ? 777u : 5u);
    EXPECT_EQ(order_, (std::vector<std::string>{"chr0", "body0", "line", "chr1", "body1"}));
    EXPECT_EQ(from_room_, 0x100u);
    EXPECT_EQ(mask_, 283u);
    EXPECT_EQ(line_, (std::vector<float>{1, 1, 4, 5, 1.5f, 1.5f}));
  }
  // With the shared word at zero the routine answers 0 before it touches any collision switch or
  // tests a line.
  shared_ = 0;
  order_.clear();
  EXPECT_EQ(Call(slots::CharacterCanSeePlayer, {kChr}).u32(), 0u);
  EXPECT_TRUE(order_.empty());
}

// The reverse look starts in the body's room and must end in the character's room. Just the body's
// collision is switched off, the mask is 19 instead of 283, and the line runs level at the body's
// y of 3.
TEST_F(SightTest, ThePlayerSeesTheCharacterFromTheBodysHeight) {
  end_room_ = 0x100;
  EXPECT_EQ(Call(slots::PlayerCanSeeCharacter, {kChr}).u32(), 1u);
  EXPECT_EQ(order_, (std::vector<std::string>{"body0", "line", "body1"}));
  EXPECT_EQ(from_room_, 0x200u);
  EXPECT_EQ(mask_, 19u);
  EXPECT_EQ(line_, (std::vector<float>{4, 5, 1, 1, 3, 3}));
  end_room_ = 0x200;
  EXPECT_EQ(Call(slots::PlayerCanSeeCharacter, {kChr}).u32(), 0u);
}

// The facing is 0.5, and a point passes when its angle minus the facing is strictly below 1 or
// strictly above 5. So 1.5 and 5.5 fall exactly on the limits and fail, 5.6 gives 5.1 and passes,
// and 0.25 gives -0.25, which becomes about 6.03 after adding a full turn.
TEST_F(SightTest, APointIsSeenOnlyInsideTheViewConeLimits) {
  WriteF32(0x82006F64, 1.0f);
  WriteF32(0x82006F60, 5.0f);
  float angle = 0;
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  Double(slots::AngleOfVector2, [&](PPCContext& c, uint8_t*) { c.f1.f64 = angle; });
  // The odd answer 9 shows that the line check's result is passed on unchanged and not turned into
  // 0 or 1.
  CallRecorder& check = Double(slots::CharacterLineCheckToPoint, [](PPCContext& c, uint8_t*) { c.r3.u64 = 9; });
  const struct {
    float angle;
    uint32_t result;
  } cases[] = {{1.0f, 9}, {1.5f, 0}, {5.5f, 0}, {5.6f, 9}, {0.25f, 9}};  // 0.25 - 0.5 wraps above 5
  for (const auto& c : cases) {
    angle = c.angle;
    const uint32_t r = Call(slots::CharacterCanSeePoint, {kChr, kPoint, 0x44}).u32();
    EXPECT_EQ(r, c.result) << c.angle;
  }
  EXPECT_EQ(check.last().r[2], 0x44u);
}

// Both routines write the position at +216 and the room at +228, so the later call wins. Hearing
// stamps its time at +240 and adds flag bit 2, while noting stamps +212; neither may disturb the
// other's time.
TEST_F(SightTest, NotingAndHearingShareTheLastKnownPositionButNotTheTime) {
  WriteU16(kChr + 18, 0x0100);
  Call(slots::CharacterHearPlayer, {kChr});
  EXPECT_EQ(ReadU16(kChr + 18), 0x0102);
  EXPECT_EQ(ReadU32(kChr + 240), 777u);
  EXPECT_EQ(ReadU32(kChr + 212), 0u);
  EXPECT_EQ((std::vector<float>{ReadF32(kChr + 216), ReadF32(kChr + 220), ReadF32(kChr + 224)}),
            (std::vector<float>{4, 3, 5}));
  EXPECT_EQ(ReadU32(kChr + 228), 0x200u);
  Place(kBody, 7, 8, 9, 0x300);
  WriteU32(kGameTime, 800);
  Call(slots::CharacterNotePlayerPosition, {kChr});
  EXPECT_EQ(ReadU32(kChr + 212), 800u);
  EXPECT_EQ(ReadU32(kChr + 240), 777u);
  EXPECT_EQ(ReadF32(kChr + 216), 7.0f);
  EXPECT_EQ(ReadU32(kChr + 228), 0x300u);
}

// From (1, 1) to (1, 4) the unit direction is +z, so side 0 is -x and side 1 is +x. The body's
// height of 9 plays no part.
TEST_F(SightTest, SideDirectionsCrossTheLineToThePlayerAndAZeroDistanceIsRefused) {
  Place(kBody, 1, 9, 4, 0x200);  // straight along +z
  EXPECT_EQ(Call(slots::CharacterSideStepDirection, {kChr, 0, kOut}).u32(), 1u);
  EXPECT_EQ((std::vector<float>{ReadF32(kOut), ReadF32(kOut + 4), ReadF32(kOut + 8)}),
            (std::vector<float>{-1, 0, 0}));
  Call(slots::CharacterSideStepDirection, {kChr, 1, kOut});
  EXPECT_EQ(ReadF32(kOut), 1.0f);
  // The real side-step clearance on top of it: no direction, no line, no step.
  Place(kBody, 1, 9, 1, 0x200);
  CallRecorder& check = Double(slots::CharacterLineCheck, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  EXPECT_EQ(Call(slots::CharacterSideStepClear, {kChr, 0}, {3.0}).u32(), 0u);
  EXPECT_EQ(check.count(), 0u);
  EXPECT_FALSE(std::isnan(ReadF32(kOut)));
  Place(kBody, 1, 9, 4, 0x200);
  EXPECT_EQ(Call(slots::CharacterSideStepClear, {kChr, 0}, {3.0}).u32(), 1u);
  ASSERT_EQ(check.count(), 1u);
}

// The end point is the position plus distance times direction on the ground: (1 + 4 x 0.5, 1 - 4 x
// 1) = (3, -3), with y staying at the position's 0. The height component of 100 would spoil the
// result if it were used.
TEST_F(SightTest, StepsAlongADirectionTestTheCorridorToThePointAtTheDistance) {
  std::vector<float> target;
  CallRecorder& check = Double(slots::CharacterLineCheck, [&](PPCContext& c, uint8_t* b) {
    // Copies the point while the call is running, so the test does not depend on that memory still
    // holding it afterwards.
    target = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r4.u32 + 8)};
    c.r3.u64 = 1;
  });
  WriteF32(kOut, 0.5f);
  WriteF32(kOut + 4, 100.0f);  // not read
  WriteF32(kOut + 8, -1.0f);
  EXPECT_EQ(Call(slots::CharacterLineClearAlong, {kPos, kOut}, {4.0}).u32(), 1u);
  EXPECT_EQ(target, (std::vector<float>{3, 0, -3}));
  EXPECT_EQ(check.last().r[0], kPos);
  EXPECT_EQ(check.last().r[2], kOut);
  // Across the facing: the real facing side vector (facing 0: side 1 is +x).
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  EXPECT_EQ(Call(slots::CharacterFacingSideClear, {kChr, 1}, {2.0}).u32(), 1u);
  EXPECT_EQ(target, (std::vector<float>{3, 0, 1}));
}

}  // namespace

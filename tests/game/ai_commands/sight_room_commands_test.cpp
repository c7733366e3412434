/*
 * Checks the commands that jump on what the character and the player can see, how far apart they
 * are, which rooms they stand in and who is nearby. Most checks place characters, pads and the
 * player's body at simple coordinates, then run one command with an operand just on either side of
 * the measured value. Doubles answer for the geometry routines and read their test variable at
 * call time, so one test can change the answer between checks. Characters are named by id, which
 * is the slot index plus 1, and the placements and fields set by one check stay in force for those
 * after it.
 */
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "command_bench.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "ai_commands/sight_room_commands.h"
#include "player_control/scene_steps.h"

namespace tb::test {
namespace {

class SightRoomCommandsTest : public AiCommandBench {};

TEST_F(SightRoomCommandsTest, MeasuresAgainstScaledOperandsAreStrict) {
  // One pair of opposite commands that share a measure. The operand is two bytes when wide is set,
  // and unit is what one operand step is worth.
  struct Case {
    uint8_t below, above;
    rex::GuestFunctionSlot* measure;
    bool wide;
    float unit;
  };
  const Case cases[] = {
      {0x47, 0x48, &slots::CharacterBearingToPlayer, false, 0.5f},
      {0x49, 0x4A, &slots::AiBearingFromPlayer, false, 0.5f},
      {0x4B, 0x4C, &slots::AiDistanceToPlayer, true, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.below));
    double value = 10;
    CallRecorder& measure = Double(*c.measure, AnswerFloat(value));
    const auto operand = [&](uint32_t v) { return c.wide ? W(v) : B(v); };
    // The operand that scales to exactly 10: 20 for a unit of 0.5 and 5 for a unit of 2. One step
    // either way, such as 21 for 10.5, must tip the comparison.
    const uint32_t equal = static_cast<uint32_t>(10 / c.unit);
    EXPECT_FALSE(Jumps(c.below, {operand(equal), B(9)}));
    EXPECT_FALSE(Jumps(c.above, {operand(equal), B(9)}));
    EXPECT_TRUE(Jumps(c.below, {operand(equal + 1), B(9)}));
    EXPECT_TRUE(Jumps(c.above, {operand(equal - 1), B(9)}));
    EXPECT_FALSE(Jumps(c.below, {operand(0), B(9)}));
    EXPECT_EQ(measure.last().r[0], Slot(0));
    // NaN must make both commands of a pair fail, even with operands that any ordinary value of
    // moderate size would satisfy.
    value = std::nan("");
    EXPECT_FALSE(Jumps(c.below, {operand(200), B(9)}));
    EXPECT_FALSE(Jumps(c.above, {operand(0), B(9)}));
  }
}

TEST_F(SightRoomCommandsTest, DistancesToPadsAndCharacters) {
  Place(0, 0, 0, 0, 1);
  Place(2, 100, 0, 0, 1);
  Pad(5, 0, 0, 30, 1);   // 30 from character 0
  Pad(6, 100, 0, 8, 1);  // 8 from character 2
  Chr().own_pad = 5;
  Chr(2).own_pad = 6;
  // 0x4D/0x4E: pad 9000 is the measured character's own pad.
  EXPECT_TRUE(Jumps(0x4D, {B(3), W(5), W(9000), B(9)}));   // 8 < 10
  EXPECT_FALSE(Jumps(0x4D, {B(3), W(4), W(9000), B(9)}));  // 8 = 8
  EXPECT_TRUE(Jumps(0x4E, {B(1), W(14), W(5), B(9)}));     // 30 > 28
  // With a character that does not exist there is no distance to a pad, so neither the near nor
  // the far test jumps.
  EXPECT_FALSE(Jumps(0x4D, {B(77), W(9999), W(5), B(9)}));
  EXPECT_FALSE(Jumps(0x4E, {B(77), W(0), W(5), B(9)}));
  // 0x4F/0x50: an absent character is at the far distance.
  EXPECT_TRUE(Jumps(0x4F, {W(51), B(3), B(9)}));  // 100 < 102
  EXPECT_FALSE(Jumps(0x4F, {W(50), B(3), B(9)}));
  EXPECT_FALSE(Jumps(0x4F, {W(0xFFFF), B(77), B(9)}));
  // Here, unlike with 0x4D and 0x4E, absence counts as very far: even 0xFFFF x 2 = 131070 is
  // exceeded, so the far test jumps.
  EXPECT_TRUE(Jumps(0x50, {W(0xFFFF), B(77), B(9)}));
  // A slot without a model counts as absent too, although its position is still there.
  Chr(2).model = 0;
  EXPECT_TRUE(Jumps(0x50, {W(0xFFFF), B(3), B(9)}));
  // 0x52/0x53: the player's body to a pad; 9000 is the running character's.
  PlaceBody(0, 0, 10, 1);
  EXPECT_TRUE(Jumps(0x52, {W(11), W(9000), B(9)}));   // 20 < 22
  EXPECT_FALSE(Jumps(0x52, {W(10), W(9000), B(9)}));  // 20 = 20
  EXPECT_TRUE(Jumps(0x53, {W(9), W(5), B(9)}));
  // Pad numbers from 10000 name the bound table.
  Pad(10000, 0, 0, 10, 1);
  Pad(9999, 0, 0, 500, 1);
  EXPECT_TRUE(Jumps(0x52, {W(1), W(10000), B(9)}));
  EXPECT_TRUE(Jumps(0x53, {W(200), W(9999), B(9)}));
  // No own pad: 9000 names no pad and nothing is in reach.
  Chr().own_pad = -1;
  LogCapture log;
  EXPECT_FALSE(Jumps(0x52, {W(0xFFFF), W(9000), B(9)}));
  EXPECT_FALSE(Jumps(0x53, {W(0), W(9000), B(9)}));
  EXPECT_TRUE(log.Contains("character 1 uses its own pad"));
  // 0xFD names the running character itself, whose own pad is still unset.
  EXPECT_FALSE(Jumps(0x4E, {B(0xFD), W(0), W(9000), B(9)}));
  // The bound table's last pad is one; the number after it names none.
  EXPECT_TRUE(Jumps(0x52, {W(0xFFFF), W(10000 + kBoundPadCount - 1), B(9)}));
  EXPECT_FALSE(Jumps(0x52, {W(0xFFFF), W(10000 + kBoundPadCount), B(9)}));
  // The word at +24 of the setup sections is the pad table. Without it, a number that worked
  // before names no pad, and both the near and the far test fail.
  WriteU32(kSetupSections + 24, 0);  // the stage has no pads
  EXPECT_FALSE(Jumps(0x52, {W(0xFFFF), W(5), B(9)}));
  EXPECT_FALSE(Jumps(0x53, {W(0), W(5), B(9)}));
}

TEST_F(SightRoomCommandsTest, RoomsOfPadsCharactersAndThePlayer) {
  // Slot 1 is character id 2, the id the 0x54 checks pass.
  Place(1, 0, 0, 0, 4);
  PlaceBody(0, 0, 0, 4);
  Pad(7, 0, 0, 0, 4);
  Pad(8, 0, 0, 0, 5);
  Pad(9, 0, 0, 0, 0);
  EXPECT_TRUE(Jumps(0x54, {B(2), W(7), B(9)}));
  EXPECT_FALSE(Jumps(0x54, {B(2), W(8), B(9)}));
  EXPECT_FALSE(Jumps(0x54, {B(2), W(9), B(9)}));  // a pad without a room
  EXPECT_FALSE(Jumps(0x54, {B(77), W(7), B(9)}));
  // Without a position record the character has no room, so even the pad in its former room no
  // longer matches.
  Chr(1).position = 0;
  EXPECT_FALSE(Jumps(0x54, {B(2), W(7), B(9)}));
  EXPECT_TRUE(Jumps(0x55, {W(7), B(9)}));
  EXPECT_FALSE(Jumps(0x55, {W(8), B(9)}));
  EXPECT_FALSE(Jumps(0x55, {W(9), B(9)}));
  Chr().own_pad = 7;
  EXPECT_TRUE(Jumps(0x55, {W(9000), B(9)}));
  Chr().own_pad = -1;
  EXPECT_FALSE(Jumps(0x55, {W(9000), B(9)}));
  // 0x44 and 0x43: the room table's byte; a negative byte holds too.
  WriteU8(kRoomStateTable + kRoomStateSize * 4, 0x80);
  EXPECT_TRUE(Jumps(0x44, {W(7), B(9)}));
  EXPECT_FALSE(Jumps(0x44, {W(8), B(9)}));
  EXPECT_FALSE(Jumps(0x44, {W(9), B(9)}));
  // own_pad is -1 here, so 9000 names no pad and there is no room to look up.
  EXPECT_FALSE(Jumps(0x44, {W(9000), B(9)}));
  EXPECT_FALSE(Jumps(0x43, {B(9)}));  // character 0 stands in room 1
  Place(0, 0, 0, 0, 4);
  EXPECT_TRUE(Jumps(0x43, {B(9)}));
}

TEST_F(SightRoomCommandsTest, FlagsLinesAndAim) {
  // 0x41 jumps while bit 0x8 is clear, but 0x46 jumps when bit 0x4 is set; the two tests have
  // opposite senses.
  EXPECT_TRUE(Jumps(0x41, {B(9)}));
  Chr().flags20 = 0x8;
  EXPECT_FALSE(Jumps(0x41, {B(9)}));
  EXPECT_FALSE(Jumps(0x46, {B(9)}));
  Chr().flags20 = 0x4;
  EXPECT_TRUE(Jumps(0x46, {B(9)}));
  EXPECT_FALSE(Jumps(0x42, {B(9)}));
  WriteU8(Position(0) + 1, 0x02);
  EXPECT_TRUE(Jumps(0x42, {B(9)}));
  uint64_t clear = 1;
  CallRecorder& line = Double(slots::CharacterLineCheckToPoint, Answer(clear));
  EXPECT_TRUE(Jumps(0x40, {B(2), B(9)}));
  EXPECT_EQ(line.last().r[0], Slot(0));
  EXPECT_EQ(line.last().r[1], Position(1) + 12);
  // The target's word at +24 is passed by value, next to the address of its coordinates.
  EXPECT_EQ(line.last().r[2], ReadU32(Position(1) + 24));
  EXPECT_FALSE(Jumps(0x40, {B(77), B(9)}));
  clear = 0;
  EXPECT_FALSE(Jumps(0x40, {B(2), B(9)}));
  // Two calls, for the two checks with character 2. The absent character 77 must be turned away
  // before the line check.
  EXPECT_EQ(line.count(), 2u);
  uint64_t aims = 1;
  Double(slots::AiPlayerAimsAtCharacter, Answer(aims));
  EXPECT_TRUE(Jumps(0x45, {B(9)}));
  aims = 0;
  EXPECT_FALSE(Jumps(0x45, {B(9)}));
}

// Leaves the aiming routine itself real and replaces what it calls. The steps checked are
// visibility first, then the ray and the sphere's centre, then the hit test whose answer decides
// the jump.
TEST_F(SightRoomCommandsTest, PlayerAimsAtTheCharacterAlongTheViewRay) {
  uint64_t sees = 0, passes = 1;
  Double(slots::PlayerCanSeeCharacter, Answer(sees));
  Double(slots::ModelEffectiveScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2; });
  // Multiplied by the model scale of 2, this gives the sphere radius of 3 checked below.
  WriteF32(0x82003720, 1.5f);
  Double(slots::AimRayFromScreenPoint, [](PPCContext& c, uint8_t* b) { StoreF32(b, c.r4.u32 + 8, 1); });
  Double(slots::ModelGetRootPosition, [](PPCContext& c, uint8_t* b) { StoreF32(b, c.r4.u32, 4); });
  Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x325E0000; });
  CallRecorder& transform = Double(slots::MatrixTransformPoint);
  CallRecorder& spin = Double(slots::RayHitsSphere, Answer(passes));
  EXPECT_FALSE(Jumps(0x45, {B(9)}));
  // If the player cannot see the character, the ray must not be tested at all.
  EXPECT_EQ(spin.count(), 0u);
  sees = 1;
  EXPECT_TRUE(Jumps(0x45, {B(9)}));
  EXPECT_EQ(transform.last().r[0], 0x325E0000u);
  // The point that was transformed must be the very one handed to the sphere test as its third
  // argument.
  EXPECT_EQ(transform.last().r[1], spin.last().r[2]);
  // Read from the routine's own buffer after it has returned, so this relies on nothing having
  // overwritten the ray since.
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(spin.last().r[1]) + 8), 1.0f);
  EXPECT_EQ(spin.last().f[0], 3.0);
  passes = 0;
  EXPECT_FALSE(Jumps(0x45, {B(9)}));
}

TEST_F(SightRoomCommandsTest, NearbyCharacters) {
  uint64_t rooms_see = 0;
  Double(slots::RoomsShareLink, Answer(rooms_see));
  // Everyone starts 50 away, out of reach for the sizes used, and then the running character moves
  // to the origin. The first check also shows that it does not find itself at distance 0.
  for (uint32_t i = 0; i < kSlotCount; ++i) Place(i, 50, 0, 0, 1);
  Place(0, 0, 0, 0, 1);
  EXPECT_FALSE(Jumps(0x51, {W(0), B(9)}));
  Place(2, 0, 0, 0, 1);  // the same spot: a size of 0 is enough
  EXPECT_TRUE(Jumps(0x51, {W(0), B(9)}));
  EXPECT_EQ(Chr().target_id.get(), 3);
  // Character 3 still shares the spot and the room, so the next check can fail only if this action
  // rules it out.
  Chr(2).action = 4;
  // The reach is inclusive, 5 x 2 = 10. Someone in another room is accepted only when the rooms
  // are linked, which the double denies until rooms_see is set.
  Place(1, 10, 0, 0, 2);  // in reach (size 5 x 2) but in another room
  Chr().target_id = -1;
  EXPECT_FALSE(Jumps(0x51, {W(5), B(9)}));
  EXPECT_EQ(Chr().target_id.get(), -1);
  rooms_see = 1;
  EXPECT_TRUE(Jumps(0x51, {W(5), B(9)}));
  EXPECT_EQ(Chr().target_id.get(), 2);
  EXPECT_FALSE(Jumps(0x51, {W(4), B(9)}));  // 10 is past 8
}

// The measures with the real angle routine: on the axes it needs only the
// image's quarter-turn constants.
TEST_F(SightRoomCommandsTest, BearingsAndDistanceWithTheAngleRoutine) {
  const float pi = 3.14159265f;
  WriteF32(kConstA80, 0);
  WriteF32(0x82002ECC, pi / 2);
  WriteF32(0x820036D0, pi);
  WriteF32(0x820036D4, 3 * pi / 2);
  WriteF32(kFullTurnRadians, 2 * pi);
  // The step of the bearing operands. The bearing 2 pi - 1 is about 5.283, which lies between 105
  // x 0.05 = 5.25 and 106 x 0.05 = 5.3.
  WriteF32(kConst4558, 0.05f);
  double facing = 1.0;
  Double(slots::ModelRootStateValue, AnswerFloat(facing));
  Place(0, 5, 0, 5, 1);
  PlaceBody(5, 0, 15, 1);  // straight along +z: angle 0
  // The angle 0 less the facing of 1.0 is negative, so a full turn is added to bring it back into
  // range.
  EXPECT_FLOAT_EQ(Call(slots::CharacterBearingToPlayer, {Slot(0)}).f32(), 2 * pi - 1.0f);
  EXPECT_TRUE(Jumps(0x47, {B(106), B(9)}));
  EXPECT_FALSE(Jumps(0x47, {B(105), B(9)}));
  facing = 0.25;
  PlaceBody(15, 0, 5, 1);  // along +x: a quarter turn
  EXPECT_FLOAT_EQ(Call(slots::CharacterBearingToPlayer, {Slot(0)}).f32(), pi / 2 - 0.25f);
  // From the player: the character lies along -x of the body, its heading 0.5.
  double heading = 0.5;
  Double(slots::CurrentPlayerHeadingRadians, AnswerFloat(heading));
  // Angles run from +z through +x, so -x is three quarter turns; the player's heading is then
  // taken off.
  EXPECT_FLOAT_EQ(Call(slots::AiBearingFromPlayer, {Slot(0)}).f32(), 3 * pi / 2 - 0.5f);
  EXPECT_FLOAT_EQ(Call(slots::AiDistanceToPlayer, {Slot(0)}).f32(), 10.0f);
  EXPECT_TRUE(Jumps(0x4C, {W(4), B(9)}));  // 10 > 8
}

}  // namespace
}  // namespace tb::test

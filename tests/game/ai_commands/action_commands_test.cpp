/*
 * Tests script commands that start character actions, movement and hits. A test builds a small
 * command list, runs it for a character, and checks the calls recorded by doubles or the
 * character's own words. Commands that can fail carry a label as their last operand and jump to it
 * when the action started. Doubles often answer from a local variable, so changing that variable
 * between runs changes the outcome without installing a new double. State carries over within a
 * test, so the order of its blocks matters.
 */
#include <array>
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "command_bench.h"
#include "core_random/core_random.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "core_vector/vector_parts.h"
#include "ai_commands/hit_reactions.h"

namespace tb::test {
namespace {

class ActionCommandsTest : public AiCommandBench {
 protected:
  // Filled by the hit double during the call, because the register carries just the address of the
  // vector and that memory need not keep its contents afterwards.
  std::array<float, 3> direction_{};
};

// A condition command from a case's operands, then the usual marks.
AiList ConditionList(uint8_t byte, const std::vector<AiOperand>& operands) {
  AiList list;
  list.Raw({byte});
  for (const AiOperand& o : operands) {
    // Operands go in high byte first: W(0x1234) becomes 0x12, 0x34.
    for (int k = o.width - 1; k >= 0; --k) list.Raw({static_cast<uint8_t>(o.value >> (8 * k))});
  }
  // Falling through leaves counter_b at 1, while a jump to label 9 leaves it at 2. The yield after
  // the first mark keeps a run that did not jump from reaching the second.
  list.Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
  return list;
}

// One starter command with its operands, the routine it should reach and the arguments that
// routine should get. The last operand is the label, which is not passed on.
struct StarterCase {
  uint8_t byte;
  std::vector<AiOperand> operands;
  rex::GuestFunctionSlot* starter;
  // A 0 here means the argument is not compared, so a case cannot use it to demand a zero.
  uint32_t r4, r5;  // expected further arguments (0 when none)
};

TEST_F(ActionCommandsTest, StartersJumpWhenTheyStarted) {
  const StarterCase cases[] = {
      {0x0E, {B(9)}, &slots::TryStartAction11, 0, 0},
      {0x0F, {B(9)}, &slots::TryStartAction12, 0, 0},
      {0x10, {B(9)}, &slots::TryStartAction13, 0, 0},
      {0x11, {B(9)}, &slots::AiCommand11Step, 0, 0},
      {0x12, {B(9)}, &slots::AiTryAttackInPlace, 0, 0},
      {0x13, {B(9)}, &slots::AiTryAttackToSide, 0, 0},
      {0x14, {W(0x1234), W(0xBEEF), B(9)}, &slots::AiTryAttackA, 0x1234, 0xBEEF},
      {0x15, {W(0x0001), W(0xFFFF), B(9)}, &slots::AiTryAttackB, 1, 0xFFFF},
      {0x16, {W(0x0040), W(0x0002), B(9)}, &slots::AiRetargetAttack, 0x40, 2},
      {0x17, {W(7), W(8), B(9)}, &slots::CharacterSetStandTarget, 7, 8},
      {0x1A, {B(9)}, &slots::TryStartAction20, 0, 0},
      {0x1B, {W(300), B(5), B(9)}, &slots::CharacterDropNewObject, 300, 5},
      {0x24, {W(9000), B(9)}, &slots::AiStartObjectUse, 9000, 0},
  };
  for (const StarterCase& c : cases) {
    SCOPED_TRACE(int(c.byte));
    // The double reads this variable when it is called, so one double serves both outcomes.
    uint64_t result = 1;
    CallRecorder& starter = Double(*c.starter, Answer(result));
    for (int outcome : {1, 0}) {
      result = static_cast<uint64_t>(outcome);
      Steps(ConditionList(c.byte, c.operands));
      EXPECT_EQ(Chr().counter_b, outcome == 1 ? 2 : 1);
      EXPECT_EQ(starter.last().r[0], Slot(0));
      if (c.r4 != 0) {
        EXPECT_EQ(starter.last().r[1], c.r4);
      }
      if (c.r5 != 0) {
        EXPECT_EQ(starter.last().r[2], c.r5);
      }
    }
    // No running character in an object's list: the starter is not asked.
    const size_t asked = starter.count();
    // The same list is now run by an object, under an id of its own for each case, such as 3014
    // for 0x0E.
    GiveObject(kAiObjectKindB, ConditionList(c.byte, c.operands), 3000 + c.byte);
    RunObject();
    EXPECT_EQ(starter.count(), asked);
  }
}

TEST_F(ActionCommandsTest, PadMovesPathsAndPlainStarters) {
  CallRecorder& go = DoubleReturning(slots::AiStartGoToPad, 1);
  Chr().own_pad = -5;
  // Four commands share one routine and differ in mode: 0x1C and 0x1D use 1, 0x1E uses 0 and 0x1F
  // uses 2. 0x1D has no operand and takes the character's own pad.
  Steps(AiList().Cmd(0x1C, {W(10002)}).Cmd(0x1D).Cmd(0x1E, {W(3)}).Cmd(0x1F, {W(4)}).Yield().End());
  ASSERT_EQ(go.count(), 4u);
  // The pad is the signed word the routine reads: the character's own pad -5 too.
  const int32_t pads[4] = {10002, -5, 3, 4};
  const uint32_t modes[4] = {1, 1, 0, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(go.calls[i].r[0], Slot(0));
    EXPECT_EQ(static_cast<int32_t>(go.calls[i].r[1]), pads[i]);
    EXPECT_EQ(go.calls[i].r[2], modes[i]);
  }
  // 0x20: the stage path by id, 0 for one the stage does not have.
  const uint32_t paths = 0x32540000;
  // The stage gets a path entry with id 6 in its byte at + 4. Looking up 6 passes the entry's
  // address, while 7 still calls the starter, with 0.
  WriteU32(kStagePathsWord, paths);
  WriteU32(paths, 0x32541000);
  WriteU8(paths + 4, 6);
  CallRecorder& patrol = DoubleReturning(slots::AiStartPatrol, 1);
  Steps(AiList().Cmd(0x20, {B(6)}).Cmd(0x20, {B(7)}).Yield().End());
  ASSERT_EQ(patrol.count(), 2u);
  EXPECT_EQ(patrol.calls[0].r[1], paths);
  EXPECT_EQ(patrol.calls[1].r[1], 0u);
  // 0x21 through the free-for-action test; 0x22 on anyone not yet fading.
  CallRecorder& start16 = Double(slots::CharacterStartDisarmedPose);
  CallRecorder& reset = Double(slots::CharacterResetAction);
  // Action 7 does not count as free, so 0x21 starts nothing, yet 0x22 still resets the character
  // and puts it into action 5 with 0xFFFFFFFF at + 44.
  Chr().action = 7;
  Steps(AiList().Cmd(0x21).Cmd(0x22).Yield().End());
  EXPECT_EQ(start16.count(), 0u);
  EXPECT_EQ(reset.count(), 1u);
  EXPECT_EQ(Chr().action, 5);
  EXPECT_EQ(ReadU32(Slot(0) + 44), 0xFFFFFFFFu);
  // 12 differs from the starting value, so a restarted fade would show.
  WriteU32(Slot(0) + 44, 12);
  Steps(AiList().Cmd(0x22).Yield().End());
  EXPECT_EQ(reset.count(), 1u);  // already fading: the timer keeps running
  EXPECT_EQ(ReadU32(Slot(0) + 44), 12u);
  Chr().action = 1;
  Steps(AiList().Cmd(0x21).Yield().End());
  EXPECT_EQ(start16.count(), 1u);
}

TEST_F(ActionCommandsTest, HitsAndShotsBetweenCharacters) {
  WriteF32(kConstA80, 0.0f);
  CallRecorder& hit = Double(slots::CharacterTakeHit, [this](PPCContext& c, uint8_t*) {
    direction_ = {ReadF32(c.r5.u32), ReadF32(c.r5.u32 + 4), ReadF32(c.r5.u32 + 8)};
  });
  // Operand 3 names the character in slot 2 and 0xFE is read as the signed value -2. No character
  // answers to 77, so the second command hits nobody and the count stays at 1.
  Steps(AiList().Cmd(0x18, {B(3), B(0xFE), B(44)}).Cmd(0x18, {B(77), B(1), B(1)}).Yield().End());
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.last().r[0], Slot(2));
  EXPECT_EQ(static_cast<int32_t>(hit.last().r[1]), -2);
  EXPECT_EQ(hit.last().r[3], 44u);
  EXPECT_EQ(direction_, (std::array<float, 3>{0, 0, 0}));
  Chr(2).position = 0;  // not placed
  Steps(AiList().Cmd(0x18, {B(3), B(1), B(1)}).Yield().End());
  EXPECT_EQ(hit.count(), 1u);
  // Put back, so that the blocks below do not work with an unplaced character.
  Chr(2).position = Position(2);

  // 0x19: the shooter's usable item (hand 1 here) gives the item code.
  const uint32_t weapon = 0x32550000, weapon_object = 0x32551000;
  // The item code is a signed byte at + 128 of the weapon's object: 0xF0 arrives as -16.
  WriteU32(weapon + 8, weapon_object);
  WriteU8(weapon_object + 128, 0xF0);
  uint64_t hand1 = weapon;
  Double(slots::CharacterHeldItemUse, [&hand1](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 1 ? hand1 : 0; });
  // This double really normalizes the three guest floats in place, because the direction checked
  // below depends on the result.
  Double(slots::NormalizeVectorParts, [](PPCContext& c, uint8_t* b) {
    const float x = LoadF32(b, c.r3.u32), y = LoadF32(b, c.r4.u32), z = LoadF32(b, c.r5.u32);
    const float n = std::sqrt(x * x + y * y + z * z);
    StoreF32(b, c.r3.u32, x / n);
    StoreF32(b, c.r4.u32, y / n);
    StoreF32(b, c.r5.u32, z / n);
  });
  // The shooter stands at (1, 2, 3) and the target at (1, 2, 7). The difference (0, 0, 4) has
  // length 4, so the direction is (0, 0, 1).
  Place(0, 1, 2, 3, 1);
  Place(1, 1, 2, 7, 1);
  Steps(AiList().Cmd(0x19, {B(1), B(2), B(3)}).Yield().End());
  ASSERT_EQ(hit.count(), 2u);
  EXPECT_EQ(hit.last().r[0], Slot(1));
  EXPECT_EQ(static_cast<int32_t>(hit.last().r[1]), 3);
  EXPECT_EQ(static_cast<int32_t>(hit.last().r[3]), -16);
  EXPECT_EQ(direction_, (std::array<float, 3>{0, 0, 1}));
  hand1 = 0;  // nothing usable in either hand
  // The first command fails for want of an item, the second because its shooter 77 does not exist.
  Steps(AiList().Cmd(0x19, {B(1), B(2), B(3)}).Cmd(0x19, {B(77), B(2), B(3)}).Yield().End());
  EXPECT_EQ(hit.count(), 2u);
}

// From another action the stand goes through the standing starter itself.
TEST_F(ActionCommandsTest, StandFromAnotherActionRunsTheStandingStarter) {
  Double(slots::CharacterResetAction);
  // A fixed draw keeps the run the same each time.
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  CallRecorder& anim = Double(slots::CharacterAnimForAction);
  Chr().action = 3;
  EXPECT_TRUE(Jumps(0x17, {W(5), W(6), B(9)}));
  EXPECT_EQ(Chr().action, 1);
  EXPECT_EQ(anim.count(), 1u);
  EXPECT_EQ(ReadU32(Slot(0) + 48), 5u);
  EXPECT_EQ(ReadU32(Slot(0) + 60), 2u);  // the standing handler's turn state
}

TEST_F(ActionCommandsTest, StandDropAndAttackStarters) {
  // Standing already: only the words change.
  CallRecorder& stop = Double(slots::CharacterReturnToStand);
  // A stale 9 at + 56 shows that the command clears this word even when the character already
  // stands.
  WriteU32(Slot(0) + 56, 9);
  EXPECT_TRUE(Jumps(0x17, {W(5), W(6), B(9)}));
  EXPECT_EQ(stop.count(), 0u);
  EXPECT_EQ(ReadU32(Slot(0) + 48), 5u);
  EXPECT_EQ(ReadU32(Slot(0) + 52), 6u);
  EXPECT_EQ(ReadU32(Slot(0) + 56), 0u);
  Chr().action = 3;
  EXPECT_TRUE(Jumps(0x17, {W(1), W(1), B(9)}));
  EXPECT_EQ(stop.count(), 1u);
  // Action 4 refuses the command, whereas action 3 was first brought back to a stand.
  Chr().action = 4;
  EXPECT_FALSE(Jumps(0x17, {W(1), W(1), B(9)}));
  Chr().action = 1;

  // 0x1B: made, attached, timed and let go.
  const uint32_t object = 0x32560000, object_position = 0x32561000;
  // Three outcomes follow: nothing made, an object whose position word at + 16 is still 0, and a
  // complete object. Just the last one jumps.
  uint64_t made = 0;
  Double(slots::SpawnObjectFromModel, Answer(made));
  CallRecorder& attach = Double(slots::AttachChildPosition);
  CallRecorder& release = Double(slots::ReleaseAttachedObject);
  EXPECT_FALSE(Jumps(0x1B, {W(12), B(1), B(9)}));
  made = object;  // an object without a position is no object
  EXPECT_FALSE(Jumps(0x1B, {W(12), B(1), B(9)}));
  WriteU32(object + 16, object_position);
  EXPECT_TRUE(Jumps(0x1B, {W(12), B(1), B(9)}));
  EXPECT_EQ(attach.last().r[0], object_position);
  EXPECT_EQ(attach.last().r[1], Position(0));
  EXPECT_EQ(release.last().r[1], 1u);
  // The object gets 180 in its halfword at + 130, and bit 0 of the character's flags18 is set.
  EXPECT_EQ(ReadU16(object + 130), 180u);
  EXPECT_EQ(Chr().flags18.get() & 1, 1);

  // Firing starters ask hand 0, then hand 1.
  uint64_t usable_hand = 1;
  Double(slots::CharacterHeldItemUse,
         [&usable_hand](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == usable_hand ? 0x32557000 : 0; });
  CallRecorder& fire_a = Double(slots::CharacterStartAttackA);
  EXPECT_TRUE(Jumps(0x14, {W(3), W(4), B(9)}));
  EXPECT_EQ(fire_a.last().r[1], 3u);
  EXPECT_EQ(fire_a.last().r[2], 4u);
  // Hands 0 and 1 are the ones asked, so 5 matches neither and the attack cannot start.
  usable_hand = 5;
  EXPECT_FALSE(Jumps(0x14, {W(3), W(4), B(9)}));
  // Hand 0 is usable again, so the refusal below comes from the action and not from a missing
  // item.
  usable_hand = 0;
  Chr().action = 6;  // flinching without the flag
  EXPECT_FALSE(Jumps(0x15, {W(3), W(4), B(9)}));
  Chr().flags20 = kMayLeaveFlinch;
  Double(slots::CharacterStartAttackB);
  EXPECT_TRUE(Jumps(0x15, {W(3), W(4), B(9)}));
  Chr().action = 1;

  // 0x12: more than 180 ticks after the stamp and not too close.
  WriteF32(kConst3F0C, 4.0f);
  CallRecorder& in_place = Double(slots::CharacterStartAttackInPlace);
  // 1180 - 1000 is exactly 180 and still too early; at 1181 the difference is 181 and the attack
  // starts.
  WriteU32(kGameTime, 1180);
  Chr().stamp200 = 1000;
  PlaceBody(3, 0, 0, 1);
  EXPECT_FALSE(Jumps(0x12, {B(9)}));
  WriteU32(kGameTime, 1181);
  EXPECT_TRUE(Jumps(0x12, {B(9)}));
  EXPECT_EQ(in_place.last().r[1], 1u);
  // The time condition still holds here, so the refusal is due to the distance.
  PlaceBody(1, 0, 0, 1);
  EXPECT_FALSE(Jumps(0x12, {B(9)}));

  // 0x13: the drawn side first, the other when only that one is clear.
  WriteF32(kConst4564, 0.0f);
  Double(slots::RandomInt, Answer(made = 0));  // second draw even: side 1
  // Side 1 is drawn and found blocked, then side 0 is tested and used. That makes two side tests,
  // with 0 passed to the starter.
  uint64_t clear_side = 0;
  CallRecorder& side_test = Double(slots::CharacterSideStepClear,
                                   [&clear_side](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == clear_side; });
  CallRecorder& to_side = Double(slots::CharacterStartAttackToSide);
  EXPECT_TRUE(Jumps(0x13, {B(9)}));
  ASSERT_EQ(side_test.count(), 2u);
  EXPECT_EQ(side_test.calls[0].r[1], 1u);
  EXPECT_EQ(to_side.last().r[1], 0u);
  // 7 matches neither side, so both are blocked and no jump follows.
  clear_side = 7;
  EXPECT_FALSE(Jumps(0x13, {B(9)}));

  // 0x16 only retargets a firing character that allows it.
  CallRecorder& end_step = Double(slots::CharacterAnimEndStep);
  // The word at + 76 already has bit 0x20, so the first refusal comes from the action alone and
  // must leave the word unchanged.
  WriteU32(Slot(0) + 76, 0x20);
  EXPECT_FALSE(Jumps(0x16, {W(1), W(2), B(9)}));
  EXPECT_EQ(ReadU32(Slot(0) + 76), 0x20u);
  Chr().action = kActionFiring;
  // Once firing, the same command replaces both words. 0xFF01 is stored without sign extension,
  // unlike the pad operands above.
  EXPECT_TRUE(Jumps(0x16, {W(0xFF01), W(2), B(9)}));
  EXPECT_EQ(ReadU32(Slot(0) + 76), 0xFF01u);
  EXPECT_EQ(ReadU32(Slot(0) + 80), 2u);
  EXPECT_EQ(end_step.count(), 1u);
  EXPECT_FALSE(Jumps(0x16, {W(1), W(2), B(9)}));  // 0xFF01 has neither bit
}

}  // namespace
}  // namespace tb::test

/*
 * Checks the commands that start animations and poses, for characters and for the two object
 * kinds. Lists run through the real guards down to doubled start routines, so a recorded call
 * means the guard let the character through. The guard reads the character's action and flags20:
 * actions 4, 5 and 7 are refused, 6 passes only with its flag set, and 1 passes. Objects go
 * another way, to the animation routines of their model.
 */
#include "ai_bench.h"
#include "character_models/character_models.h"

namespace tb::test {
namespace {

class ListControlCommandsTest : public AiBench {};

TEST_F(ListControlCommandsTest, AnimationCommandReachesTheStarterThroughTheGuard) {
  CallRecorder& start = Double(slots::CharacterStartPlayAnimation);
  AiList l;
  l.Animation(0x1234, 0xFFFF, 0xFFFF, 0x91, 20).Animation(7, 3, 40, 0, 0).Yield().End();
  Give(0, l);
  Run();
  ASSERT_EQ(start.count(), 2u);
  const RecordedCall& a = start.calls[0];
  EXPECT_EQ(uint32_t(a.r[0]), Slot(0));
  EXPECT_EQ(uint32_t(a.r[1]), 0x1234u);
  EXPECT_EQ(uint32_t(a.r[2]), 0u);           // 0xFFFF starts at 0
  EXPECT_EQ(int32_t(a.r[3]), -1);            // 0xFFFF: no end frame
  EXPECT_EQ(uint32_t(a.r[4]), 0x91u);
  EXPECT_EQ(uint32_t(a.r[5]), 20u);
  EXPECT_EQ(uint32_t(start.calls[1].r[2]), 3u);
  EXPECT_EQ(uint32_t(start.calls[1].r[3]), 40u);
  // Two animation commands of 9 bytes (the opcode, three 16-bit words and two bytes) and the
  // one-byte yield make 19.
  EXPECT_EQ(Chr().ai_offset.get(), 19u);
}

TEST_F(ListControlCommandsTest, StartersRefuseCharactersThatAreNotFree) {
  CallRecorder& start = Double(slots::CharacterStartPlayAnimation);
  CallRecorder& react = Double(slots::CharacterStartReaction);
  const struct {
    int8_t action;
    uint32_t flags20;
    bool free;
  } cases[] = {{1, 0, true},  {3, 0, true},  {4, 0, false}, {5, 0, false},
               {7, 0, false}, {6, 0, false}, {6, kMayLeaveFlinch, true}};
  for (const auto& c : cases) {
    Chr().action = c.action;
    Chr().flags20 = c.flags20;
    const size_t before = start.count();
    EXPECT_EQ(Call(slots::TryStartAnimationAction, {Slot(0), 1, 0, 0, 0, 0}).u32(), c.free ? 1u : 0u);
    EXPECT_EQ(Call(slots::TryStartAction18WithAnim, {Slot(0)}).u32(), c.free ? 1u : 0u);
    // Two starters ran, yet the play routine gains one call at most, because the second starter
    // ends in the reaction routine. The totals of the two routines are compared after the loop.
    EXPECT_EQ(start.count() - before, c.free ? 1u : 0u) << int(c.action);
  }
  EXPECT_EQ(react.count(), start.count());
}

TEST_F(ListControlCommandsTest, KindFortyObjectsPlayTheAnimationOnTheirModelKindThirtyNineDoNothing) {
  const uint32_t model = 0x33001000;
  WriteU32(kObjectAnimTable + 4 * 5, 0x33002000);
  WriteU32(kObject + kObjectModel, model);
  // Overwritten by each call, so the values compared below belong to the second command, whose
  // start frame is 2.
  std::vector<double> frames;
  CallRecorder& anim = Double(slots::AnimStart, [&](PPCContext& c, uint8_t*) {
    frames = {c.f1.f64, c.f2.f64, c.f3.f64};
  });
  CallRecorder& end = Double(slots::AnimSetEndFrame);
  AiList l;
  l.Animation(5, 0xFFFF, 30, 0, 12).Animation(5, 2, 0xFFFF, 0, 0).Yield().End();
  GiveObject(kAiObjectKindB, l);
  RunObject();
  ASSERT_EQ(anim.count(), 2u);
  EXPECT_EQ(uint32_t(anim.calls[0].r[0]), model);
  EXPECT_EQ(uint32_t(anim.calls[0].r[1]), 0x33002000u);
  EXPECT_EQ(uint32_t(anim.calls[0].r[2]), 0u);
  EXPECT_EQ(frames, (std::vector<double>{2.0, 1.5, 0.0}));
  ASSERT_EQ(end.count(), 1u);  // only the first has an end frame
  EXPECT_DOUBLE_EQ(end.calls[0].f[0], 30.0);
  // The same list on kind 39 is only stepped over: the call count stays at 2 while the offset
  // still reaches 19.
  GiveObject(kAiObjectKindA, l);
  RunObject();
  EXPECT_EQ(anim.count(), 2u);
  EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), 19u);
}

TEST_F(ListControlCommandsTest, SimpleStartersIgnoreTheirResult) {
  CallRecorder& stand = Double(slots::AiStartStanding);
  CallRecorder& hold = Double(slots::AiStartHoldPose);
  CallRecorder& turn = Double(slots::AiStartPlayerReaction);
  CallRecorder& react = Double(slots::CharacterStartReaction);
  // Four one-byte commands and the yield leave the offset at 5.
  Give(0, AiList().Cmd(0x08).Cmd(0x09).Cmd(0x0C).Cmd(0x0D).Yield().End());
  Run();
  for (CallRecorder* r : {&stand, &hold, &turn, &react}) {
    ASSERT_EQ(r->count(), 1u);
    EXPECT_EQ(uint32_t(r->last().r[0]), Slot(0));
  }
  EXPECT_EQ(Chr().ai_offset.get(), 5u);
}

// Through the real guarded starters: a character that falls, lies dead, waits
// on a hit or holds a pose without the turn flag starts nothing.
TEST_F(ListControlCommandsTest, GuardedStartersRefuseABusyCharacter) {
  CallRecorder& stand = Double(slots::CharacterReturnToStand);
  CallRecorder& hold = Double(slots::CharacterStartHoldPose);
  CallRecorder& turn = Double(slots::TurnTowardPlayerOrIdle);
  const struct {
    int8_t action;
    uint32_t flags20;
    bool starts;
  } cases[] = {{4, 0, false}, {5, 0, false}, {7, 0, false}, {6, 0, false}, {6, 0x200, true}, {1, 0, true}};
  // The recorders are not cleared between cases, so their counts are compared with this running
  // total. A refused case must leave it where it was; it ends at 2.
  size_t started = 0;
  for (const auto& c : cases) {
    Chr().action = c.action;
    Chr().flags20 = c.flags20;
    // Cleared for each case, so a 1 found afterwards was written by this run and not by an earlier
    // start.
    WriteU32(Slot(0) + 64, 0);
    Give(0, AiList().Cmd(0x08).Cmd(0x09).Cmd(0x0C).Yield().End());
    Run();
    if (c.starts) ++started;
    for (CallRecorder* r : {&stand, &hold, &turn}) EXPECT_EQ(r->count(), started) << int(c.action);
    EXPECT_EQ(ReadU32(Slot(0) + 64), c.starts ? 1u : 0u) << "the standing starter may look around once";
  }
}

TEST_F(ListControlCommandsTest, AnimationActionTestJumpsOnlyInActionThree) {
  for (int8_t action : {int8_t{3}, int8_t{1}}) {
    Chr().action = action;
    AiList l;
    // Without the jump the counter becomes 1 and the list yields ahead of label 6; with it the
    // counter becomes 2.
    l.Cmd(0x0B, {B(6)}).Cmd(0x81, {B(1)}).Yield().Label(6).Cmd(0x81, {B(2)}).Yield().End();
    Give(0, l);
    Run();
    EXPECT_EQ(Chr().counter_a, action == 3 ? 2 : 1);
  }
}

}  // namespace
}  // namespace tb::test

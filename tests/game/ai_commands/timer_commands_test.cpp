/*
 * Checks the commands for a character's timer, for stored pads and targets, and for the stage
 * countdown, along with texts that a list passes over. Most tests run a short list and then read
 * the record it should have changed, or use Jumps for the comparing commands. Some lists run on an
 * object instead of a character, where there is no own pad to fall back on.
 */
#include "ai_bench.h"
#include "ai_commands/sight_room_commands.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

class TimerCommandsTest : public AiBench {};

TEST_F(TimerCommandsTest, TimerStartsStopsResetsAndCompares) {
  // A leftover value with the run flag clear: 0xB2 goes by the flag, and 0xAE must overwrite the
  // 77 with 0.
  Chr().timer = 77;
  EXPECT_TRUE(Jumps(0xB2, {B(9)}));  // never started
  RunList(AiList().Cmd(0xAE).Yield().End());
  EXPECT_EQ(Chr().timer.get(), 0);
  EXPECT_EQ(Chr().flags18.get() & kTimerRuns, kTimerRuns);
  EXPECT_FALSE(Jumps(0xB2, {B(9)}));
  Chr().timer = 40;
  RunList(AiList().Cmd(0xB0).Cmd(0xB1).Yield().End());
  EXPECT_EQ(Chr().timer.get(), 40);  // stop then run keeps the value
  RunList(AiList().Cmd(0xAF).Yield().End());
  EXPECT_EQ(Chr().timer.get(), 0);
  EXPECT_EQ(Chr().flags18.get() & kTimerRuns, kTimerRuns);  // still running
  Chr().timer = 40;
  EXPECT_TRUE(Jumps(0xB3, {T(41), B(9)}));
  EXPECT_FALSE(Jumps(0xB3, {T(40), B(9)}));  // strictly below
  EXPECT_TRUE(Jumps(0xB4, {T(39), B(9)}));
  // Sign-extended from 24 bits this operand would be -1, and 40 would count as above it.
  EXPECT_FALSE(Jumps(0xB4, {T(0xFFFFFF), B(9)}));
  RunList(AiList().Cmd(0xB0).Yield().End());
  EXPECT_TRUE(Jumps(0xB2, {B(9)}));
}

TEST_F(TimerCommandsTest, StoredPadsAndTargets) {
  CallRecorder& pads = Double(slots::AiPadNumber, [](PPCContext& c, uint8_t* b) {
    c.r3.u64 = c.r4.u32 == 9000 ? uint32_t(uint16_t(View<CharacterRecord>(b, c.r3.u32).own_pad.get())) : c.r4.u32;
  });
  Chr().own_pad = 12;
  // 0xAB with 9000 keeps the 12 without asking for a pad number. 0xAC with 9000 gives character 3
  // the pad of the character running the list, not its own.
  RunList(AiList().Cmd(0xAB, {W(9000)}).Cmd(0xAC, {B(3), W(9000)}).Cmd(0xAC, {B(4), W(31)})
              .Cmd(0xAC, {B(77), W(5)}).Yield().End());
  EXPECT_EQ(Chr().own_pad.get(), 12);
  EXPECT_EQ(Chr(2).own_pad.get(), 12);
  EXPECT_EQ(Chr(3).own_pad.get(), 31);
  EXPECT_EQ(pads.count(), 2u);  // the absent character resolves nothing
  RunList(AiList().Cmd(0xAB, {W(10005)}).Yield().End());
  EXPECT_EQ(Chr().own_pad.get(), 10005);
  // 0xA9 and 0xAA resolve ids relative to the running character.
  Chr().noticed[0] = 3;
  RunList(AiList().Cmd(0xA9, {B(0xFA)}).Cmd(0xAA, {B(2), B(0xFD)}).Cmd(0xAA, {B(77), B(5)}).Yield().End());
  // 0xFA stood for the first noticed entry, 3. Below, 0xFD gave 1, the running character's own
  // number.
  EXPECT_EQ(Chr().target_id.get(), 3);
  EXPECT_EQ(Chr(1).target_id.get(), 1);
  // 0xFC reads it back.
  RunList(AiList().Cmd(0x94, {B(0)}).Cmd(0x97, {B(0xFC), B(0x40)}).Yield().End());
  EXPECT_EQ(Chr(2).ai_flags, 0x40);
}

TEST_F(TimerCommandsTest, ObjectPadsGoToKindFortyOnly) {
  // 9000 names no pad without a running character.
  CallRecorder& pads = Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
  GiveObject(kAiObjectKindB, AiList().Cmd(0xAC, {B(2), W(9000)}).Cmd(0xAC, {B(2), W(44)}).Yield().End());
  RunObject();
  // The command with 9000 is dropped before any lookup, so the single call is the one for 44.
  EXPECT_EQ(pads.count(), 1u);
  EXPECT_EQ(Chr(1).own_pad.get(), 44);
  GiveObject(kAiObjectKindB, AiList().Cmd(0xAB, {W(321)}).Yield().End());
  RunObject();
  EXPECT_EQ(ReadU16(kObject + kObjectPadNumber), 321u);
  // Cleared so that a write by the other kind of object would show.
  WriteU16(kObject + kObjectPadNumber, 0);
  GiveObject(kAiObjectKindA, AiList().Cmd(0xAB, {W(321)}).Yield().End());
  RunObject();
  EXPECT_EQ(ReadU16(kObject + kObjectPadNumber), 0u);
}

TEST_F(TimerCommandsTest, StageCountdown) {
  float time = 0;
  uint32_t running = 1;
  Double(slots::SetStageFloat380, [&](PPCContext& c, uint8_t*) { time = float(c.f1.f64); });
  Double(slots::GetStageFloat380, [&](PPCContext& c, uint8_t*) { c.f1.f64 = time; });
  Double(slots::SetStageWord37C, [&](PPCContext& c, uint8_t*) { running = c.r3.u32; });
  Double(slots::GetStageWord37C, [&](PPCContext& c, uint8_t*) { c.r3.u64 = running; });
  EXPECT_FALSE(Jumps(0xBA, {B(9)}));  // runs from the stage's start
  RunList(AiList().Cmd(0xB7, {W(30)}).Cmd(0xB8).Yield().End());
  // The stage value is twice the operand, 30 becoming 60. The comparisons below use the same
  // scale, so 31 is above it, 29 below, and 30 neither.
  EXPECT_FLOAT_EQ(time, 60.0f);
  EXPECT_EQ(running, 0u);
  EXPECT_TRUE(Jumps(0xBA, {B(9)}));
  RunList(AiList().Cmd(0xB9).Yield().End());
  EXPECT_EQ(running, 1u);
  EXPECT_TRUE(Jumps(0xBB, {W(31), B(9)}));
  EXPECT_FALSE(Jumps(0xBB, {W(30), B(9)}));
  EXPECT_TRUE(Jumps(0xBC, {W(29), B(9)}));
  EXPECT_FALSE(Jumps(0xBC, {W(30), B(9)}));
}

TEST_F(TimerCommandsTest, TextIsSkippedAndStageStateBStartsAtZero) {
  std::vector<float> position;
  Double(slots::StartStageStateB, [&](PPCContext& c, uint8_t* b) {
    // Copies the three floats during the call, while the memory behind the argument is sure to
    // hold them.
    for (uint32_t i = 0; i < 3; ++i) position.push_back(LoadF32(b, c.r3.u32 + 4 * i));
  });
  CallRecorder& action18 = Double(slots::TryStartAction18);
  WriteF32(kConstA80, 0.0f);
  AiList l;
  // The empty text is the edge case: it still takes up space in the list, and the final 0x81 sets
  // its counter just if both texts were stepped over exactly.
  l.Text("hello").Text("").Cmd(0xFB).Cmd(0xFA).Cmd(0x81, {B(3)}).Yield().End();
  RunList(l);
  EXPECT_EQ(Chr().counter_a, 3);
  EXPECT_EQ(position, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(action18.count(), 1u);
}

}  // namespace
}  // namespace tb::test

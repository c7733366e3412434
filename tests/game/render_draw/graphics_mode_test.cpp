/*
 * Drives the option-19 toggle and the stage-dependent mode choice with the player, option and
 * stage calls doubled. A case's inputs go into the doubles and guest memory first, then the
 * routine runs, and the recorded calls or the mode byte are compared. Doubling a slot again inside
 * the loop starts a fresh count, so expected counts are per case.
 */
#include "draw_bench.h"
#include "render_draw/graphics_mode.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kSlot = 0x30000000;

class GraphicsModeTest : public DrawBench {};

TEST_F(GraphicsModeTest, ToggleFlipsOptionNineteenOfThePrimaryPlayer) {
  struct Case {
    uint32_t slot, bit;
    size_t sets;
    uint32_t value;
  };
  for (const Case c : {Case{kSlot, 0, 1, 1}, Case{kSlot, 1, 1, 0}, Case{0, 0, 0, 0}}) {
    DoubleReturning(slots::PrimaryPlayerSlot, c.slot);
    auto& test = DoubleReturning(slots::TestPlayerOptionBit, c.bit);
    auto& set = Double(slots::SetPlayerOptionBit);
    Call(slots::TogglePlayerOption19);
    ASSERT_EQ(set.count(), c.sets);
    // With no player slot neither option call is expected, so there is no recorded call for last()
    // to return.
    if (c.sets == 0) continue;
    EXPECT_EQ(test.last().r[0], kSlot);
    EXPECT_EQ(test.last().r[1], 19u);
    EXPECT_EQ(set.last().r[0], kSlot);
    EXPECT_EQ(set.last().r[1], 19u);
    EXPECT_EQ(set.last().r[2], c.value);
  }
}

TEST_F(GraphicsModeTest, ModeFollowsTheOptionUnlessTheHookDeclines) {
  struct Case {
    uint32_t stage, hook, slot, bit;
    uint8_t expected;  // the byte starts at 7, the front-end mode is 5
  };
  // Stage 90 asks the hook: an answer of 1 lets the option decide, 0 takes the front-end byte 5.
  // Without a player the byte keeps its 7.
  const Case cases[] = {
      {3, 1, kSlot, 1, 1}, {3, 1, kSlot, 0, 0},  {90, 1, kSlot, 1, 1},
      {90, 0, kSlot, 1, 5}, {3, 1, 0, 1, 7},
  };
  WriteU32(0x8272B35C, 25);
  for (const Case& c : cases) {
    WriteU8(tb::kGraphicsMode, 7);
    WriteU8(draw::kFrontEndGraphicsMode, 5);
    DoubleReturning(slots::CurrentStage, c.stage);
    uint8_t hook_saw_equal = 0;
    // The hook is entered with the stage comparison still in cr0, so the flag is captured at the
    // moment of the call.
    auto& hook = Double(slots::FrontEndModeBranchHook, [&](PPCContext& ctx, uint8_t*) {
      hook_saw_equal = ctx.cr0.eq;
      ctx.r3.u64 = c.hook;
    });
    DoubleReturning(slots::PrimaryPlayerSlot, c.slot);
    DoubleReturning(slots::TestPlayerOptionBit, c.bit);
    ASSERT_FALSE(Call(slots::OptionBit19ForStage).stopped);
    EXPECT_EQ(ReadU8(tb::kGraphicsMode), c.expected) << c.stage << " " << c.hook;
    EXPECT_EQ(hook.count(), c.stage == 90 ? 1u : 0u);
    if (c.stage == 90) {
      EXPECT_EQ(hook_saw_equal, 1);
    }
  }
}

}  // namespace

// tb_debug_fixed_step holds the game's fixed-step byte set on every tick;
// off, the tick leaves the byte as the game has it.
#include <gtest/gtest.h>

#include "game_main/game_main.h"
#include "input_hook_bench.h"

namespace {

class FixedStepTick : public tb::test::InputHookBench {};

TEST_F(FixedStepTick, OnSetsTheGamesByteAndOffLeavesIt) {
  namespace gm = tb::game_main;
  struct Case {
    const char* setting;
    uint8_t before, after;
  };
  for (const Case c : {Case{"true", 0, 1}, Case{"false", 0, 0}, Case{"false", 1, 1}}) {
    Set("tb_debug_fixed_step", c.setting);
    WriteU8(gm::kFixedStepByte, c.before);
    Tick();
    EXPECT_EQ(ReadU8(gm::kFixedStepByte), c.after) << c.setting << " " << int(c.before);
  }
}

}  // namespace

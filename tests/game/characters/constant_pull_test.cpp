// A step under a constant pull.
#include "game/game_menus/menus_bench.h"
#include "characters/characters.h"
#include "image_constants.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class ConstantPullTest : public MenusBench {};

TEST_F(ConstantPullTest, ConstantPullStepWithZeroTimeChangesNothing) {
  WriteF32(0x82003744, 9.8f);
  WriteF32(kImageHalf, 0.5f);
  WriteF32(0x41540000, 3.0f);
  WriteF32(0x41540004, -2.0f);
  // A zero step has to leave both the position and the speed unchanged.
  Call(slots::StepUnderConstantPull, {0x41540000, 0x41540004}, {0.0});
  EXPECT_EQ(ReadF32(0x41540000), 3.0f);
  EXPECT_EQ(ReadF32(0x41540004), -2.0f);
  // One unit of time takes the speed from -2 to -11.8, and the position moves by the mean of both
  // speeds: 3 + (-13.8) * 0.5 = -3.9.
  Call(slots::StepUnderConstantPull, {0x41540000, 0x41540004}, {1.0});
  EXPECT_FLOAT_EQ(ReadF32(0x41540004), -11.8f);
  EXPECT_FLOAT_EQ(ReadF32(0x41540000), 3.0f + (-2.0f - 11.8f) * 0.5f);
}

}  // namespace
